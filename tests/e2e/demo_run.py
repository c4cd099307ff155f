#!/usr/bin/env python3
"""The whole demo installation as a player does it, on one build, driven only by real input.

    demo_run.py --program PATH --kvtool KVTOOL --demo DIST_DIR --out SHOTS_DIR [--wine] [--keep] [--make-demo]

The demo distribution (scripts/make-demo.sh) is copied into a scratch folder and the setup
program started there: natively on a machine folder of its own (KV_MACHINE), with --wine as
setup.exe in a Wine prefix of its own. xdotool clicks the language dialog, the step buttons and
the wizard's Next button through the installation; disk02.cbf is moved away before the copy, so
the disk prompt appears, and put back before Retry. The welcome program the options offer is
closed with Enter. Nothing is stopped or agreed to by accident: Next is double-clicked on the
introduction (the license page must show, not the page after it) and on the ready page (the copy
runs on to the disk prompt), and once disk 2 is back,
Cancel during the copy asks first: No lets it go on, Yes stops it and removes what it made; the
installation then starts again. Then the results are checked where a person would look: the installed files
against the game's generator, the uninstaller and setup.cbf beside them, the registry (the
machine's registry file natively, `wine reg query` under Wine), the links (lnkinfo, and the
Internet shortcut's values), and each link started as the Windows shell starts it (`wine start`,
natively in the machine's own prefix): the address link must ask a stand-in `xdg-open` on the
PATH for its address, each shell link must make Wine ask for its target. Natively the welcome
program must have run in the machine's own Wine prefix, and the scratch home must hold no
`.wine`. The installed uninstaller then removes the game, keeping the saved games but not the settings, and
only SAVES may remain. Last, the distribution is installed twice more without questions
(/VERYSILENT, then /SILENT, each into a folder named with /DIR), checked the same way, and removed
by the Uninstall entry's QuietUninstallString, once keeping the saved games and once not.

A PNG of the client area of every page goes to SHOTS_DIR (wizard page numbers in the names);
compare_pages.py compares the two builds' pictures. Without DISPLAY an Xvfb of its own is
started. A failure names its step and keeps a picture of the whole screen at that moment as
failure.png, and the scratch folder.
"""

import argparse
import filecmp
import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

from demo_distribution_check import dump, run

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# The wizard's fixed places (client coordinates), from the environment's standard element size
# S = 16, line height L = S + 2 and button width 75: the step column at x 541, y 12 holds Next at
# (7, 260 - L - 7); the normal page rectangle is (250, 97) and 292 x (176 - S); the step buttons
# stand at x 35, their rows given by the menu font (step_button).
WINDOW_W, WINDOW_H = 640, 284
ELEMENT, LINE, BUTTON_W = 16, 18, 75
NEXT = (541 + 7 + BUTTON_W // 2, 12 + 260 - LINE - 7 + LINE // 2)
PAGE_X, PAGE_Y, PAGE_W, PAGE_H = 250, 97, 292, 176 - ELEMENT
# Everything a page changes: the picture frame, the page and the caption line.
PAGE_AREA = (250, 12, 292, WINDOW_H - 12)
PICTURE_FRAME = (250, 12, 292, 86)
FRAME_INSIDE = (252, 14, 288, 82)  # inside the frame the panel draws over the picture's edges
# Left of the page, where only a message box as wide as the window's text changes anything while
# the copy's bars move.
QUESTION_EDGE = (0, 110, 240, 50)
# Two clicks this close (s) are a double click, natively (500 ms) and under Wine, with a margin.
DOUBLE_CLICK_TIME = 0.6
# Where the pointer rests between clicks, so that no widget is drawn hovered in the pictures.
REST = (240, 4)
# The language dialog: width 2 x (75 + 2L); list rows of S - 1 from y 2S; Ok at (L, H - L - S).
DIALOG_W = 2 * (BUTTON_W + 2 * LINE)
# The GUI's message box: buttons of 70 x 18, 16 apart, a title bar of S.
BOX_BUTTON_W, BOX_BUTTON_H, BOX_MARGIN = 70, 18, 16
# The item pages: margin W / 10; check boxes indented by 1.5 x the small element size 10.
ITEM_MARGIN, CHECK_INDENT = PAGE_W // 10, 15
KEY_UNINSTALL = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
PRODUCT_KEY = "SOFTWARE\\Halvorin\\Korvanta"  # edition 0, the demo's main version line (421)
WELCOME_TITLE = "Welcome to Korvanta"  # the message box of demo/extras/Welcome.cpp


class Failure(Exception):
    pass


def log(message):
    print(f"e2e: {message}", flush=True)


def wait_for(what, test, timeout, interval=0.2):
    """The first true value of test(), polled until the time-out; a Failure naming what after it."""
    end = time.monotonic() + timeout
    while True:
        value = test()
        if value:
            return value
        if time.monotonic() > end:
            raise Failure(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


# ---- the distribution's texts and fonts ---------------------------------------------------------

class Texts:
    """The English texts of the distribution and the sizes its fonts give them, measured with the
    program's own font code (kvtool)."""

    def __init__(self, kvtool, setup_cbf, work):
        self.kvtool = kvtool
        self.dir = os.path.join(work, "setup")
        run(kvtool, "archive", "extract", setup_cbf, self.dir)
        self.slots = dump(kvtool, self.file("Data.txt"), "ENG")
        self.languages = [n for n in run(kvtool, "archive", "list", setup_cbf).split("\n")
                          if re.search(r"\tLanguages\\[^\\]+\.txt$", n, re.I)]
        self.work = work

    def __getitem__(self, slot):
        return self.slots.get(slot, "")

    def file(self, name):
        return os.path.join(self.dir, *name.split("\\"))

    def height(self, font, text, width=None):
        """The height the font lays the text out in: one line, or wrapped at the width."""
        out = os.path.join(self.work, "measure.png")
        args = [self.kvtool, "font", "render", self.file(font), text, out, "--force"]
        if width:
            args += ["--width", str(width)]
        size = re.search(r"(\d+) x (\d+) pixels", run(*args))
        return int(size.group(2)) - 8  # kvtool's margin of 4 around the text


# ---- the display and the windows ----------------------------------------------------------------

class Display:
    """The display named by DISPLAY, or (without one, or when a size is asked for) an Xvfb of its own
    on a free display number."""

    def __init__(self, size=None):
        self.server = None
        if os.environ.get("DISPLAY") and not size:
            return
        read, write = os.pipe()
        self.server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", f"{size or '1024x768'}x24",
                                        "-nolisten", "tcp", "-noreset"], pass_fds=(write,), stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise Failure("Xvfb did not start")
        os.environ["DISPLAY"] = f":{number}"
        log(f"started a virtual display :{number} (Xvfb)")

    def close(self):
        if self.server:
            self.server.terminate()
            self.server.wait()


def screenshot_root(path):
    subprocess.run(["import", "-window", "root", "-depth", "8", f"png:{path}"], capture_output=True)


class Window:
    """A shown window of the program, found by its title. Positions and areas given to it are on the
    program's surface, which the window shows scale times as large (/SCALE); its pictures and sizes
    are the client area's, as shown."""

    def __init__(self, title, client_w=None, timeout=60, scale=1):
        self.scale = scale
        self.id, self.title = self.find(title, timeout), title
        self.client_w = None if client_w is None else client_w * scale
        first = wait_for(f'the window "{title}" to show its size', self.window_picture, timeout)
        self.border, self.client_h = self.frame(first)

    @staticmethod
    def find(title, timeout):
        """The id of the shown window with this title. xdotool has come back with nothing long
        before its time was up (once, under Wine on a loaded machine, where windows come and go
        while a program starts): it is asked again until the time is up."""
        end = time.monotonic() + timeout
        while True:
            try:
                found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name",
                                        f"^{re.escape(title)}$"], capture_output=True, text=True,
                                       timeout=max(end - time.monotonic(), 1))
            except subprocess.TimeoutExpired:
                raise Failure(f'no window "{title}" within {timeout} s')
            ids = found.stdout.split()
            if ids:
                return ids[0]
            if time.monotonic() >= end:
                raise Failure(f'no window "{title}": {found.stderr.strip()}')
            time.sleep(0.2)

    def window_picture(self):
        """The whole window as (width, height, RGB rows), or None while it cannot be read."""
        raw = subprocess.run(["import", "-window", self.id, "-depth", "8", "ppm:-"], capture_output=True).stdout
        header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", raw)
        if not header:
            return None
        width, height = int(header.group(1)), int(header.group(2))
        pixels = raw[header.end():]
        return (width, height, pixels) if len(pixels) == width * height * 3 else None

    def frame(self, picture):
        """The frame the window system drew around the client area (as wide on every side) and the
        client area's height."""
        width, height, _ = picture
        client_w = width if self.client_w is None else self.client_w
        border = (width - client_w) // 2
        if border < 0:
            raise Failure(f'the window "{self.title}" is {width} wide, narrower than {client_w}')
        return border, height - 2 * border

    def capture(self):
        """The client area's pixels, RGB rows top-down."""
        picture = self.window_picture()
        if not picture:
            return None
        width, _, raw = picture
        self.border, self.client_h = self.frame(picture)
        w = width - 2 * self.border
        rows = [raw[(y * width + self.border) * 3:(y * width + self.border + w) * 3]
                for y in range(self.border, self.border + self.client_h)]
        return Picture(w, self.client_h, b"".join(rows))

    last_click = 0.0  # of any window: the double-click time is the system's

    def at(self, x, y):
        """The client position of a surface position: the middle of the square its pixel became."""
        return x * self.scale + self.scale // 2, y * self.scale + self.scale // 2

    def shown_area(self, area):
        x, y, w, h = area
        return x * self.scale, y * self.scale, w * self.scale, h * self.scale

    def click(self, x, y, repeat=1):
        """A click that is not the second half of a double click: the buttons of the wizard take
        that as nothing, and a player's second click within the double-click time is one."""
        x, y = self.at(x, y)
        time.sleep(max(0.0, Window.last_click + DOUBLE_CLICK_TIME - time.monotonic()))
        subprocess.run(["xdotool", "mousemove", "--window", self.id, str(x + self.border), str(y + self.border),
                        "click", "--repeat", str(repeat), "--delay", "80", "1"], check=True)
        Window.last_click = time.monotonic()

    def double_click(self, x, y):
        self.click(x, y, repeat=2)

    def rest(self):
        """The pointer to its resting place, by a real move even when it is there already (a warp
        to the same place reports nothing), so that no widget keeps a hover it took meanwhile."""
        x, y = (c + self.border for c in self.at(*REST))
        subprocess.run(["xdotool", "mousemove", "--window", self.id, str(x + 1), str(y),
                        "mousemove", "--window", self.id, str(x), str(y)], check=True)

    def drawn(self, timeout=30):
        """The first picture of the surface that is more than an empty window."""
        return wait_for("the window's surface", lambda: (lambda p: p if p and p.colours() > 2 else None)(self.capture()),
                        timeout)

    def settled(self, timeout=30):
        """A picture that stayed the same for a moment."""
        last = [None]

        def same():
            now = self.capture()
            done = now is not None and now == last[0]
            last[0] = now
            return now if done else None
        return wait_for("the window to settle", same, timeout, interval=0.3)

    def changes(self, before, area, what, timeout=30, settle=True):
        """Waits until the area no longer shows what it showed before, then until the window
        settles; the last picture."""
        shown = area and self.shown_area(area)
        changed = wait_for(what, lambda: (lambda p: p if p and p.differing(before, shown) > 0 else None)(
            self.capture()), timeout)
        return self.settled() if settle else changed


class Picture:
    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def __eq__(self, other):
        return isinstance(other, Picture) and self.rgb == other.rgb

    def colours(self):
        return len({self.rgb[i:i + 3] for i in range(0, len(self.rgb), 3 * 97)})

    def differing(self, other, area=None):
        x0, y0, w, h = area or (0, 0, self.width, self.height)
        count = 0
        for y in range(y0, y0 + h):
            start = (y * self.width + x0) * 3
            a, b = self.rgb[start:start + w * 3], other.rgb[start:start + w * 3]
            if a != b:
                count += sum(a[i:i + 3] != b[i:i + 3] for i in range(0, w * 3, 3))
        return count

    def area(self, area):
        x0, y0, w, h = area
        return b"".join(self.rgb[(y * self.width + x0) * 3:(y * self.width + x0 + w) * 3] for y in range(y0, y0 + h))

    def save(self, path):
        subprocess.run(["convert", "-size", f"{self.width}x{self.height}", "-depth", "8", "rgb:-", f"png:{path}"],
                       input=self.rgb, check=True)


class Throttle:
    """Lets the program run a small share of the time (SIGSTOP and SIGCONT), so that a copy of a
    few seconds lasts long enough for a player to answer a question about it; input and pictures
    wait for it as on a very loaded machine."""

    def __init__(self, pid, run=0.01, pause=0.14):
        self.pid, self.run, self.pause = pid, run, pause
        self.done = threading.Event()
        self.thread = threading.Thread(target=self.loop, daemon=True)

    def loop(self):
        while not self.done.is_set():
            os.kill(self.pid, signal.SIGSTOP)
            self.done.wait(self.pause)
            os.kill(self.pid, signal.SIGCONT)
            time.sleep(self.run)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *_):
        self.done.set()
        self.thread.join()
        os.kill(self.pid, signal.SIGCONT)


# ---- the two builds -----------------------------------------------------------------------------

class Machine:
    """Where a build keeps its machine: paths on drive C:, the registry, and how programs start."""

    def __init__(self, args, scratch):
        self.scratch = scratch
        self.wine = args.wine
        self.env = dict(os.environ, KV_MESSAGE_LOG=os.path.join(scratch, "messages.txt"))
        self.env.setdefault("WINEDEBUG", "-all")
        self.winebin = shutil.which("wine64") or "/usr/lib/wine/wine64"
        # A home of its own: natively no run may make Wine's default prefix (~/.wine) there, and
        # Wine links the profile's Desktop to the home folder.
        self.home = os.path.join(scratch, "home")
        self.env["HOME"] = self.home
        if self.wine:
            self.prefix = os.path.join(scratch, "prefix")
            self.env["WINEPREFIX"] = self.prefix
            self.drive_c = os.path.join(scratch, "prefix", "drive_c")
        else:
            self.env["KV_MACHINE"] = os.path.join(scratch, "machine")
            self.drive_c = os.path.join(scratch, "machine", "drive_c")
            # The program runs the welcome program in the machine's own prefix, whatever the
            # environment names.
            self.prefix = os.path.join(scratch, "machine", "wine")
            self.env.pop("WINEPREFIX", None)
        # The desktop's opener as Wine's browser finds it on the PATH: a stand-in that writes down
        # what it was asked to open.
        self.opened = os.path.join(scratch, "opened.txt")
        bin_folder = os.path.join(scratch, "bin")
        os.makedirs(bin_folder)
        opener = os.path.join(bin_folder, "xdg-open")
        with open(opener, "w") as f:
            f.write(f"#!/bin/sh\nprintf '%s\\n' \"$*\" >> '{self.opened}'\n")
        os.chmod(opener, 0o755)
        self.env["PATH"] = bin_folder + os.pathsep + self.env.get("PATH", "")

    def prepare(self):
        os.makedirs(self.home)
        if not self.wine:
            return
        self.wine_tool("wineboot", "-i", timeout=180)
        for desktop in glob.glob(os.path.join(self.drive_c, "users", "*", "Desktop")):
            if os.path.islink(desktop):
                os.unlink(desktop)
                os.mkdir(desktop)

    def wine_tool(self, *args, timeout=60):
        """A Wine program in the build's prefix: under Wine the run's, natively the machine's."""
        with open(os.path.join(self.scratch, "wine.log"), "ab") as out:
            return subprocess.run([self.winebin, *args], env=dict(self.env, WINEPREFIX=self.prefix),
                                  stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=out, timeout=timeout)

    def start_link(self, path):
        """Starts a shell link as the Windows shell does (`start`, in the build's Wine prefix) and
        gives the command line of the program it was resolved to, from Wine's trace of the process
        it asked for (the demo's game programs are stand-ins that do not run). The start is then
        ended, with everything it started, before a window can take the display."""
        env = dict(self.env, WINEPREFIX=self.prefix, WINEDEBUG="-all,+process,+pid")
        started = subprocess.Popen([self.winebin, "start", "/unix", path], env=env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, errors="replace")
        found = []

        def read():
            # Only what start.exe asks for counts: a Wine server started anew starts programs of
            # its own meanwhile. Lines begin with the process and thread ids.
            shell, creating = None, False
            for line in started.stderr:
                m = re.match(r"([0-9a-f]+):[0-9a-f]+:trace:process:CreateProcessInternalW (.*)$", line.rstrip("\n"))
                if not m:
                    continue
                pid, what = m.groups()
                command = re.match(r'app .* cmdline L"(.*)"$', what)
                started_pid = re.match(r"started process pid ([0-9a-f]+)", what)
                if command and shell is None and "start.exe" in command.group(1).lower():
                    creating = True
                elif started_pid and creating and shell is None:
                    shell = started_pid.group(1)
                elif command and pid == shell:
                    found.append(re.sub(r"\\(.)", r"\1", command.group(1)))
                    return

        reader = threading.Thread(target=read, daemon=True)
        reader.start()
        reader.join(60)
        started.kill()
        started.wait()
        subprocess.run([shutil.which("wineserver") or "/usr/lib/wine/wineserver", "-k"], env=env, capture_output=True)
        # Wine runs a program that is not a Windows one (natively the installed uninstaller) from a
        # process of its own, which may still come up after the start was ended: what this run
        # started is ended until nothing has come up for a second.
        quiet_since = None
        for _ in range(200):
            if self.end_started():
                quiet_since = None
            elif quiet_since is None:
                quiet_since = time.monotonic()
            elif time.monotonic() - quiet_since > 1:
                break
            time.sleep(0.05)
        if not found:
            raise Failure(f"wine start {path} asked for no program within 60 s")
        return found[0]

    def open_link(self, path):
        """Opens a link file as the Windows shell does (`start`), in the build's Wine prefix; what
        the desktop's opener was asked to open (the lines it got since), waited for."""
        before = open(self.opened).read().splitlines() if os.path.exists(self.opened) else []
        got = self.wine_tool("start", "/wait", "/unix", path, timeout=120)
        if got.returncode != 0:
            raise Failure(f"wine start {path} ended with {got.returncode}")
        now = lambda: open(self.opened).read().splitlines()[len(before):] if os.path.exists(self.opened) else []
        return wait_for(f"the opener to be called for {os.path.basename(path)}", lambda: now() or None, 60)

    def start(self, program, cwd, args=()):
        out = open(os.path.join(self.scratch, "program.log"), "ab")
        command = ([self.winebin, program] if self.wine else [program]) + list(args)
        return subprocess.Popen(command, cwd=cwd, env=self.env, stdin=subprocess.DEVNULL, stdout=out, stderr=out)

    def host(self, windows_path):
        """The host path of a path on drive C:."""
        if not windows_path[:3].upper() == "C:\\":
            raise Failure(f"{windows_path} is not on drive C:")
        return os.path.join(self.drive_c, *windows_path[3:].split("\\"))

    def key(self, path):
        """The values of a key below HKEY_LOCAL_MACHINE (texts and numbers), or None without it."""
        if self.wine:
            got = self.wine_tool("reg", "query", "HKLM\\" + path)
            if got.returncode != 0:
                return None
            values = {}
            for line in got.stdout.decode("utf-8", "replace").splitlines():
                parts = line.strip().split("    ")
                if len(parts) >= 2 and parts[1].startswith("REG_"):
                    value = parts[2] if len(parts) > 2 else ""
                    values[parts[0]] = int(value, 16) if parts[1] == "REG_DWORD" else value
            return values
        return read_regedit(os.path.join(self.scratch, "machine", "system.reg")).get(path.upper())

    def end_started(self):
        """Ends every process this run started, known by the message log its environment names
        (Wine gives a program's process its Windows path as its name); whether there was one.
        A Wine server is left to end itself once its programs are gone (`wineserver -k`)."""
        mark = ("KV_MESSAGE_LOG=" + self.env["KV_MESSAGE_LOG"]).encode()
        ended = False
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{pid}/comm") as f:
                    if f.read().strip() == "wineserver":
                        continue
                with open(f"/proc/{pid}/environ", "rb") as f:
                    if mark in f.read().split(b"\0"):
                        os.kill(int(pid), signal.SIGKILL)
                        ended = True
            except OSError:
                pass
        return ended

    def end_all(self, folder):
        """Ends whatever still runs from the scratch folder (its name is unique), a welcome message
        left open by a failed run, and the Wine server of the build's prefix."""
        subprocess.run(["pkill", "-KILL", "-f", folder], capture_output=True)
        self.end_started()
        found = subprocess.run(["xdotool", "search", "--name", f"^{re.escape(WELCOME_TITLE)}$"], capture_output=True,
                               text=True)
        for window in found.stdout.split():
            pid = subprocess.run(["xdotool", "getwindowpid", window], capture_output=True, text=True).stdout.strip()
            if pid.isdigit():
                subprocess.run(["kill", "-KILL", pid], capture_output=True)
        if os.path.isdir(self.prefix):
            subprocess.run([shutil.which("wineserver") or "/usr/lib/wine/wineserver", "-k"],
                           env=dict(self.env, WINEPREFIX=self.prefix), capture_output=True)


def read_regedit(path):
    """The keys of a REGEDIT4 file: upper-cased path below HKEY_LOCAL_MACHINE -> {name: value}, with
    texts as str, dwords as int and other values as the text of their bytes."""
    keys, current = {}, None
    if not os.path.exists(path):
        return keys
    with open(path, encoding="latin-1") as f:
        text = f.read().replace("\\\n", "")
    for line in text.splitlines():
        if line.startswith("[") and line.endswith("]"):
            name, prefix = line[1:-1], "HKEY_LOCAL_MACHINE\\"
            current = keys.setdefault(name[len(prefix):].upper(), {}) if name.upper().startswith(prefix) else None
            continue
        m = re.match(r'"((?:[^"\\]|\\.)*)"=(dword:|hex(?:\(\d+\))?:|")(.*)$', line)
        if current is None or not m:
            continue
        name, kind, value = re.sub(r"\\(.)", r"\1", m.group(1)), m.group(2), m.group(3)
        if kind == "dword:":
            current[name] = int(value, 16)
        elif kind == '"':
            current[name] = re.sub(r"\\(.)", r"\1", value[:-1])
        else:
            data = bytes(int(b, 16) for b in value.replace(" ", "").split(",") if b)
            wide = len(data) > 1 and data[1] == 0
            current[name] = data.decode("utf-16-le" if wide else "latin-1", "replace")
    return keys


def shortcuts_in(folder):
    """The values of every Internet shortcut (.url) in a folder, by file name."""
    shortcuts = {}
    for path in glob.glob(os.path.join(folder, "*.url")):
        with open(path, encoding="latin-1", newline="") as f:
            lines = f.read().split("\r\n")
        if lines[0] != "[InternetShortcut]":
            raise Failure(f"{path} is no Internet shortcut: {lines[0]!r}")
        shortcuts[os.path.basename(path)] = dict(line.split("=", 1) for line in lines[1:] if "=" in line)
    return shortcuts


def links_in(folder):
    """lnkinfo's fields of every link in a folder, by file name."""
    links = {}
    for path in glob.glob(os.path.join(folder, "*.lnk")):
        fields = {}
        for line in run("lnkinfo", path).splitlines():
            m = re.match(r"^\t([A-Za-z ]+?)\t*: (.*)$", line)
            if m:
                fields[m.group(1)] = m.group(2)
        links[os.path.basename(path)] = fields
    return links


# ---- the scenario -------------------------------------------------------------------------------

class Scenario:
    def __init__(self, args):
        self.args = args
        self.out = os.path.abspath(args.out)
        self.step_name = "preparing"
        self.directory = None
        self.start = time.monotonic()

    def step(self, name):
        self.step_name = name
        log(f"[{time.monotonic() - self.start:5.1f} s] {name} ...")

    def shot(self, picture, name):
        picture.save(os.path.join(self.out, name + ".png"))

    def run(self):
        args = self.args
        os.makedirs(self.out, exist_ok=True)
        for old in glob.glob(os.path.join(self.out, "*.png")):
            os.remove(old)
        parent = os.path.join(os.path.dirname(self.out), "e2e-scratch")
        os.makedirs(parent, exist_ok=True)
        self.scratch = tempfile.mkdtemp(prefix="kv-e2e-", dir=parent)
        self.display = self.machine = self.process = None
        ok = False
        try:
            self.display = self.open_display()
            self.machine = Machine(args, self.scratch)
            self.play()
            ok = True
        except (Failure, subprocess.SubprocessError, OSError) as e:
            failure = os.path.join(self.out, "failure.png")
            if os.environ.get("DISPLAY"):
                screenshot_root(failure)
            log(f"FAILED at step '{self.step_name}': {e}")
            log(f"the screen at that moment: {failure}; the run's files: {self.scratch}")
            messages = os.path.join(self.scratch, "messages.txt")
            if os.path.exists(messages):
                log("messages the program showed:\n" + open(messages, encoding="latin-1").read())
        finally:
            if self.machine:
                self.machine.end_all(os.path.basename(self.scratch))
            if self.display:
                self.display.close()
            if ok and not args.keep:
                shutil.rmtree(self.scratch, ignore_errors=True)
                if not os.listdir(parent):
                    os.rmdir(parent)
        if ok:
            log(f"passed; the pictures of the pages are in {self.out}")
        return 0 if ok else 1

    def open_display(self):
        return Display()

    def play(self):
        self.install()
        self.check_installation()
        self.uninstall()
        self.check_removal(keep_saves=True)
        self.unattended()

    # -- installation --

    def install(self):
        self.prepare_run()
        self.step("starting the installer")
        self.process = self.machine.start(self.program, self.dist)
        self.choose_language()
        self.install_by_clicks()

    def prepare_run(self):
        """The distribution in the scratch folder, its texts, the machine, and disk 2 moved away so
        that the copy asks for it."""
        args = self.args
        self.step("copying the demo distribution into a scratch folder")
        self.dist = os.path.join(self.scratch, "dist")
        shutil.copytree(args.demo, self.dist)
        self.program = os.path.join(self.dist, os.path.basename(args.program))
        shutil.copy2(args.program, self.program)
        self.texts = Texts(args.kvtool, os.path.join(self.dist, "setup.cbf"), self.scratch)
        if self.machine.wine:
            self.step("making a Wine prefix for the run")
        self.machine.prepare()
        # The copy finds disk 2 missing and asks for it.
        self.aside = os.path.join(self.scratch, "disk02.cbf")
        os.rename(os.path.join(self.dist, "disk02.cbf"), self.aside)

    def install_by_clicks(self):
        self.step("the installer's window")
        main = Window(self.texts[300], WINDOW_W)
        self.shot(main.drawn() and main.settled(), "p00-start")
        menu_line = self.texts.height("Languages\\ENG.mfnt", "X")
        self.step("Install")
        self.press(main, self.step_button(menu_line, 1), "p01-install")
        self.step("a double click on Next: the license page, and no further")
        self.press(main, NEXT, "p02-license", double=True)
        self.expect_frame(main, 203, 204, "the license page after a double click on Next")
        self.walk_to_ready(main, shots=True)

        # The copy page's Cancel comes up under the pointer: the double click's second half must
        # not stop the copy, and the disk prompt (modal) must not leave Cancel drawn hovered
        # behind it, however early it opens.
        self.step("a double click on Next on the ready page: the copy runs until the prompt for disk 2")
        before = main.capture()
        main.double_click(*NEXT)
        main.rest()
        copying = main.changes(before, PAGE_AREA, "the copy page", settle=False)
        # Disk 1 ends with the data archive; the prompt follows on the next tick.
        directory = self.machine.host(self.install_dir())
        size = os.path.getsize(os.path.join(self.dist, "setup.cbf"))
        wait_for("disk 1 to be copied", lambda: os.path.exists(os.path.join(directory, "setup.cbf")) and
                 os.path.getsize(os.path.join(directory, "setup.cbf")) == size, 240, interval=0.5)
        self.shot(main.settled(), "p09-disk-prompt")
        self.expect_frame(main, 210, 214, "the copy page after Next on the ready page")

        self.step("disk02.cbf back in place, Retry")
        os.rename(self.aside, os.path.join(self.dist, "disk02.cbf"))
        before = main.capture()
        with Throttle(self.process.pid, run=self.copy_share()):
            main.click(*self.box_button(self.texts[311], 0))
            main.rest()
            wait_for("the copy to go on", lambda: (lambda p: p and p.differing(before) > 0)(main.capture()), 60)
            self.cancel_asks(main, directory)
        self.step("OK on the cancelled page, and the installation once more")
        self.press(main, NEXT, "p00-start-again")
        self.press(main, self.step_button(menu_line, 1), "p01-install-again")
        self.press(main, NEXT, "p02-license-again")
        self.walk_to_ready(main, shots=False)
        self.step("Next: the copy of all disks")
        before = main.capture()
        main.click(*NEXT)
        main.rest()
        copying = main.changes(before, PAGE_AREA, "the copy page", settle=False)
        # The copy page keeps its picture while it copies and registers; the next page has its own.
        copied = main.changes(copying, PICTURE_FRAME, "the end of the copy", timeout=300)
        self.shot(copied, "p10-copied")
        if self.machine.key(KEY_UNINSTALL + self.texts[401]) is None:
            raise Failure("the copy ended without registering the installation")

        self.step("Next: the welcome program, closed with Enter")
        main.click(*NEXT)
        welcome = Window(WELCOME_TITLE, timeout=120)
        welcome_picture = wait_for("the welcome message", lambda: (lambda p: p if p and p.colours() > 2 else None)(
            welcome.capture()), 30)
        welcome_picture.save(os.path.join(self.out, "welcome-message.png"))
        subprocess.run(["xdotool", "windowfocus", "--sync", welcome.id], capture_output=True, timeout=10)
        subprocess.run(["xdotool", "key", "--clearmodifiers", "Return"], check=True)

        self.step("the installed page")
        main = Window(self.texts[300], WINDOW_W)
        main.rest()
        self.shot(main.changes(copied, PAGE_AREA, "the installed page"), "p13-installed")
        self.step("Exit")
        main.click(*self.step_button(menu_line, 5))
        self.finish()

    def choose_language(self, scale=1, name="language"):
        """English in the language dialog, by its row among the language files; its picture with
        the row selected, saved under the name."""
        self.step("the language dialog: English, Ok")
        rows = len(self.texts.languages)
        dialog = Window("Halvo-Installer", DIALOG_W, scale=scale)
        height = dialog.client_h // scale
        if dialog.client_h != (rows + 5) * ELEMENT * scale:
            raise Failure(f"the language dialog is {dialog.client_h} high for {rows} languages at {scale} x")
        dialog.drawn()
        english = next(i for i, n in enumerate(self.texts.languages) if n.upper().endswith("\\ENG.TXT"))
        before = dialog.capture()
        dialog.click(LINE + 20, 2 * ELEMENT + english * (ELEMENT - 1) + (ELEMENT - 1) // 2)
        dialog.rest()
        if english:
            dialog.changes(before, (0, 0, DIALOG_W, height), "the row to be selected")
        picture = dialog.settled()
        self.shot(picture, name)
        dialog.click(LINE + BUTTON_W // 2, height - LINE - ELEMENT + LINE // 2)
        return picture

    def step_button(self, menu_line, index):
        """The middle of step button `index` of the installer (0, 1, 3, 5 shown) or uninstaller (0, 2, 3, 5)."""
        if index == 5:
            return 45, WINDOW_H - 2 * menu_line + menu_line // 2
        gap = menu_line + menu_line // 6
        row = 0 if index == 0 else 1 if index in (1, 2) else 2
        return 45, 4 * menu_line + row * gap + menu_line // 2

    def box_button(self, text, index, count=2):
        """Button `index` of the GUI's message box with `count` buttons and the text (the disk prompt:
        Retry, Cancel; the stop question: Yes, No): the box is centred in the window and its row of
        buttons in the box."""
        wrap = WINDOW_W - 2 * BOX_MARGIN
        height = self.texts.height("Languages\\ENG.fnt", text, wrap) + 2 * BOX_MARGIN + ELEMENT + BOX_BUTTON_H - 1
        top = (WINDOW_H - height) // 2
        row = count * BOX_BUTTON_W + (count - 1) * BOX_MARGIN
        left = (WINDOW_W - row) // 2 + index * (BOX_BUTTON_W + BOX_MARGIN)
        return left + BOX_BUTTON_W // 2, top + height - BOX_MARGIN // 2 - BOX_BUTTON_H // 2

    def walk_to_ready(self, main, shots):
        """Next from the license page to the ready page."""
        nat_missing = not self.machine.wine or not glob.glob(
            os.path.join(self.machine.drive_c, "windows", "system32", "dpnhpast.dll"))
        pages = [("directory", "p03-directory"), ("links", "p04-links"), ("extras", "p06-extras")] + (
            [("network", "p07-network")] if nat_missing else []) + [("ready to copy", "p08-ready")]
        for what, name in pages:
            self.step(f"Next to the {what} page")
            self.press(main, NEXT, name if shots else name + "-again")

    def expect_frame(self, main, slot, other, what, timeout=0):
        """The picture frame shows the picture of the slot rather than that of the other slot (the
        page a wrong step would have led to), as the program's own decoder draws them; with a
        timeout, once it does within that many seconds."""
        pictures = {}
        for s in (slot, other):
            png = os.path.join(self.scratch, f"picture{s}.png")
            run(self.args.kvtool, "image", "convert", self.texts.file(self.texts[s]), png)
            picture = subprocess.run(["convert", png, "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
            pictures[s] = Picture(PICTURE_FRAME[2], PICTURE_FRAME[3], picture).area(
                (FRAME_INSIDE[0] - PICTURE_FRAME[0], FRAME_INSIDE[1] - PICTURE_FRAME[1], FRAME_INSIDE[2], FRAME_INSIDE[3]))
        end = time.monotonic() + timeout
        while True:
            shown = main.capture().area(FRAME_INSIDE)
            distance = {s: sum(a != b for a, b in zip(shown, inside)) for s, inside in pictures.items()}
            if distance[slot] < distance[other]:
                return
            if time.monotonic() >= end:
                raise Failure(f"{what}: the picture frame does not show text {slot}'s picture ({distance})")
            time.sleep(0.1)

    def copy_share(self):
        """The time the program may run between its pauses during the cancelled copy: zstd disks
        (archive revision 2) expand several times faster than LZW ones, so they get less."""
        with open(os.path.join(self.dist, "disk02.cbf"), "rb") as disk:
            revision = disk.read(5)[4:5]
        return 0.003 if revision == b"\x02" else 0.01

    def cancel_asks(self, main, directory):
        """Cancel during the copy asks first: No lets the copy go on, Yes stops it and removes it."""
        question = self.texts[113]
        yes, no = self.box_button(question, 0), self.box_button(question, 1)
        for answer in ("No", "Yes"):
            self.step(f"Cancel during the copy: the question, {answer}")
            before = main.capture()
            main.click(*NEXT)
            main.rest()
            asked = main.changes(before, QUESTION_EDGE, "the question", settle=False)
            if answer == "No":
                self.shot(asked, "p09-stop-question")
            main.click(*(no if answer == "No" else yes))
            main.rest()
            if answer == "No":
                main.changes(asked, QUESTION_EDGE, "the question to go", settle=False)
                self.expect_frame(main, 210, 214, "the copy page after No")
                if not os.path.isdir(directory):
                    raise Failure("the installation directory went after No")
        # The question goes first, showing the copy page for a moment; then the cancelled page.
        self.expect_frame(main, 214, 210, "the cancelled page after Yes", timeout=120)
        self.shot(main.settled(), "p12-cancelled")
        if os.path.exists(directory):
            raise Failure(f"the cancelled copy left {directory}")

    def press(self, window, place, name, double=False):
        before = window.capture()
        (window.double_click if double else window.click)(*place)
        window.rest()
        picture = window.changes(before, PAGE_AREA, f"the page after the click at {place}")
        self.shot(picture, name)
        return picture

    def finish(self, timeout=60):
        try:
            code = self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end")
        if code != 0:
            raise Failure(f"the program ended with {code}")
        messages = os.path.join(self.scratch, "messages.txt")
        if os.path.exists(messages) and os.path.getsize(messages):
            raise Failure("the program showed messages:\n" + open(messages, encoding="latin-1").read())

    def install_dir(self):
        """The directory of the installation at hand: the default one, Program Files and text 404,
        unless an unattended run named its own."""
        return self.directory or "C:\\Program Files\\" + self.texts[404]

    # -- checks --

    def check_installation(self):
        t = self.texts
        self.step("checking the installed files")
        directory = self.install_dir()
        host = self.machine.host(directory)
        tree = os.path.join(self.scratch, "game")
        run(sys.executable, os.path.join(ROOT, "demo", "game_tree.py"), tree)
        expected = {}
        for disk in sorted(os.listdir(tree)):
            for top, _, files in os.walk(os.path.join(tree, disk)):
                for f in files:
                    rel = os.path.relpath(os.path.join(top, f), os.path.join(tree, disk)).lower()
                    expected[rel] = os.path.join(top, f)
        expected[t[407].lower()] = self.program
        expected["setup.cbf"] = os.path.join(self.dist, "setup.cbf")
        # The files the links of the Start menu copy from the medium.
        for slot in (411, 417, 441, 443):
            expected[t[slot].split("\\")[-1].lower()] = t.file(t[slot])
        found = {}
        for top, _, files in os.walk(host):
            for f in files:
                found[os.path.relpath(os.path.join(top, f), host).lower()] = os.path.join(top, f)
        found.pop("install.lst", None)
        problems = [f"missing {n}" for n in sorted(set(expected) - set(found))]
        problems += [f"not from the distribution: {n}" for n in sorted(set(found) - set(expected))]
        problems += [f"differs: {n}" for n in sorted(set(expected) & set(found))
                     if not filecmp.cmp(expected[n], found[n], shallow=False)]
        if problems:
            raise Failure(f"{len(problems)} problems in {host}:\n  " + "\n  ".join(problems[:20]))
        log(f"  {len(found)} files, each as the distribution has it")

        self.step("checking the registry")
        entry = self.machine.key(KEY_UNINSTALL + t[401]) or {}
        uninstaller = directory + "\\" + t[407]
        product = self.machine.key(PRODUCT_KEY) or {}
        version = self.machine.key(PRODUCT_KEY + "\\Version Info") or {}
        a, b, c = (int(x) for x in t[422].split("."))
        packed = ((c * 4096) & 0x1FFFF) | ((b * 256) & 0xFFF) | ((a + 98) & 0xFF)
        want = [
            ("Uninstall entry DisplayName", entry.get("DisplayName"), t[402]),
            ("Uninstall entry UninstallString", entry.get("UninstallString"), f'"{uninstaller}"'),
            (f"product key {t[413]}", product.get(t[413]), directory),
            ("Main version name", version.get("Main version name"), t[420]),
            ("Main version", version.get("Main version"), int(t[421])),
            ("Main version time", version.get("Main version time"), packed),
            ("Patch version time", version.get("Patch version time"), packed),
            ("Marketing line", version.get("Marketing line"), int(t[423])),
            ("Patch version", version.get("Patch version"), int(t[425] or 0)),
            ("Distribution", version.get("Distribution"), 789),  # the code of English
            ("Language", version.get("Language"), 1),
        ]
        self.expect(want)
        log("  the Uninstall entry, the product key and the version record are as expected")

        self.step("checking the links (lnkinfo)")
        desktop = self.profile_folder("Desktop")
        programs = os.path.join(self.profile_folder("AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs"),
                                t[405])
        on_desktop, in_menu = links_in(desktop), links_in(programs)
        web = shortcuts_in(programs)
        main_program = directory + "\\" + t[400]
        want = [
            ("desktop link", sorted(on_desktop) + sorted(shortcuts_in(desktop)), [t[401] + ".lnk"]),
            ("Start-menu links", sorted(in_menu), sorted(t[s] + ".lnk" for s in (401, 408, 414, 442))),
            ("Start-menu address links", sorted(web), [t[410] + ".url"]),
        ]
        for where, links in (("desktop", on_desktop), ("Start menu", in_menu)):
            main = links.get(t[401] + ".lnk", {})
            want += [(f"{where} link: target", main.get("Local path"), main_program),
                     (f"{where} link: description", main.get("Description"), t[402]),
                     (f"{where} link: working directory", main.get("Working directory"), directory)]
        link = lambda slot: in_menu.get(t[slot] + ".lnk", {})
        icon = lambda slot: directory + "\\" + t[slot].split("\\")[-1]
        want += [
            ("uninstaller link", link(408).get("Local path"), uninstaller),
            ("web link address", web.get(t[410] + ".url", {}).get("URL"), t[409]),
            ("web link icon", web.get(t[410] + ".url", {}).get("IconFile"), icon(411)),
            ("map editor link", link(414).get("Local path"), directory + "\\" + t[415]),
            ("map editor arguments", link(414).get("Command line arguments"), t[416]),
            ("map editor icon", link(414).get("Icon location"), icon(417)),
            ("manual link", link(442).get("Local path"), icon(441)),
            ("manual description", link(442).get("Description"), t[440]),
            ("manual icon", link(442).get("Icon location"), icon(443)),
        ]
        self.expect(want)
        log(f"  {len(on_desktop)} link on the desktop, {len(in_menu) + len(web)} in the Start menu")

        self.step("opening the address links as the shell does")
        for name in sorted(web):
            opened = self.machine.open_link(os.path.join(programs, name))
            self.expect([(f"{name}: what the browser was asked to open", opened, [web[name]["URL"]])])
        log(f"  {len(web)} address link opened the browser with its address")

        self.step("starting the shell links as the shell does")
        started = [
            ("desktop link", os.path.join(desktop, t[401] + ".lnk"), f'"{main_program}"'),
            ("Start-menu game link", os.path.join(programs, t[401] + ".lnk"), f'"{main_program}"'),
            ("uninstaller link", os.path.join(programs, t[408] + ".lnk"), f'"{uninstaller}"'),
            ("map editor link", os.path.join(programs, t[414] + ".lnk"), f'"{directory}\\{t[415]}" {t[416]}'),
            # A document goes to the program that shows it, with the document's path.
            ("manual link", os.path.join(programs, t[442] + ".lnk"), icon(441)),
        ]
        for what, path, expected in started:
            command = self.machine.start_link(path)
            if expected not in command:
                raise Failure(f"{what}: the shell started {command!r}, not {expected!r}")
        log(f"  {len(started)} shell links started their targets")
        if not self.machine.wine:
            self.check_wine_prefix()

    def check_wine_prefix(self):
        """The welcome program ran in the machine's own Wine prefix, whose C: is the machine's
        drive C:, and nothing made a prefix in the home folder."""
        self.step("checking the machine's Wine prefix")
        prefix = self.machine.prefix
        drive = os.path.realpath(os.path.join(prefix, "dosdevices", "c:"))
        self.expect([
            ("the prefix's drive C:", drive, os.path.realpath(self.machine.drive_c)),
            ("the prefix made by Wine", os.path.exists(os.path.join(prefix, "system.reg")), True),
            ("a Wine prefix in the home folder", os.path.exists(os.path.join(self.machine.home, ".wine")), False),
        ])
        log(f"  the welcome program ran in {prefix}, on the machine's drive C:")

    def profile_folder(self, name):
        found = glob.glob(os.path.join(self.machine.drive_c, "users", "*", *name.split("\\")))
        found = [f for f in found if "Public" not in f.split(os.sep)]
        if len(found) != 1:
            raise Failure(f"the profile's {name} folder: found {found}")
        return found[0]

    def expect(self, table):
        wrong = [f"{what}: {got!r}, expected {want!r}" for what, got, want in table if got != want]
        if wrong:
            raise Failure("\n  " + "\n  ".join(wrong))

    # -- removal --

    def put_saved_game(self):
        saves = os.path.join(self.machine.host(self.install_dir()), "SAVES")
        os.makedirs(saves)
        self.saved = os.path.join(saves, "Caravan1.sav")
        with open(self.saved, "wb") as f:
            f.write(b"KVSAVE\0the caravan at the salt market\0")

    def start_uninstaller(self):
        """Puts a saved game into the installation and starts the uninstaller its Uninstall entry
        names; the installation's host folder and the uninstaller's window."""
        directory = self.machine.host(self.install_dir())
        self.put_saved_game()
        self.step("starting the installed uninstaller")
        uninstaller = self.machine.key(KEY_UNINSTALL + self.texts[401])["UninstallString"].strip('"')
        program = uninstaller if self.machine.wine else self.machine.host(uninstaller)
        # The pointer rests where the installer's Exit was clicked: out of the way, the uninstaller's
        # first page shows no button under it, whenever its window learns where the pointer is.
        subprocess.run(["xdotool", "mousemove", "0", "0"], capture_output=True)
        self.process = self.machine.start(program, directory)
        return directory, Window(self.texts[300], WINDOW_W)

    def uninstall(self):
        t = self.texts
        directory, main = self.start_uninstaller()
        # The window comes up where the pointer clicked the installer's Exit, over its own Exit.
        main.rest()
        self.shot(main.drawn() and main.settled(), "p14-uninstaller")
        menu_line = t.height("Languages\\ENG.mfnt", "X")

        self.step("Uninstall")
        self.press(main, self.step_button(menu_line, 2), "p15-confirm-empty")
        self.step("ticking the confirmation")
        self.press(main, self.check_box(t[140], [t[141]], 0), "p15-confirm")
        self.step("Next to the keep choices")
        self.press(main, NEXT, "p16-keep-both")
        self.step("keeping the saved games only")
        self.press(main, self.check_box(t[180], [t[181], t[182]], 0), "p16-keep-saves")
        self.step("Next: the removal")
        self.press(main, NEXT, "p18-removed")
        self.step("Exit")
        main.click(*self.step_button(menu_line, 5))
        self.finish()

    def check_box(self, pinned, checks, index):
        """The box of check box `index` on an item page that pins its first item (a text) to the
        top and spreads the free height over the check boxes, which stand one below the other."""
        font = "Languages\\ENG.fnt"
        text_w = PAGE_W - 2 * ITEM_MARGIN
        top = self.texts.height(font, pinned, text_w) + 2 + 1
        heights = [self.texts.height(font, c, text_w - CHECK_INDENT) + 2 for c in checks]
        gap = (PAGE_H - sum(heights) - top) // 2
        y = top + gap + sum(heights[:index])
        return PAGE_X + ITEM_MARGIN + CHECK_INDENT // 3, PAGE_Y + y + heights[index] // 2

    def check_removal(self, keep_saves):
        t = self.texts
        self.step("checking what the removal left")
        directory = self.machine.host(self.install_dir())
        left = []
        for top, dirs, files in os.walk(directory):
            left += [os.path.relpath(os.path.join(top, n), directory) for n in files]
        # Windows deletes a running program at the next restart: the uninstaller (and its data
        # archive, were it in use) may wait for it, listed in the pending renames.
        pending = (self.machine.key("SYSTEM\\CurrentControlSet\\Control\\Session Manager") or {}).get(
            "PendingFileRenameOperations", "").lower()
        waiting = [n for n in left if n.lower() in (t[407].lower(), "setup.cbf")
                   and (self.install_dir() + "\\" + n).lower() in pending]
        kept = {os.path.join("SAVES", "Caravan1.sav")} if keep_saves else set()
        rest = sorted(set(left) - set(waiting) - kept)
        problems = [f"left behind: {n}" for n in rest]
        if keep_saves and not os.path.exists(self.saved):
            problems.append("the saved game is gone")
        if self.machine.key(KEY_UNINSTALL + t[401]) is not None:
            problems.append("the Uninstall entry is still there")
        if self.machine.key(PRODUCT_KEY) is not None:
            problems.append("the product key is still there")
        links = links_in(self.profile_folder("Desktop"))
        if t[401] + ".lnk" in links:
            problems.append("the desktop link is still there")
        menu = os.path.join(self.profile_folder("AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs"), t[405])
        if os.path.exists(menu):
            problems.append("the Start-menu folder is still there")
        if problems:
            raise Failure("\n  " + "\n  ".join(problems))
        log(("  only SAVES is left" if keep_saves else "  nothing is left") +
            (f" (but {', '.join(waiting)}, deleted at the next restart)" if waiting else ""))

    # -- unattended runs --

    def unattended(self):
        """The distribution installed again without questions, once with no window and once with
        only the copy's progress, each into a folder named on the command line (with blanks), checked
        as above, and removed by the Uninstall entry's quiet command line as a package tool runs it."""
        t = self.texts
        runs = (("/VERYSILENT", "C:\\Games\\Korvanta Quiet", ["/KEEPSAVES"]),
                ("/SILENT", "C:\\Games\\Korvanta Silent", []))
        for option, directory, keep in runs:
            self.directory = directory
            arguments = [option, f"/DIR={directory}", "/LANG=ENG", "/NOEXTRAS"]
            self.step("unattended installation: " + " ".join(arguments))
            self.process = self.machine.start(self.program, self.dist, arguments)
            self.finish(timeout=300)
            self.check_installation()
            self.put_saved_game()

            quiet = (self.machine.key(KEY_UNINSTALL + t[401]) or {}).get("QuietUninstallString", "")
            self.step(f"the quiet uninstall command line {quiet!r}" + (" with " + " ".join(keep) if keep else ""))
            words = split_command_line(quiet)
            if not words:
                raise Failure("the Uninstall entry has no QuietUninstallString")
            program = words[0] if self.machine.wine else self.machine.host(words[0])
            self.process = self.machine.start(program, self.machine.host(directory), words[1:] + keep)
            self.finish()
            self.check_removal(keep_saves=bool(keep))


def split_command_line(line):
    """A Windows command line split as package tools split it: a quoted program, then words."""
    match = re.match(r'\s*(?:"([^"]*)"|(\S+))(.*)', line)
    if not match:
        return []
    return [match.group(1) if match.group(1) is not None else match.group(2)] + match.group(3).split()


def main(scenario=None, description=None):
    """Runs the scenario (this one by default) with the command line above."""
    parser = argparse.ArgumentParser(description=description or __doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True, help="setup (native) or setup.exe (with --wine)")
    parser.add_argument("--kvtool", required=True)
    parser.add_argument("--demo", required=True, help="the demo distribution folder (scripts/make-demo.sh)")
    parser.add_argument("--out", required=True, help="where the pictures of the pages go")
    parser.add_argument("--wine", action="store_true", help="run setup.exe under Wine")
    parser.add_argument("--keep", action="store_true", help="keep the scratch folder after a passing run")
    parser.add_argument("--make-demo", action="store_true", help="build the distribution first (scripts/make-demo.sh)")
    args = parser.parse_args()
    if not os.path.exists(args.kvtool):
        print(f"e2e: kvtool is not built ({args.kvtool})")
        return 77
    if args.make_demo:
        log(f"building the demo distribution in {args.demo}")
        made = subprocess.run([os.path.join(ROOT, "scripts", "make-demo.sh"), args.demo],
                              env=dict(os.environ, KVTOOL=args.kvtool), stdout=subprocess.DEVNULL)
        if made.returncode != 0:
            log("FAILED at step 'building the demo distribution' (scripts/make-demo.sh)")
            return 1
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    return (scenario or Scenario)(args).run()


if __name__ == "__main__":
    sys.exit(main())
