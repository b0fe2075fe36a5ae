#!/usr/bin/env python3
"""e2e_join_seconds: a join of six 12-megapixel photos of mixed shapes (landscape, portrait,
3:2 both ways, square and panorama) in the real window on a private X server, from the click on
"Start Joining" until the "Done." box is mapped, over the same convert command run directly. The
program is started with the photos, as when they are opened with it.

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
# Twelve megapixels each, in the shapes cameras and phones take.
PHOTO_SIZES = ["4000x3000", "3000x4000", "4240x2832", "2832x4240", "3464x3464", "6000x2000"]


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


def make_photos(folder, tool):
    """Photo-like JPEGs made by the tool: a colour gradient under sensor noise, at quality 90."""
    folder.mkdir()
    photos = []
    for number, size in enumerate(PHOTO_SIZES):
        photo = folder / f"photo{number}.jpg"
        subprocess.run([tool, "-size", size, f"gradient:#{0x304060 + number * 0x101008:06x}-#c0a070",
                        "-seed", str(number), "-attenuate", "0.5", "+noise", "Gaussian", "-quality", "90",
                        str(photo)], check=True)
        photos.append(photo)
    return photos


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
        photos = make_photos(work / "photos", arguments.tool)
        # The figure is the image tool's join in the window: lossless joins are turned off.
        (home / ".config").mkdir(parents=True, exist_ok=True)
        (home / ".config" / "Kestrova.conf").write_text("[Tessaline]\nLossless=0\n")
        x = XServer(work, arguments.xclient)
        try:
            app = Tessaline(x, arguments.app, home,
                            {"TESSALINE_IMAGE_TOOL": str(recording_tool(work, arguments.tool))}, photos)
            timed_join(x, app)
            app.close()
            recorded = (work / "arguments").read_text().splitlines()
            if not (work / "config" / "policy.xml").exists():
                raise RuntimeError("the job's configuration was not recorded")
            if not all(any(str(photo) in argument for argument in recorded) for photo in photos):
                raise RuntimeError("the join did not read every photo: " + " ".join(recorded))
            direct = [arguments.tool, *recorded[:-1], str(work / "direct.jpg")]
            print("# " + " ".join(direct), file=sys.stderr)
            (output / "joined.jpg").unlink()

            app = Tessaline(x, arguments.app, home, arguments=photos)
            # An untimed join first: the window's preview of the photos is built by its end, and
            # nothing of the start competes with the timed runs.
            timed_join(x, app)
            (output / "joined.jpg").unlink()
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
    print(f"# join of six photos: {window:.3f} s in the window, {alone:.3f} s for convert alone "
          f"(medians of {ROUNDS})", file=sys.stderr)
    print(f"e2e_join_seconds: {window / alone:.3f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
