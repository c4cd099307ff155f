#!/usr/bin/env python3
"""The setup program's windows at whole scales, on one build, driven only by real input.

    scale_run.py --program PATH --kvtool KVTOOL --demo DIST_DIR --out SHOTS_DIR [--wine] [--keep] [--make-demo]

The demo distribution is started three times, with /SCALE=1, /SCALE=2 and /SCALE=3, on an Xvfb of
its own that is large enough for three times the window. Each start clicks English and Ok in the
language dialog and Install on the start page at the places the scale puts them (the middle of
the square a surface pixel became), then Exit. Every picture at 2 and 3 (the dialog, the start
page, the install page) must be the picture at 1 with each pixel made a square of 2 x 2 or 3 x 3,
exactly. The pictures go to SHOTS_DIR (s<scale>-<what>.png), so that compare_pages.py can compare
the two builds' pictures as well. A failure keeps failure.png and the scratch folder.
"""

import sys

from demo_run import PAGE_AREA, WINDOW_W, Display, Failure, Picture, Scenario, Window, main

SCALES = (1, 2, 3)
# Three times the window (1920 x 852) and its frame fit.
SCREEN = "2048x1200"


def replicated(picture, scale):
    """The picture with each pixel made a square of scale x scale."""
    rows = []
    for y in range(picture.height):
        row = picture.rgb[y * picture.width * 3:(y + 1) * picture.width * 3]
        wide = b"".join(row[i:i + 3] * scale for i in range(0, len(row), 3))
        rows.extend([wide] * scale)
    return Picture(picture.width * scale, picture.height * scale, b"".join(rows))


class ScaleScenario(Scenario):
    def open_display(self):
        return Display(size=SCREEN)

    def play(self):
        self.prepare_run()
        self.menu_line = self.texts.height("Languages\\ENG.mfnt", "X")
        pictures = {scale: self.pictures_at(scale) for scale in SCALES}
        for scale in SCALES[1:]:
            for name, plain in pictures[1].items():
                self.step(f"{name} at {scale} against {name} at 1, each pixel a square")
                shown, wanted = pictures[scale][name], replicated(plain, scale)
                if (shown.width, shown.height) != (wanted.width, wanted.height):
                    raise Failure(f"{name} at {scale} is {shown.width} x {shown.height}, "
                                  f"not {wanted.width} x {wanted.height}")
                differ = shown.differing(wanted)
                if differ:
                    raise Failure(f"{name} at {scale}: {differ} pixels differ from the picture at 1 scaled up")

    def pictures_at(self, scale):
        """The dialog, the start page and the install page at the scale, each saved; the program
        then ends by Exit."""
        self.step(f"/SCALE={scale}")
        self.process = self.machine.start(self.program, self.dist, [f"/SCALE={scale}"])
        pictures = {"language": self.choose_language(scale, f"s{scale}-language")}

        self.step(f"/SCALE={scale}: the start page, Install")
        main_window = Window(self.texts[300], WINDOW_W, scale=scale)
        pictures["p00-start"] = main_window.drawn() and main_window.settled()
        main_window.click(*self.step_button(self.menu_line, 1))
        main_window.rest()
        pictures["p01-install"] = main_window.changes(pictures["p00-start"], PAGE_AREA, "the install page")
        for name in ("p00-start", "p01-install"):
            self.shot(pictures[name], f"s{scale}-{name}")

        self.step(f"/SCALE={scale}: Exit")
        main_window.click(*self.step_button(self.menu_line, 5))
        self.finish()
        return pictures


if __name__ == "__main__":
    sys.exit(main(ScaleScenario, __doc__.split("\n\n")[0]))
