// The installer's GUI set-up in a host without output: icon pictures and fonts from the data
// archive, the wizard's frame, the step buttons by mode, language and phase, the page picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/inst_gui.h"
#include "guib/widgets/guib_button.h"
#include "guib/widgets/guib_label.h"
#include "guib/widgets/guib_master.h"
#include "guib/widgets/guib_panel.h"
#include "tests/app/shell_fixture.h"
#include "textdb/ml_text.h"

namespace {

using shelltest::Files;
using shelltest::Font;
using shelltest::Tga;

// A window's x, y, width and height in one vector, so that a single comparison checks all four and
// prints them on failure. The position counts from the parent's corner: the next button is at 7,
// 235 inside a step column that itself stands at 541, 12.
std::vector<int32_t> Place(const c_GUIB_Window* w) {
  int32_t x = 0, y = 0, width = 0, height = 0;
  w->GetPosition(&x, &y);
  w->GetSize(&width, &height);
  return {x, y, width, height};
}

class InstallerGui : public shelltest::ShellTest {
 protected:
  // The language decides which font files are looked for, here those named "Languages\GER".
  void SetUp() override {
    ShellTest::SetUp();
    g_App.languageId = "GER";
  }
  // The main window without output, as INST_InitGUI makes it.
  void MakeMainWindow() {
    // No parent, since this is the root of the frame. The tests call it after
    // INST_LoadGuiResources and before INST_BuildFrame, which hangs its windows below it.
    GUIB_WindowParams params = GUIB_MakeParams(nullptr, g_App.environment, 0, 0, 640, 284);
    g_App.mainWindow = new c_GUIB_MasterWindow(&params);
  }
  // Gives -1 when the property cannot be read and 0 when the font has no glyphs, so an empty
  // default font can be told from one that is not there.
  int32_t LineHeight(uint32_t property) {
    uintptr_t value = 0;
    if (g_App.environment->GetProperty(property, &value) != W_OK) return -1;
    auto* font = reinterpret_cast<c_GUIB_Font*>(value);
    int32_t line = 0, ascent = 0;
    font->GetMetrics(&line, &ascent);
    // Read before the Release, after which the font may be gone.
    const int32_t glyphs = int32_t(font->GetGlyphCount());
    font->Release();
    return glyphs ? line : 0;
  }
  // 0 means there is no picture under the key. It cannot be mistaken for a colour of these tests,
  // whose pictures are all opaque, and one pixel is enough because Tga paints a single colour.
  uint32_t ImageColour(int32_t key) {
    c_GUIB_Bitmap* image = nullptr;
    if (g_App.environment->GetImage(key, &image) != W_OK) return 0;
    const uint32_t colour = image->ReadPixel(0, 0);
    image->Release();
    return colour;
  }
};

// The previous picture is the one before in loading order, not by number: key 23 shows the green
// of key 4, although the red keys 9 and 10 lie between them. Key 25 has a picture of its own and
// ends the run of green.
TEST_F(InstallerGui, AMissingIconPictureTakesThePreviousOne) {
  Mount({{"Icons\\Icon_combo.tga", Tga(2, 2, 0xFFFF0000)},
         {"Icons\\Icon_scroll_up.tga", Tga(2, 2, 0xFF0000FF)},
         {"Icons\\Icon_scroll_dn_mo.tga", Tga(2, 2, 0xFF00FF00)},
         {"Icons\\ft_dir_o.tga", Tga(3, 1, 0xFF123456)}});
  INST_LoadGuiResources();
  const struct {
    int32_t key;
    uint32_t colour;
  } expected[] = {{9, 0xFFFF0000}, {10, 0xFFFF0000}, {1, 0xFF0000FF}, {2, 0xFF0000FF}, {3, 0xFF0000FF},
                  {4, 0xFF00FF00}, {23, 0xFF00FF00}, {26, 0xFF00FF00}, {24, 0xFF00FF00}, {25, 0xFF123456}};
  for (const auto& e : expected) EXPECT_EQ(ImageColour(e.key), e.colour) << "key " << e.key;
  uintptr_t look = 0;
  g_App.environment->GetProperty(GUIB_EP_LOOK, &look);
  EXPECT_EQ(look, 0x80000000u);
}

TEST_F(InstallerGui, FontsComeFromTheLanguageWithFallbacks) {
  const struct {
    const char* name;
    Files files;
    int32_t defaultLine;  // 0: the default font is empty
    int32_t menuLine;
  } cases[] = {
      {"both fonts of the language", {{"Languages\\GER.fnt", Font(12)}, {"Languages\\GER.mfnt", Font(20)}, {"tahoma15.fnt", Font(24)}}, 12, 20},
      {"no menu font: tahoma15.fnt", {{"Languages\\GER.fnt", Font(12)}, {"tahoma15.fnt", Font(24)}}, 12, 24},
      {"no font: an empty default font", {{"Languages\\ENG.fnt", Font(12)}, {"tahoma15.fnt", Font(24)}}, 0, 24},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row needs a new environment and archive inside one test. The framework's own SetUp
    // precedes the first row and its TearDown follows the last, so the calls stay paired.
    TearDown();
    SetUp();
    Mount(c.files);
    INST_LoadGuiResources();
    // In the last row only the font of ENG is there while the language is GER: another language's
    // font is not borrowed, and the default font stays empty.
    EXPECT_EQ(LineHeight(GUIB_EP_FONT_DEFAULT), c.defaultLine);
    ASSERT_NE(g_App.menuFont, nullptr);
    int32_t line = 0, ascent = 0;
    g_App.menuFont->GetMetrics(&line, &ascent);
    EXPECT_EQ(line, c.menuLine);
  }
}

// Neighbouring parts overlap by one pixel, so their frames share an edge: the picture frame ends
// at 12 + 86 = 98 and the normal page starts at 97, the page ends at 257 and the caption starts at
// 256. A change to one number usually needs its neighbour changed too.
TEST_F(InstallerGui, TheFrameStandsWhereItsLayoutSays) {
  Mount({{"tahoma15.fnt", Font(24)}, {"Pictures\\back.tga", Tga(4, 2, 0xFF405060)}});
  ML_SetString(200, "Pictures\\back.tga");
  INST_LoadGuiResources();
  MakeMainWindow();
  INST_BuildFrame();
  const INST_Frame& f = g_App.frame;
  EXPECT_EQ(Place(f.background), (std::vector<int32_t>{0, 0, 640, 284}));
  EXPECT_EQ(Place(f.stepColumn), (std::vector<int32_t>{541, 12, 87, 260}));
  EXPECT_EQ(Place(f.pictureFrame), (std::vector<int32_t>{250, 12, 292, 86}));
  EXPECT_EQ(Place(f.caption), (std::vector<int32_t>{250, 256, 292, 16}));
  EXPECT_EQ(Place(f.next), (std::vector<int32_t>{7, 235, 75, 18}));
  EXPECT_EQ(Place(f.previous), (std::vector<int32_t>{7, 210, 75, 18}));
  EXPECT_EQ(f.next->GetParent(), f.stepColumn);
  EXPECT_EQ(f.stepButtons[0]->GetParent(), f.background);
  // The two pages differ only at the top: the tall one starts at 12, where the picture frame does,
  // and so covers its place as well.
  const GUIB_Rect normal{250, 97, 542, 257}, tall{250, 12, 542, 257};
  EXPECT_EQ(std::vector<int32_t>({f.normalPage.left, f.normalPage.top, f.normalPage.right, f.normalPage.bottom}),
            std::vector<int32_t>({normal.left, normal.top, normal.right, normal.bottom}));
  EXPECT_EQ(std::vector<int32_t>({f.tallPage.left, f.tallPage.top, f.tallPage.right, f.tallPage.bottom}),
            std::vector<int32_t>({tall.left, tall.top, tall.right, tall.bottom}));

  // The background stretches the picture of slot 200; the picture frame shows it at its corner.
  GUIB_PanelPicture back{}, picture{};
  f.background->GetPicture(&back);
  f.pictureFrame->GetPicture(&picture);
  ASSERT_NE(back.picture, nullptr);
  EXPECT_EQ(back.mode, GUIB_PM_STRETCH);
  // The file is 4 wide, so 640 shows that the background holds a copy stretched to its size, while
  // the picture frame below keeps the 4.
  EXPECT_EQ(back.picture->GetWidth(), 640);
  ASSERT_NE(picture.picture, nullptr);
  EXPECT_EQ(picture.mode, GUIB_PM_TOP_LEFT);
  EXPECT_EQ(picture.colour, 0xFF000000u);
  EXPECT_EQ(picture.picture->GetWidth(), 4);
  GUIB_Colour text = 0;
  f.caption->GetTextColour(GUIB_COL_NORMAL, &text);
  EXPECT_EQ(text, 0xFFE7E3CEu);
  EXPECT_EQ(f.caption->GetTextFormat(), 0x30u);

  // A page picture is centred in the picture frame.
  Mount({{"Pictures\\page.tga", Tga(5, 3, 0xFF00FF00)}});
  ML_SetString(203, "Pictures\\page.tga");
  INST_SetPicture(203);
  f.pictureFrame->GetPicture(&picture);
  ASSERT_NE(picture.picture, nullptr);
  // Setting a page picture changes the mode and the colour too: top left on opaque black becomes
  // centred on colour 0.
  EXPECT_EQ(picture.mode, GUIB_PM_CENTRE);
  EXPECT_EQ(picture.colour, 0u);
  EXPECT_EQ(picture.picture->GetWidth(), 5);
}

TEST_F(InstallerGui, StepButtonsFollowModeLanguageAndPhase) {
  // Menu font line height 24: G = 28, so the buttons stand at y 96, 124, 152, ... and the exit
  // button at 284 - 48.
  const struct {
    const char* name;
    int mode;
    int language;
    bool installed;
    int phase;
    // Indices into stepButtons. Button 1 exists only in the installer and button 2 only in the
    // uninstaller, and both take the place at y 124; button 4 appears only with language 5.
    std::vector<int> created;
    std::vector<int> y;        // of the created buttons, in order
    std::vector<int> enabled;  // of the created buttons, in order
    // The button of the step under way: it is disabled, yet drawn in the hover colour.
    int highlighted;           // index, or -1
  } cases[] = {
      {"installer on a clean machine", APP_MODE_INSTALLER, 1, false, 1, {0, 1, 3, 5}, {96, 124, 152, 236}, {0, 1, 1, 1}, -1},
      {"installation chosen", APP_MODE_INSTALLER, 1, false, 2, {0, 1, 3, 5}, {96, 124, 152, 236}, {0, 0, 1, 1}, 1},
      {"installer of language 5", APP_MODE_INSTALLER, 5, false, 1, {0, 1, 3, 4, 5}, {96, 124, 152, 180, 236}, {0, 1, 1, 0, 1}, -1},
      {"installer after an installation", APP_MODE_INSTALLER, 5, true, 1, {0, 1, 3, 4, 5}, {96, 124, 152, 180, 236}, {1, 0, 1, 1, 1}, -1},
      {"uninstaller", APP_MODE_UNINSTALLER, 1, true, 1, {0, 2, 3, 5}, {96, 124, 152, 236}, {1, 1, 1, 1}, -1},
      {"uninstallation chosen", APP_MODE_UNINSTALLER, 5, true, 11, {0, 2, 3, 4, 5}, {96, 124, 152, 180, 236}, {0, 0, 1, 0, 1}, 2},
      {"uninstallation done", APP_MODE_UNINSTALLER, 1, false, 10, {0, 2, 3, 5}, {96, 124, 152, 236}, {0, 0, 1, 1}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Mount({{"tahoma15.fnt", Font(24)}});
    // All the texts have the same form with one digit, so every button has the same width,
    // whichever slot it takes its text from.
    for (unsigned slot : {1u, 2u, 3u, 4u, 5u, 9u}) ML_SetString(slot, ("step " + std::to_string(slot)).c_str());
    INST_LoadGuiResources();
    MakeMainWindow();
    // Mode and language must be set before INST_BuildFrame, since they decide which buttons are
    // made; the phase only changes the state of those that exist.
    g_App.installerMode = c.mode;
    g_App.languageNumber = c.language;
    g_App.installed = c.installed;
    INST_BuildFrame();
    INST_UpdateStepButtons(c.phase);

    std::vector<int> created, y, enabled;
    for (int i = 0; i < INST_STEP_BUTTONS; ++i) {
      c_GUIB_Button* b = g_App.frame.stepButtons[i];
      // A null entry is a button this mode and language do not have.
      if (!b) continue;
      created.push_back(i);
      y.push_back(Place(b)[1]);
      enabled.push_back((b->GetFlags() & GUIB_WF_DISABLED) ? 0 : 1);
      EXPECT_EQ(Place(b)[0], 35);
      EXPECT_EQ(Place(b)[3], 24);
      // "step N": five glyphs of 12 and a space of 8.
      EXPECT_EQ(Place(b)[2], 5 * 12 + 8);
      GUIB_Colour disabled = 0;
      b->GetTextColour(GUIB_COL_DISABLED, &disabled);
      // The highlight is looked for in the colour of the disabled state, because the chosen button
      // can no longer be pressed: with the installation chosen, button 1 has INST_STEP_HOVER there
      // and the others INST_STEP_DISABLED.
      EXPECT_EQ(disabled, i == c.highlighted ? INST_STEP_HOVER : INST_STEP_DISABLED) << "button " << i;
    }
    EXPECT_EQ(created, c.created);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(enabled, c.enabled);
  }
}

TEST_F(InstallerGui, TheExitButtonEndsTheMainLoop) {
  Mount({{"tahoma15.fnt", Font(24)}});
  ML_SetString(5, "Exit");
  INST_LoadGuiResources();
  MakeMainWindow();
  INST_BuildFrame();
  INST_UpdateStepButtons(INST_PHASE_START);
  // Set by hand, as no main loop runs here; only then does a false at the end show that the click
  // cleared it.
  g_App.running = true;
  // The exit button: x 35, y 236, 4 glyphs of 12 wide.
  g_App.mainWindow->MouseEvent(GUIB_ME_MOVE, 40, 240, 0);
  // Pressing alone must not end the loop; the release over the button does. The point 40, 240 lies
  // inside it, as it spans x 35 to 83 and y 236 to 260.
  g_App.mainWindow->MouseEvent(GUIB_ME_LDOWN, 40, 240, 0);
  EXPECT_TRUE(g_App.running);
  g_App.mainWindow->MouseEvent(GUIB_ME_LUP, 40, 240, 0);
  EXPECT_FALSE(g_App.running);
}

}  // namespace
