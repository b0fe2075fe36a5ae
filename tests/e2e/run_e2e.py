#!/usr/bin/env python3
"""End-to-end runs of the built tessaline in a real window on a private X server.

  run_e2e.py --app TESSALINE --xclient E2E_XCLIENT samples
      first start: load the samples, answer the folder question, set the options with the mouse
      and keys, join twice, restart and join again with the options as they were left
  run_e2e.py --app TESSALINE --xclient E2E_XCLIENT drop
      drop a folder from another X client onto the list, reorder by dragging, join
"""

import argparse
import subprocess
import sys
import tempfile
import urllib.parse
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "support"))
from e2edesktop import (SCREEN_SIZE, E2eFailure, Tessaline, XServer, control_rect, identify,  # noqa: E402
                        pixel_colour, require_tools, wait_until)

REDUCE_PERCENT = 37
FIXED_QUALITY = 63


def expect(condition, message):
    if not condition:
        raise E2eFailure(message)


def reduced(length, percent):
    # ImageMagick's -resize N% rounds each side half up.
    return int(length * percent / 100.0 + 0.5)


def stacked_samples_size(samples_folder, percent):
    sizes = [tuple(map(int, identify(path, "%w %h"))) for path in sorted(samples_folder.glob("*.jpg"))]
    expect(len(sizes) == 5, f"expected the five sample pictures in {samples_folder}, found {len(sizes)}")
    width, height = max(w for w, _ in sizes), sum(h for _, h in sizes)
    return reduced(width, percent), reduced(height, percent)


def check_joined(path, size, quality):
    expect(path.is_file(), f"{path.name} was not written")
    expect(identify(path) == [str(size[0]), str(size[1]), str(quality)],
           f"{path.name} is {' x '.join(identify(path)[:2])} at quality {identify(path)[2]}, "
           f"expected {size[0]} x {size[1]} at quality {quality}")


def join_and_confirm(app, output):
    """Presses "Start Joining" and dismisses the "Done." box; the picture is there once the box shows."""
    app.click("PushButton2")
    box = app.wait_for_box(seconds=60)
    expect(output.is_file(), f'the box after "Start Joining" came, but {output.name} is missing: not "Done."?')
    app.answer_box(box, "Return")


def load_samples_answering_no(app, key):
    app.click("PushButton7")
    app.answer_box(app.wait_for_box(), key)


def scenario_samples(x, app_path, work):
    home, output = work / "home", work / "joined pictures"
    output.mkdir()
    expected_size = stacked_samples_size(Path(app_path).parent / "Samples", REDUCE_PERCENT)

    app = Tessaline(x, app_path, home)
    load_samples_answering_no(app, "n")
    app.select_option("Option2")
    app.select_option("Option7")
    app.set_slider("Slider2", REDUCE_PERCENT, lowest=1)
    app.select_option("Option22")
    app.set_slider("Slider1", FIXED_QUALITY)
    app.type_into("Text1", str(output))
    chosen = {"Option1": "False", "Option2": "True", "Option6": "False", "Option7": "True", "Option21": "False",
              "Option22": "True", "Slider1": str(FIXED_QUALITY), "Slider2": str(REDUCE_PERCENT),
              "Text1": str(output)}
    # Each choice is stored within a moment of being made: the settings file is the sign the window took it.
    wait_until("the options in the settings file",
               lambda: all(app.settings().get(key) == value for key, value in chosen.items()))

    join_and_confirm(app, output / "joined.jpg")
    check_joined(output / "joined.jpg", expected_size, FIXED_QUALITY)
    join_and_confirm(app, output / "joined1.jpg")
    check_joined(output / "joined1.jpg", expected_size, FIXED_QUALITY)
    expect(sorted(p.name for p in output.iterdir()) == ["joined.jpg", "joined1.jpg"],
           f"stray files in the output folder: {sorted(p.name for p in output.iterdir())}")
    expect(app.close() == 0, "tessaline did not end cleanly when its window was closed")

    stored = app.settings()
    changed = {key: stored.get(key) for key, value in chosen.items() if stored.get(key) != value}
    expect(not changed, f"settings not kept after closing: {changed}")

    # Started again, the window joins with the options as they were left.
    app = Tessaline(x, app_path, home)
    load_samples_answering_no(app, "Escape")
    join_and_confirm(app, output / "joined12.jpg")
    check_joined(output / "joined12.jpg", expected_size, FIXED_QUALITY)
    expect(app.close() == 0, "tessaline did not end cleanly after the restart")


# Solid pictures of different sizes; the folder scan lists a.jpg, b.jpg, then sub/c.jpg.
DROPPED_PICTURES = {"a.jpg": ("red", 120, 40), "b.jpg": ("lime", 80, 60), "sub/c.jpg": ("blue", 100, 30)}
COLOURS = {"red": (255, 0, 0), "lime": (0, 255, 0), "blue": (0, 0, 255)}


def make_dropped_folder(folder):
    for name, (colour, width, height) in DROPPED_PICTURES.items():
        path = folder / name
        path.parent.mkdir(parents=True, exist_ok=True)
        subprocess.run(["convert", "-size", f"{width}x{height}", f"xc:{colour}", "-quality", "95", str(path)],
                       check=True)


def list_bands(app, marks):
    """The middle screen y of each band of pixel rows in the list's text column where marks(pixel) holds."""
    x, y, width, height = control_rect("ListView1")
    left, top = app.origin[0] + x + 4, app.origin[1] + y + 2
    shot = app.x.screenshot(left, top, 120, height - 4)
    # Any marked pixel counts: a line of text may have a pixel row with a single descender in it.
    marked = [any(marks(pixel) for pixel in row) for row in shot]
    bands, start = [], None
    for index, mark in enumerate(marked + [False]):
        if mark and start is None:
            start = index
        elif not mark and start is not None:
            bands.append(top + (start + index - 1) // 2)
            start = None
    return bands


def text_lines(app):
    """The lines of dark text in the list: its header, then one per entry."""
    return list_bands(app, lambda pixel: max(pixel) < 90)


def selected_line(app):
    """Where the selection's highlight is, or None."""
    highlight = list_bands(app, lambda pixel: pixel[2] > 150 and pixel[0] < 120)
    return highlight[0] if len(highlight) == 1 else None


def entry_lines(app):
    """The list's header, then one line per entry: the selected entry shows light text on the
    highlight, so it is found by its highlight."""
    selected = selected_line(app)
    return sorted(text_lines(app) + ([selected] if selected is not None else []))


def drop_folder_from_another_client(x, app, folder):
    source = subprocess.Popen([str(x.xclient), "dragsource", "e2e drag source",
                               "file://" + urllib.parse.quote(str(folder))], env=x.env, stderr=subprocess.PIPE)
    window = wait_until("the drag source window", lambda: next(iter(x.visible_windows("^e2e drag source$")), None))
    sx, sy, sw, sh = x.geometry(window)
    tx, ty = app.point_in("ListView1")
    x.xdotool("mousemove", str(sx + sw // 2), str(sy + sh // 2), "mousedown", "1")
    for step in range(1, 6):
        x.xdotool("mousemove", str(sx + sw // 2 + (tx - sx - sw // 2) * step // 5),
                  str(sy + sh // 2 + (ty - sy - sh // 2) * step // 5))
    x.xdotool("mouseup", "1")
    wait_until("the drag source to finish", lambda: source.poll() is not None)
    expect(source.returncode == 0, "the drop was not taken: " + source.stderr.read().decode().strip())
    # A pointer resting on the list brings up its tooltip over the entries.
    x.xdotool("mousemove", "2", str(SCREEN_SIZE[1] - 2))


def drag_entry(app, rows, from_row, over_rows):
    """Presses on one entry and moves over others one by one; the selection follows the dragged
    entry, so each swap is seen on the screen before the pointer moves on."""
    x_in_list = app.point_in("ListView1", dx=60)[0]

    def selection_at(row):
        return lambda: selected_line(app) is not None and abs(selected_line(app) - rows[row]) <= 4

    app.x.xdotool("mousemove", str(x_in_list), str(rows[from_row]), "mousedown", "1")
    wait_until(f"entry {from_row} to be selected", selection_at(from_row))
    for row in over_rows:
        app.x.xdotool("mousemove", str(x_in_list), str(rows[row]))
        wait_until(f"the dragged entry to reach row {row}", selection_at(row))
    app.x.xdotool("mouseup", "1")


def scenario_drop(x, app_path, work):
    folder = work / "dropped pictures"
    make_dropped_folder(folder)
    # The folder box keeps its first-start text, the desktop folder, which the join checks even
    # when it saves beside the first picture: a user's home has one.
    (work / "home" / "Desktop").mkdir(parents=True)
    app = Tessaline(x, app_path, work / "home")
    drop_folder_from_another_client(x, app, folder)
    rows = []

    def three_entries():
        rows[:] = entry_lines(app)
        return len(rows) == 4

    wait_until(lambda: f"three entries in the list (lines seen at screen y {rows})", three_entries)
    # The drop filled the empty list, so its first entry is selected.
    selected = selected_line(app)
    expect(selected is not None and abs(selected - rows[1]) <= 4,
           f"the first entry (screen y {rows[1]}) is not the selected one (highlight at {selected})")
    # Drag the first entry (a.jpg) down over the second and the third: b.jpg, sub/c.jpg, a.jpg.
    drag_entry(app, rows, 1, [2, 3])
    app.select_option("Option3")
    wait_until("the output mode in the settings file", lambda: app.settings().get("Option3") == "True")
    join_and_confirm(app, folder / "joined.jpg")
    expect(app.close() == 0, "tessaline did not end cleanly when its window was closed")

    joined = folder / "joined.jpg"
    order = ["b.jpg", "sub/c.jpg", "a.jpg"]
    width = sum(DROPPED_PICTURES[name][1] for name in order)
    height = max(DROPPED_PICTURES[name][2] for name in order)
    expect(identify(joined, "%w %h") == [str(width), str(height)],
           f"joined.jpg is {' x '.join(identify(joined, '%w %h'))}, expected {width} x {height}")
    left = 0
    for name in order:
        colour, piece_width, piece_height = DROPPED_PICTURES[name]
        seen = pixel_colour(joined, left + piece_width // 2, piece_height // 2)
        expect(all(abs(a - b) < 40 for a, b in zip(seen, COLOURS[colour])),
               f"at {name}'s place ({left}..{left + piece_width}) the joined picture is {seen}, not {colour}: "
               f"the list order was not {order}")
        left += piece_width


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--xclient", required=True)
    parser.add_argument("scenario", choices=["samples", "drop"])
    arguments = parser.parse_args()
    require_tools("Xvfb", "xdotool", "xprop", "import", "identify", "convert")

    with tempfile.TemporaryDirectory(prefix="tessaline-e2e-") as workdir:
        work = Path(workdir)
        x = XServer(work, arguments.xclient)
        try:
            {"samples": scenario_samples, "drop": scenario_drop}[arguments.scenario](x, arguments.app, work)
        except E2eFailure as failure:
            # What the screen showed at the failure, beside the test's other output.
            shot = Path.cwd() / f"e2e_{arguments.scenario}_failure.png"
            subprocess.run(["import", "-window", "root", str(shot)], env=x.env, check=False)
            sys.stderr.write(f"screen at the failure: {shot}\n")
            for log in [work / "xvfb.log", *sorted(work.glob("*/tessaline.log"))]:
                sys.stderr.write(f"--- {log}:\n{log.read_text(errors='replace')}")
            sys.stderr.write(f"FAILED: {failure}\n")
            return 1
        finally:
            x.stop()
    print(f"e2e {arguments.scenario}: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
