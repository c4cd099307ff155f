// The installer's window and the wizard's frame: what stays on screen while the pages change.
#include "app/inst_gui.h"

#include <initializer_list>
#include <iterator>

#include "app/app.h"
#include "bigfile/bigfile.h"
#include "guib/widgets/guib_button.h"
#include "guib/widgets/guib_label.h"
#include "guib/widgets/guib_master.h"
#include "guib/widgets/guib_panel.h"
#include "platform/w_string.h"
#include "platform/w_system.h"
#include "textdb/ml_text.h"

namespace {

// Which step buttons a mode and language have, and when they can be pressed.
struct StepRule {
  unsigned captionSlot;
  bool (*created)(int mode, int language);
  bool (*enabled)(bool installed, int phase);
  bool (*highlighted)(int phase);
};
constexpr StepRule kStepRules[INST_STEP_BUTTONS] = {
    {1, [](int, int) { return true; },
     [](bool installed, int phase) { return installed && phase != INST_PHASE_UNINSTALLING; },
     [](int) { return false; }},
    {2, [](int mode, int) { return mode == APP_MODE_INSTALLER; },
     [](bool installed, int phase) { return !installed && phase != INST_PHASE_INSTALLING; },
     [](int phase) { return phase == INST_PHASE_INSTALLING; }},
    {3, [](int mode, int) { return mode == APP_MODE_UNINSTALLER; },
     [](bool installed, int phase) { return installed && phase != INST_PHASE_UNINSTALLING; },
     [](int phase) { return phase == INST_PHASE_UNINSTALLING; }},
    {4, [](int, int) { return true; }, [](bool, int) { return true; }, [](int) { return false; }},
    {9, [](int, int language) { return language == 5; },
     [](bool installed, int phase) {
       return installed && phase != INST_PHASE_INSTALLING && phase != INST_PHASE_UNINSTALLING;
     },
     [](int) { return false; }},
    {5, [](int, int) { return true; }, [](bool, int) { return true; }, [](int) { return false; }},
};

const char* Text(unsigned slot) {
  const char* text = ML_GetString(slot);
  return text ? text : "";
}

const W_WChar* TextW(unsigned slot) {
  const W_WChar* text = ML_GetStringW(slot);
  return text ? text : u"";
}

// "Languages\<id>.<extension>" of the chosen language.
void LanguageFile(char (&out)[W_MAX_PATH], const char* extension) {
  if (W_Format(out, sizeof out, "%s\\%s.%s", "Languages", g_App.languageId ? g_App.languageId : "", extension) < 0)
    out[0] = 0;
}

GUIB_WindowParams FrameParams(c_GUIB_Window* parent, int32_t x, int32_t y, int32_t width, int32_t height) {
  GUIB_WindowParams params = GUIB_MakeParams(parent, g_App.environment, x, y, width, height);
  params.handler = INST_OnEvent;
  return params;
}

// The panel's picture record with a picture loaded from the file the slot names.
void SetPanelPicture(c_GUIB_Panel* panel, GUIB_Colour colour, unsigned slot, uint32_t mode) {
  auto* picture = new c_GUIB_Bitmap(Text(slot));
  const GUIB_PanelPicture record{colour, picture, mode, 0, 0};
  panel->SetPicture(&record);
  picture->Release();
}

c_GUIB_Button* StepColumnButton(int32_t y, const char* text) {
  GUIB_WindowParams params = FrameParams(g_App.frame.stepColumn, INST_MARGIN + 1, y, g_App.buttonWidth, g_App.lineHeight);
  auto* button = new c_GUIB_Button(&params);
  button->SetText(text);
  // The next page puts another action under the pointer (Next, then Cancel or I agree).
  button->SetOptions(GUIB_BO_DEFAULT | GUIB_BO_SINGLE_CLICKS);
  return button;
}

}  // namespace

int32_t INST_WindowScale() {
  if (g_App.options.scale > 0) return g_App.options.scale;
  return c_GUIB_MasterWindow::ScreenScale(INST_WINDOW_WIDTH, INST_WINDOW_HEIGHT);
}

bool INST_InitGUI() {
  GUIB_WindowParams params =
      GUIB_MakeParams(nullptr, g_App.environment, 0, 0, INST_WINDOW_WIDTH, INST_WINDOW_HEIGHT);
  g_App.mainWindow = new c_GUIB_MasterWindow(&params);
  const GUIB_OutputParams output{GUIB_WS_POPUPWINDOW, 0, APP_WINDOW_CLASS, Text(300), nullptr,
                                 W_LoadIcon(g_App.instance, APP_ICON_RESOURCE)};
  if (g_App.options.ui != APP_UI_VERY_SILENT) g_App.mainWindow->SetOutputScale(INST_WindowScale());
  // A very silent run drives the same widgets without a window.
  if (g_App.options.ui != APP_UI_VERY_SILENT && g_App.mainWindow->SetOutput(GUIB_OUTPUT_WINDOW, &output) != W_OK) {
    W_Report(W_TAG_INST, 0, "!INST_InitGUI: can't set output to a MasterWindow");
    return false;
  }
  // Active at once, so that the keyboard reaches it without a click first.
  g_App.mainWindow->ShowOutput(1);
  INST_LoadGuiResources();
  g_App.running = true;
  return true;
}

void INST_LoadGuiResources() {
  c_GUIB_Environment* env = g_App.environment;
  // A run that shows nothing draws no icon. A picture that does not load leaves the bitmap as it
  // was: its key gets the previous one.
  if (g_App.options.ui != APP_UI_VERY_SILENT) {
    auto* icon = new c_GUIB_Bitmap(INST_ICON_PICTURES[0].file);
    env->SetImage(INST_ICON_PICTURES[0].key, icon);
    for (size_t i = 1; i < std::size(INST_ICON_PICTURES); ++i) {
      icon->LoadImage(INST_ICON_PICTURES[i].file);
      env->SetImage(INST_ICON_PICTURES[i].key, icon);
    }
    icon->Release();
  }

  char file[W_MAX_PATH];
  LanguageFile(file, "fnt");
  auto* font = new c_GUIB_Font(file);
  env->SetProperty(GUIB_EP_FONT_DEFAULT, reinterpret_cast<uintptr_t>(font));
  font->Release();

  LanguageFile(file, "mfnt");
  if (g_App.menuFont) g_App.menuFont->Release();
  g_App.menuFont = new c_GUIB_Font(BF_FileExists(file) ? file : "tahoma15.fnt");

  env->SetProperty(GUIB_EP_LOOK, GUIB_LOOK_FRAME);
  // Without a window the timer paces nothing a person sees: every frame ticks, so that the copy's
  // end is taken up the moment the main loop wakes for it.
  if (g_App.options.ui == APP_UI_VERY_SILENT) env->SetProperty(GUIB_EP_TICK, 0);
}

void INST_BuildFrame() {
  // Nothing of the frame would be seen in a run without a window.
  if (g_App.options.ui == APP_UI_VERY_SILENT) return;
  INST_Frame& frame = g_App.frame;
  uintptr_t element = 16;
  g_App.environment->GetProperty(GUIB_EP_ELEMENT_SIZE, &element);
  const int32_t S = int32_t(element), L = g_App.lineHeight;
  int32_t width = 0, height = 0;
  g_App.mainWindow->GetSize(&width, &height);

  GUIB_WindowParams params = FrameParams(g_App.mainWindow, 0, 0, width, height);
  frame.background = new c_GUIB_Panel(&params);
  GUIB_PanelPicture record{};
  frame.background->GetPicture(&record);
  SetPanelPicture(frame.background, record.colour, 200, GUIB_PM_STRETCH);

  // The step column holds Next and Previous at the right; the picture frame lies left of it.
  const int32_t columnWidth = g_App.buttonWidth + 2 * INST_MARGIN;
  const int32_t columnX = INST_WINDOW_WIDTH - columnWidth - 12, columnHeight = INST_WINDOW_HEIGHT - 24;
  params = FrameParams(g_App.mainWindow, columnX, 12, columnWidth, columnHeight);
  frame.stepColumn = new c_GUIB_Panel(&params);
  // Tab visits the page's controls, then Previous and Next, then the step buttons.
  frame.stepColumn->SetTabGroup(1);
  const int32_t pageX = columnX - 291;
  params = FrameParams(g_App.mainWindow, pageX, 12, 292, 86);
  frame.pictureFrame = new c_GUIB_Panel(&params);
  SetPanelPicture(frame.pictureFrame, 0xFF000000, 200, GUIB_PM_TOP_LEFT);

  frame.normalPage = GUIB_Rect{pageX, 97, pageX + 292, 97 + 176 - S};
  frame.tallPage = GUIB_Rect{pageX, 12, pageX + 292, 12 + 261 - S};

  params = FrameParams(g_App.mainWindow, pageX, 272 - S, 292, S);
  frame.caption = new c_GUIB_Label(&params);
  frame.caption->SetTextFormat(0x30);
  frame.caption->SetTextColour(GUIB_COL_NORMAL, 0xFFE7E3CE);

  const int32_t nextY = columnHeight - L - INST_MARGIN - 1;
  frame.next = StepColumnButton(nextY, "Next");
  frame.previous = StepColumnButton(nextY - L - INST_MARGIN - 1, "Previous");

  INST_CreateStepButtons();
}

void INST_CreateStepButtons() {
  int32_t F = 0, ascent = 0;
  if (g_App.menuFont) g_App.menuFont->GetMetrics(&F, &ascent);
  const int32_t G = F + F / 6;
  int32_t offset = 0;
  for (int i = 0; i < INST_STEP_BUTTONS; ++i) {
    const StepRule& rule = kStepRules[i];
    g_App.frame.stepButtons[i] = nullptr;
    if (!rule.created(g_App.installerMode, g_App.languageNumber)) continue;
    const W_WChar* text = TextW(rule.captionSlot);
    GUIB_Rect extent{0, 0, 0, 0};
    if (g_App.menuFont) g_App.menuFont->GetTextRectW(text, &extent, GUIB_TA_LEFT | GUIB_TA_TOP);
    const int32_t y = i == INST_STEP_EXIT ? INST_WINDOW_HEIGHT - 2 * F : offset + 4 * F;
    GUIB_WindowParams params = FrameParams(g_App.frame.background, 35, y, extent.right, F);
    auto* button = new c_GUIB_Button(&params);
    button->SetText(text);
    button->SetOptions(GUIB_BO_DEFAULT | GUIB_BO_SINGLE_CLICKS);
    button->SetLook(0);
    for (int index : {GUIB_COL_NORMAL, GUIB_COL_HOVER, GUIB_COL_DISABLED, GUIB_COL_PRESSED})
      button->SetBgColour(uint32_t(index), 0);
    button->SetTextColour(GUIB_COL_NORMAL, INST_STEP_NORMAL);
    button->SetTextColour(GUIB_COL_HOVER, INST_STEP_HOVER);
    button->SetTextColour(GUIB_COL_DISABLED, INST_STEP_DISABLED);
    button->SetTextColour(GUIB_COL_PRESSED, INST_STEP_PRESSED);
    for (int index : {GUIB_COL_NORMAL, GUIB_COL_HOVER, GUIB_COL_DISABLED})
      button->SetFont(g_App.menuFont, uint32_t(index));
    button->SetTabGroup(2);
    button->SetFocusOutset(2);  // the caption fills the button: the frame goes around it
    g_App.frame.stepButtons[i] = button;
    offset += G;
  }
}

void INST_UpdateStepButtons(int phase) {
  for (int i = 0; i < INST_STEP_BUTTONS; ++i) {
    c_GUIB_Button* button = g_App.frame.stepButtons[i];
    if (!button) continue;
    button->Enable(kStepRules[i].enabled(g_App.installed, phase) ? 1 : 0);
    // A highlighted button is disabled but drawn in the bright colour.
    const bool highlighted = kStepRules[i].highlighted(phase);
    button->SetTextColour(GUIB_COL_DISABLED, highlighted ? INST_STEP_HOVER : INST_STEP_DISABLED);
  }
}

void INST_SetPicture(unsigned slot) {
  if (!g_App.frame.pictureFrame) return;
  g_App.frame.pictureSlot = slot;
  SetPanelPicture(g_App.frame.pictureFrame, 0, slot, GUIB_PM_CENTRE);
}
