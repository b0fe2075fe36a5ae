#!/usr/bin/env python3
"""e2e_join_seconds: the sample join in the real window on a private X server, from the click on
"Start Joining" until the "Done." box is mapped, over the same convert command run directly.

A first start with a recording stand-in for the tool learns the exact argument list the join
runs and keeps a copy of the job's configuration; the tool reads the inputs from descriptors the
job opened, so the record names the files they are open on. The
timed joins then alternate with direct runs of the real tool on those arguments, in that
configuration, and the figure is the ratio of the medians."""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "support"))
from e2edesktop import Tessaline, XServer, wait_until  # noqa: E402

ROUNDS = 7


# Writes the arguments one per line, an input the tool reads from a descriptor it inherited
# ("jpeg:fd:18[0]") as the file that descriptor is open on ("jpeg:/path/a.jpg[0]"), and copies the
# configuration and the sRGB profile from its working folder, the job's, before running the tool.
RECORDING_SCRIPT = r"""#!/bin/sh
for argument in "$@"; do
  case "$argument" in
    *:fd:*)
      rest="${argument#*:fd:}"
      descriptor="${rest%%\[*}"
      printf '%s:%s%s\n' "${argument%%:fd:*}" "$(readlink "/proc/$$/fd/$descriptor")" "${rest#"$descriptor"}"
      ;;
    *) printf '%s\n' "$argument" ;;
  esac
done > '@FOLDER@/arguments'
cp policy.xml delegates.xml srgb.icc '@FOLDER@/config/'
exec '@TOOL@' "$@"
"""


def recording_tool(folder, real_tool):
    """A stand-in for the tool that records the command into folder, then runs the real one."""
    (folder / "config").mkdir()
    script = folder / "recording-convert"
    script.write_text(RECORDING_SCRIPT.replace("@FOLDER@", str(folder)).replace("@TOOL@", str(real_tool)))
    script.chmod(0o700)
    return script


def start_with_samples(x, app_path, home, extra_env=None):
    app = Tessaline(x, app_path, home, extra_env or {})
    app.click("PushButton7")
    app.answer_box(app.wait_for_box(), "n")
    return app


def timed_join(x, app):
    """Seconds from the click on "Start Joining" until the box that follows is mapped."""
    waiter = subprocess.Popen([str(x.xclient), "waitmap", "Tessaline"], env=x.env, stdout=subprocess.PIPE, text=True)
    if waiter.stdout.readline().strip() != "ready":
        raise RuntimeError("e2e_xclient waitmap did not start")
    x.xdotool("mousemove", *map(str, app.point_in("PushButton2")))
    clicked = time.monotonic()
    x.xdotool("click", "1")
    shown = float(waiter.stdout.readline())
    waiter.wait()
    app.answer_box(app.wait_for_box(), "Return")
    return shown - clicked


def direct_run(arguments, config):
    """Seconds for one run of the tool in the job's configuration and environment."""
    environment = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "MAGICK_CONFIGURE_PATH": ".",
                   "HOME": str(config), "MAGICK_TEMPORARY_PATH": str(config), "TMPDIR": str(config)}
    started = time.monotonic()
    subprocess.run(arguments, check=True, cwd=config, env=environment)
    return time.monotonic() - started


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--xclient", required=True)
    parser.add_argument("--tool", required=True, help="the convert executable the program copies")
    arguments = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="tessaline-bench-e2e-") as workdir:
        work = Path(workdir)
        home, output = work / "home", work / "home" / "Desktop"
        output.mkdir(parents=True)
        x = XServer(work, arguments.xclient)
        try:
            app = start_with_samples(x, arguments.app, home,
                                     {"TESSALINE_IMAGE_TOOL": str(recording_tool(work, arguments.tool))})
            timed_join(x, app)
            app.close()
            recorded = (work / "arguments").read_text().splitlines()
            if not (work / "config" / "policy.xml").exists():
                raise RuntimeError("the job's configuration was not recorded")
            direct = [arguments.tool, *recorded[:-1], str(work / "direct.jpg")]
            print("# " + " ".join(direct), file=sys.stderr)
            (output / "joined.jpg").unlink()

            app = start_with_samples(x, arguments.app, home)
            window_times, direct_times = [], []
            for _ in range(ROUNDS):
                direct_times.append(direct_run(direct, work / "config"))
                window_times.append(timed_join(x, app))
                wait_until("joined.jpg", (output / "joined.jpg").exists)
                (output / "joined.jpg").unlink()
            app.close()
        finally:
            x.stop()
    window, alone = statistics.median(window_times), statistics.median(direct_times)
    print(f"# sample join: {window:.3f} s in the window, {alone:.3f} s for convert alone "
          f"(medians of {ROUNDS})", file=sys.stderr)
    print(f"e2e_join_seconds: {window / alone:.3f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
