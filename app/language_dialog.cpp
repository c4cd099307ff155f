// The language dialog: a small window of its own with a list of the candidate languages and the
// buttons "Ok" and "Quit", shown before the installer's window exists.
#include "app/app.h"
#include "app/inst_gui.h"
#include "app/inst_language.h"
#include "guib/widgets/guib_button.h"
#include "guib/widgets/guib_label.h"
#include "guib/widgets/guib_listbox.h"
#include "guib/widgets/guib_master.h"
#include "guib/widgets/guib_panel.h"
#include "platform/w_system.h"

namespace {

// Shared by every widget of the dialog: a click on a button, or a double click on the selected
// item, sets the flag the widget carries.
int DialogHandler(c_GUIB_Window*, void* data, int code, uintptr_t, uintptr_t) {
  if (code != GUIB_BN_CLICKED && code != GUIB_LB_ACTIVATED) return 0;
  if (data) *static_cast<int*>(data) = 1;
  return 1;
}

// The keys no control of the dialog took: Enter confirms the selected language, Escape quits.
int DialogKeys(c_GUIB_Window*, void* data, int code, uintptr_t param1, uintptr_t) {
  if (code != GUIB_MSG_KEYDOWN || (param1 & (GUIB_KEY_CTRL | GUIB_KEY_ALT))) return 0;
  auto* dialog = static_cast<INST_LanguageDialog*>(data);
  switch (GUIB_PlainKey(uint32_t(param1))) {
    case GUIB_VK_RETURN: dialog->confirmed = 1; return 1;
    case GUIB_VK_ESCAPE: dialog->quit = 1; return 1;
    default: return 0;
  }
}

int32_t ElementSize() {
  uintptr_t size = 16;
  g_App.environment->GetProperty(GUIB_EP_ELEMENT_SIZE, &size);
  return int32_t(size);
}

GUIB_WindowParams Params(c_GUIB_Window* parent, int32_t x, int32_t y, int32_t width, int32_t height, int* flag) {
  GUIB_WindowParams params = GUIB_MakeParams(parent, g_App.environment, x, y, width, height);
  params.handler = DialogHandler;
  params.handlerData = flag;
  return params;
}

}  // namespace

void INST_LanguageDialogSize(int count, int32_t* width, int32_t* height) {
  *width = 2 * (g_App.buttonWidth + 2 * g_App.lineHeight);
  *height = (count + 5) * ElementSize();
}

void INST_BuildLanguageDialog(INST_LanguageDialog* dialog, int count, const int* rows) {
  const int32_t S = ElementSize(), L = g_App.lineHeight, B = g_App.buttonWidth;
  int32_t W = 0, H = 0;
  INST_LanguageDialogSize(count, &W, &H);
  c_GUIB_Window* root = dialog->window;

  GUIB_WindowParams params = Params(root, 0, 0, W, H, nullptr);
  auto* panel = new c_GUIB_Panel(&params);
  GUIB_Colour surface = 0;
  panel->GetBgColour(GUIB_COL_SURFACE, &surface);
  panel->SetBgColour(GUIB_COL_SURFACE, surface | 0xFF000000);

  params = Params(panel, L, S, W - 2 * L, S, nullptr);
  auto* label = new c_GUIB_Label(&params);
  label->SetLook(0);
  label->SetBgColour(GUIB_COL_SURFACE, 0);
  uintptr_t textColour = 0;
  g_App.environment->GetProperty(GUIB_EP_TEXT_PRESSED, &textColour);
  label->SetTextColour(GUIB_COL_NORMAL, GUIB_Colour(textColour));
  label->SetText("Select language");

  params = Params(panel, L, 2 * S, W - 2 * L, count * (S - 1) + 1, &dialog->confirmed);
  dialog->list = new c_GUIB_ListBox(&params);
  for (int i = 0; i < count; ++i) {
    const int32_t item = dialog->list->AddItem(INST_Languages[rows[i]].name);
    dialog->list->SetItemData(uint32_t(item), rows[i]);
  }
  dialog->list->Select(0, 1);
  dialog->list->TakeFocus();

  params = Params(panel, L, H - L - S, B, L, &dialog->confirmed);
  (new c_GUIB_Button(&params))->SetText("Ok");
  params = Params(panel, W - L - B, H - L - S, B, L, &dialog->quit);
  (new c_GUIB_Button(&params))->SetText("Quit");
  root->AddHandler(DialogKeys, dialog);
  if (auto* host = dynamic_cast<c_GUIB_MasterWindow*>(root)) host->SetFocusFrameOption(true);
}

int INST_RunLanguageDialog(INST_LanguageDialog* dialog) {
  // The dialog waits for input as the main loop does rather than running frames back to back.
  while (dialog->window->Update() && !dialog->confirmed && !dialog->quit) W_WaitForInput(10);

  // A Ctrl-click can clear the selection; the first candidate then stands.
  const uint32_t selection = dialog->list->GetSelection();
  const int32_t row = dialog->list->GetItemData(selection == GUIB_LB_NONE ? 0 : selection);
  if (row >= 0 && row < INST_LANGUAGE_COUNT) INST_SetLanguage(row);
  return dialog->confirmed;
}

int GetLanguageDialog(int count, const int* rows) {
  INST_LanguageDialog dialog;
  int32_t width = 0, height = 0;
  INST_LanguageDialogSize(count, &width, &height);
  GUIB_WindowParams params = GUIB_MakeParams(nullptr, g_App.environment, 0, 0, width, height);
  dialog.window = new c_GUIB_MasterWindow(&params);
  const char* title = g_App.installerMode == APP_MODE_INSTALLER ? "Halvo-Installer" : "Halvo-Uninstaller";
  const GUIB_OutputParams output{GUIB_WS_POPUPWINDOW, 0, APP_WINDOW_CLASS, title, nullptr,
                                 W_LoadIcon(g_App.instance, APP_ICON_RESOURCE)};
  dialog.window->SetOutputScale(INST_WindowScale());
  if (dialog.window->SetOutput(GUIB_OUTPUT_WINDOW, &output) != W_OK) {
    W_Report(W_TAG_INST, 0, "!GetLanguageDialog: can't set output to a MasterWindow");
    dialog.window->Release();
    return 0;
  }
  // Active, so that its keys work without a click first.
  dialog.window->ShowOutput(1);
  INST_BuildLanguageDialog(&dialog, count, rows);
  const int confirmed = INST_RunLanguageDialog(&dialog);
  dialog.window->Release();
  return confirmed;
}
