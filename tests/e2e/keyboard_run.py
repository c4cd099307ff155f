#!/usr/bin/env python3
"""The whole demo installation and its removal with the keyboard alone, on one build.

    keyboard_run.py --program PATH --kvtool KVTOOL --demo DIST_DIR --out SHOTS_DIR [--wine] [--keep] [--make-demo]

As demo_run.py, but every input to the program is a key pressed with `xdotool key` into the
window that has the focus (the program must have activated its windows itself): the language
dialog (Down to English, Enter), Install (Enter), the license (Page Down to its end, Enter), the
directory (Shift+Tab and Tab back into the tree, Down to the first drive, Right and Left, Enter),
the options (Space twice on the desktop link's check box), the copy with the disk prompt (Enter
retries once the disk is back), the end pages, then the installed uninstaller (Enter on
Uninstall, Space on the confirmation, Enter, Space off "keep the settings", Enter) and Alt+F4.
Only the welcome program the options start is not ours: it gets the focus and Enter as in
demo_run.py. The installation and the removal are checked as there. The pictures of the pages
(k<page>-<what>.png) show the focus frame.
"""

import os
import subprocess
import sys

from demo_run import (DIALOG_W, ELEMENT, PAGE_H, PAGE_W, PAGE_X, PAGE_Y, PICTURE_FRAME,
                      WELCOME_TITLE, WINDOW_W, Failure, Scenario, Window, main, wait_for)

# The license page's scroll bar: the column right of the text; its down arrow is the last element
# of it. The thumb's frame line lies on the row above the arrow once the text is at its end.
LICENSE_BAR_X = PAGE_X + PAGE_W - ELEMENT // 2
LICENSE_BAR_END_Y = PAGE_Y + PAGE_H - ELEMENT - 1
# The product's folder on the first drive, which Down picks in the directory tree.
FIRST_DRIVE_DIRECTORY = "C:\\{product}"


def key(*names):
    subprocess.run(["xdotool", "key", "--clearmodifiers", *names], check=True)


def focus(window):
    """Gives the window the keyboard focus. Without a window manager keys go wherever the X focus
    is, and a window that has just come up does not always have it yet."""
    subprocess.run(["xdotool", "windowfocus", "--sync", window.id], capture_output=True, timeout=10)


def brightness(picture, x, y):
    """The sum of the red, green and blue of a pixel of the picture."""
    i = (y * picture.width + x) * 3
    return sum(picture.rgb[i:i + 3])


class KeyboardScenario(Scenario):
    def press(self, window, keys, name, what=None):
        """The keys, then the picture once the window showed their effect and settled."""
        before = window.capture()
        key(*keys)
        picture = window.changes(before, None, what or f"the window after {' '.join(keys)}")
        if name:
            self.shot(picture, name)
        return picture

    def install(self):
        # The pointer rests out of the window's way before the program starts, as a keyboard
        # user's would; nothing afterwards moves it.
        subprocess.run(["xdotool", "mousemove", "0", "0"], check=True)
        self.prepare_run()
        self.step("starting the installer")
        self.process = self.machine.start(self.program, self.dist)

        self.step("the language dialog: Down to English, Enter")
        dialog = Window("Halvo-Installer", DIALOG_W)
        dialog.drawn()
        focus(dialog)
        english = next(i for i, n in enumerate(self.texts.languages) if n.upper().endswith("\\ENG.TXT"))
        for _ in range(english):
            self.press(dialog, ["Down"], None, "the next language to be selected")
        self.shot(dialog.settled(), "k-language")
        key("Return")

        self.step("the installer's window: Enter on Install")
        main_window = Window(self.texts[300], WINDOW_W)
        self.shot(main_window.drawn() and main_window.settled(), "k00-start")
        focus(main_window)
        self.press(main_window, ["Return"], "k01-install")
        self.step("Enter: the license")
        self.press(main_window, ["Return"], None)
        self.step("the license: Page Down to its end")
        for _ in range(60):
            picture = self.press(main_window, ["Next"], None, "the license to scroll")
            if brightness(picture, LICENSE_BAR_X, LICENSE_BAR_END_Y) < 120:
                break
        else:
            raise Failure("Page Down did not bring the license to its end")
        self.shot(picture, "k02-license-end")

        self.step("Enter: the directory; Shift+Tab and Tab back into the tree, Down, Right, Left")
        self.press(main_window, ["Return"], "k03-directory")
        self.press(main_window, ["shift+Tab"], None, "the focus to leave the tree")
        self.press(main_window, ["Tab"], None, "the focus to come back to the tree")
        self.press(main_window, ["Down"], None, "the first drive to be picked")
        self.press(main_window, ["Right"], None, "the first drive to open")
        self.shot(self.press(main_window, ["Left"], None, "the first drive to close"), "k03-directory-picked")
        self.directory = FIRST_DRIVE_DIRECTORY.format(product=self.texts[404])

        self.step("Enter: the options; Space off and on again on the desktop link")
        self.press(main_window, ["Return"], "k04-links")
        self.press(main_window, ["space"], "k04-links-off")
        self.press(main_window, ["space"], "k04-links-on")
        nat_missing = not self.machine.wine or not os.path.exists(
            os.path.join(self.machine.drive_c, "windows", "system32", "dpnhpast.dll"))
        pages = ["k06-extras"] + (["k07-network"] if nat_missing else []) + ["k08-ready"]
        for name in pages:
            self.step(f"Enter: {name}")
            self.press(main_window, ["Return"], name)

        self.step("Enter: the copy, until the prompt for disk 2")
        copying = self.press(main_window, ["Return"], None, "the copy page")
        directory = self.machine.host(self.install_dir())
        size = os.path.getsize(os.path.join(self.dist, "setup.cbf"))
        wait_for("disk 1 to be copied", lambda: os.path.exists(os.path.join(directory, "setup.cbf")) and
                 os.path.getsize(os.path.join(directory, "setup.cbf")) == size, 240, interval=0.5)
        prompt = main_window.settled()
        self.shot(prompt, "k09-disk-prompt")

        self.step("disk02.cbf back in place, Enter on Retry")
        os.rename(self.aside, os.path.join(self.dist, "disk02.cbf"))
        key("Return")
        wait_for("the copy to go on", lambda: (lambda p: p and p.differing(prompt) > 0)(main_window.capture()), 30)
        copied = main_window.changes(copying, PICTURE_FRAME, "the end of the copy", timeout=300)
        self.shot(copied, "k10-copied")

        self.step("Enter: the welcome program, closed with Enter")
        key("Return")
        welcome = Window(WELCOME_TITLE, timeout=120)
        wait_for("the welcome message", lambda: (lambda p: p if p and p.colours() > 2 else None)(welcome.capture()), 30)
        focus(welcome)
        key("Return")

        self.step("the installed page: Enter is Exit")
        main_window = Window(self.texts[300], WINDOW_W)
        self.shot(main_window.changes(copied, PICTURE_FRAME, "the installed page"), "k13-installed")
        focus(main_window)  # the focus went with the welcome program's window
        key("Return")
        self.finish()

    def uninstall(self):
        _, main_window = self.start_uninstaller()
        self.shot(main_window.drawn() and main_window.settled(), "k14-uninstaller")
        focus(main_window)
        self.step("Enter on Uninstall, Space on the confirmation, Enter")
        self.press(main_window, ["Return"], "k15-confirm-empty")
        self.press(main_window, ["space"], "k15-confirm")
        self.press(main_window, ["Return"], "k16-keep-both")
        self.step("Space: the settings go, Enter: the removal")
        self.press(main_window, ["space"], "k16-keep-saves")
        self.press(main_window, ["Return"], "k18-removed")
        self.step("Alt+F4")
        key("alt+F4")
        self.finish()

    def unattended(self):
        """demo_run.py runs the unattended installations; nothing here is pressed."""


if __name__ == "__main__":
    sys.exit(main(KeyboardScenario, __doc__.split("\n\n")[0]))
