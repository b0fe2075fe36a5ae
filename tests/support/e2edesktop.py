"""Drives the real tessaline window on a private X server the way a user does: xdotool moves the
mouse and presses keys at the controls' places, modal boxes are found as the X windows they are,
and the program sees nothing but X input. Used by the end-to-end tests and the e2e benchmark."""

import os
import shutil
import subprocess
import time
from pathlib import Path

POLL_SECONDS = 0.05
DEFAULT_WAIT_SECONDS = 20.0
SCREEN_SIZE = (1280, 800)
WINDOW_SIZE = (1064, 745)
TWIPS_PER_PIXEL = 15

# The window's controls: container and left, top, width, height in twips, as the window lays
# them out; a position is relative to its container.
CONTROLS = {
    "ListView1": (None, 120, 120, 6840, 3495),
    "PushButton4": (None, 4080, 3705, 3840, 405),
    "PushButton7": (None, 4080, 4215, 3840, 405),
    "Frame1": (None, 120, 4680, 7800, 1455),
    "Option6": ("Frame1", 240, 300, 1335, 255),
    "Option7": ("Frame1", 240, 650, 1935, 255),
    "Slider2": ("Frame1", 360, 900, 7095, 495),
    "Frame5": (None, 8040, 60, 7800, 2030),
    "Option21": ("Frame5", 240, 300, 1515, 255),
    "Option22": ("Frame5", 240, 650, 1455, 255),
    "Frame4": ("Frame5", 480, 940, 6840, 885),
    "Slider1": ("Frame4", 120, 240, 6600, 540),
    "Frame2": (None, 8040, 2150, 7800, 1030),
    "Option1": ("Frame2", 240, 300, 3495, 255),
    "Option2": ("Frame2", 240, 650, 2295, 255),
    "Frame6": (None, 8040, 3260, 7800, 1815),
    "Option4": ("Frame6", 240, 300, 3615, 255),
    "Frame7": ("Frame6", 480, 510, 6840, 810),
    "Text1": ("Frame7", 240, 300, 5670, 345),
    "Option3": ("Frame6", 240, 1410, 3615, 255),
    "PushButton2": (None, 8040, 5205, 7800, 405),
}


class E2eFailure(AssertionError):
    pass


def pixels(twips):
    return int(twips / TWIPS_PER_PIXEL + 0.5)


def control_rect(name):
    """The control's rectangle in pixels relative to the window's client area."""
    container, left, top, width, height = CONTROLS[name]
    x, y = pixels(left), pixels(top)
    if container is not None:
        cx, cy, _, _ = control_rect(container)
        x, y = x + cx, y + cy
    return x, y, pixels(width), pixels(height)


def wait_until(what, probe, seconds=DEFAULT_WAIT_SECONDS):
    """Polls probe() until it gives a true value, which is returned; fails after the deadline.
    what names the awaited state, or is a function that describes it as last seen."""
    deadline = time.monotonic() + seconds
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise E2eFailure(f"gave up after {seconds:.0f} s waiting for {what() if callable(what) else what}")
        time.sleep(POLL_SECONDS)


def read_settings(config_home):
    """The Tessaline section of the settings file as a dictionary of raw texts."""
    path = Path(config_home) / "Kestrova.conf"
    values, section = {}, None
    if not path.exists():
        return values
    for line in path.read_text(encoding="utf-8", errors="replace").splitlines():
        if line.startswith("[") and line.endswith("]"):
            section = line[1:-1]
        elif section == "Tessaline" and "=" in line:
            key, value = line.split("=", 1)
            values[key] = value
    return values


class XServer:
    """A private Xvfb on a display number it picks itself; xclient is the e2e_xclient helper."""

    def __init__(self, workdir, xclient):
        self.workdir = Path(workdir)
        self.xclient = Path(xclient)
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            # Without -noreset the server resets when its last client leaves and refuses the next
            # one for a moment: between two xdotool calls, or right before the program connects.
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{SCREEN_SIZE[0]}x{SCREEN_SIZE[1]}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=open(self.workdir / "xvfb.log", "wb"))
        os.close(write_end)
        with os.fdopen(read_end) as announced:
            number = announced.readline().strip()
        if not number:
            raise E2eFailure("Xvfb did not start; see xvfb.log")
        self.display = ":" + number
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "DISPLAY": self.display}
        self.programs = []
        wait_until(f"the X server on {self.display} to take clients", self._takes_clients)

    def _takes_clients(self):
        if self.process.poll() is not None:
            raise E2eFailure(f"Xvfb ended with code {self.process.returncode}: " + self.log())
        return subprocess.run(["xdotool", "getmouselocation"], env=self.env, capture_output=True).returncode == 0

    def log(self):
        return (self.workdir / "xvfb.log").read_text(errors="replace")

    def run(self, *command, check=True):
        result = subprocess.run(command, env=self.env, capture_output=True, text=True)
        if check and result.returncode != 0:
            raise E2eFailure(f"{' '.join(command)} failed: {result.stderr.strip()}")
        return result.stdout

    def xdotool(self, *arguments):
        return self.run("xdotool", *arguments)

    def visible_windows(self, name_pattern):
        result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name_pattern],
                                env=self.env, capture_output=True, text=True)
        return [int(line) for line in result.stdout.split()]

    def geometry(self, window):
        fields = dict(line.split("=", 1) for line in self.xdotool("getwindowgeometry", "--shell", str(window)).split())
        return int(fields["X"]), int(fields["Y"]), int(fields["WIDTH"]), int(fields["HEIGHT"])

    def transient_for(self, window):
        """The window a dialog belongs to, or None for a top-level window of its own."""
        answer = self.run("xprop", "-id", str(window), "WM_TRANSIENT_FOR", check=False)
        if "window id #" not in answer:
            return None
        return int(answer.rsplit("#", 1)[1].strip(), 16)

    def click_at(self, x, y):
        self.xdotool("mousemove", str(x), str(y), "click", "1")

    def keys(self, window, *keys):
        self.xdotool("windowfocus", "--sync", str(window), "key", "--delay", "20", *keys)

    def type_text(self, window, text):
        self.xdotool("windowfocus", "--sync", str(window), "type", "--delay", "5", text)

    def screenshot(self, x, y, width, height):
        """The screen rectangle as rows of (r, g, b) tuples."""
        data = subprocess.run(["import", "-window", "root", "-crop", f"{width}x{height}+{x}+{y}", "-depth", "8",
                               "rgb:-"], env=self.env, capture_output=True, check=True).stdout
        row_bytes = width * 3
        return [[tuple(data[row * row_bytes + col * 3:row * row_bytes + col * 3 + 3]) for col in range(width)]
                for row in range(height)]

    def stop(self):
        for program in self.programs:
            program.kill()
        self.process.terminate()
        self.process.wait(timeout=10)


class Tessaline:
    """One run of the program on the X server, with its own home and settings folder."""

    def __init__(self, xserver, executable, home, extra_env=None, arguments=()):
        """arguments: what the program is started with, as files opened with it."""
        self.x = xserver
        self.home = Path(home)
        self.config_home = self.home / ".config"
        self.config_home.mkdir(parents=True, exist_ok=True)
        runtime = self.home / "runtime"
        runtime.mkdir(mode=0o700, exist_ok=True)
        temp = self.home / "temp"
        temp.mkdir(exist_ok=True)
        env = dict(xserver.env, HOME=str(self.home), XDG_CONFIG_HOME=str(self.config_home),
                   XDG_RUNTIME_DIR=str(runtime), TEMP=str(temp), QT_QPA_PLATFORM="xcb", LANG="C.UTF-8")
        # A sanitized build reads its options from these.
        env.update({key: value for key, value in os.environ.items() if key.endswith("SAN_OPTIONS")})
        env.update(extra_env or {})
        self.log = open(self.home / "tessaline.log", "ab")
        self.process = subprocess.Popen([str(executable), *map(str, arguments)], env=env, stdout=self.log,
                                        stderr=subprocess.STDOUT)
        xserver.programs.append(self)
        self.window = wait_until("the Tessaline window, centred on the screen", self._find_main_window)
        self.origin = self.x.geometry(self.window)[:2]

    def _find_main_window(self):
        # The window can show before it is moved to its place: only a centred one is ready.
        for window in self.x.visible_windows("^Tessaline$"):
            x, y, width, height = self.x.geometry(window)
            centred = all(abs(2 * place + size - screen) <= 2
                          for place, size, screen in zip((x, y), (width, height), SCREEN_SIZE))
            if (width, height) == WINDOW_SIZE and centred:
                return window
        if self.process.poll() is not None:
            server = "running" if self.x.process.poll() is None else f"ended with code {self.x.process.returncode}"
            raise E2eFailure(f"tessaline ended with code {self.process.returncode} before its window showed "
                             f"(the X server on {self.x.display}: {server})")
        return None

    def settings(self):
        return read_settings(self.config_home)

    def point_in(self, control, dx=None):
        """A screen point inside the control: dx pixels from its left edge, or its middle."""
        x, y, width, height = control_rect(control)
        return self.origin[0] + x + (width // 2 if dx is None else dx), self.origin[1] + y + height // 2

    def click(self, control, dx=None):
        self.x.click_at(*self.point_in(control, dx))

    def select_option(self, control):
        # The indicator sits at the left end of an option button.
        self.click(control, dx=8)

    def set_slider(self, control, value, lowest=0):
        """Clicks the slider for the focus, then walks it from its lowest value with page steps of 10
        and steps of 1."""
        self.click(control, dx=2)
        steps = value - lowest
        self.x.keys(self.window, "Home", *["Prior"] * (steps // 10), *["Right"] * (steps % 10))

    def type_into(self, control, text):
        self.click(control)
        self.x.keys(self.window, "ctrl+a")
        self.x.type_text(self.window, text)

    def boxes(self):
        """The message boxes of this window that are showing."""
        return [window for window in self.x.visible_windows(".")
                if window != self.window and self.x.transient_for(window) == self.window]

    def wait_for_box(self, title="Tessaline", seconds=DEFAULT_WAIT_SECONDS):
        box = wait_until(f'a box titled "{title}"', lambda: next(iter(self.boxes()), None), seconds)
        shown = self.x.xdotool("getwindowname", str(box)).strip()
        if shown != title:
            raise E2eFailure(f'expected a box titled "{title}", got one titled "{shown}"')
        return box

    def answer_box(self, box, key):
        self.x.keys(box, key)
        wait_until("the box to close", lambda: box not in self.boxes())

    def close(self):
        """Closes the window as its title bar's close button does and waits for the program to end."""
        self.x.run(str(self.x.xclient), "close", str(self.window))
        wait_until("tessaline to end", lambda: self.process.poll() is not None)
        return self.process.returncode

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        if not self.log.closed:
            self.log.close()


def identify(path, fmt="%w %h %Q"):
    return subprocess.run(["identify", "-format", fmt, str(path)], capture_output=True, text=True,
                          check=True).stdout.split()


def pixel_colour(path, x, y):
    """The (r, g, b) of one pixel of a picture, 8 bits a channel."""
    data = subprocess.run(["convert", str(path), "-crop", f"1x1+{x}+{y}", "-depth", "8", "rgb:-"],
                          capture_output=True, check=True).stdout
    return tuple(data[:3])


def require_tools(*tools):
    missing = [tool for tool in tools if shutil.which(tool) is None]
    if missing:
        raise E2eFailure("missing tools (./build.sh installs them): " + ", ".join(missing))
