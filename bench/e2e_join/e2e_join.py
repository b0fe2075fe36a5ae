#!/usr/bin/env python3
"""e2e_join_seconds: the sample join in the real window on a private X server, from the click on
"Start Joining" until the "Done." box is mapped, over the same convert command run directly.

A first start with a recording stand-in for the tool learns the exact argument list the join
runs; the timed joins then alternate with direct runs of the real tool on those arguments, and
the figure is the ratio of the medians."""

import argparse
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "support"))
from e2edesktop import Tessaline, XServer, wait_until  # noqa: E402

ROUNDS = 7


def recording_tool(folder, real_tool):
    """A stand-in tool that writes its arguments, one per line, then runs the real one."""
    script = folder / "recording-convert"
    script.write_text(f"#!/bin/sh\nprintf '%s\\n' \"$@\" > '{folder}/arguments'\nexec '{real_tool}' \"$@\"\n")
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


def direct_run(arguments):
    started = time.monotonic()
    subprocess.run(arguments, check=True)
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
            direct = [arguments.tool, *recorded[:-1], str(work / "direct.jpg")]
            print("# " + " ".join(direct), file=sys.stderr)
            (output / "joined.jpg").unlink()

            app = start_with_samples(x, arguments.app, home)
            window_times, direct_times = [], []
            for _ in range(ROUNDS):
                direct_times.append(direct_run(direct))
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
