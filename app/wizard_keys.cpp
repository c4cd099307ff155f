// The wizard by keyboard, on top of its buttons: the default button that Enter presses, Escape
// as the Exit button, and the focus that a page shown puts on its first control (or, without
// one, on the default button). Tab, Space and the keys of the controls are the widgets' own.
#include "app/app.h"
#include "app/inst_gui.h"
#include "app/inst_wizard.h"
#include "guib/widgets/guib_button.h"
#include "guib/widgets/guib_focus.h"
#include "guib/widgets/guib_master.h"

namespace {

// A page was shown since the focus was last placed.
bool g_FocusPending = false;

c_GUIB_Button* iUsable(c_GUIB_Button* button) { return GUIB_TakesKeyFocus(button) ? button : nullptr; }

// Next where it is shown; on the start page the step button that starts the work of the mode;
// elsewhere (the end pages) Exit.
c_GUIB_Button* iDefaultButton() {
  const INST_Frame& frame = g_App.frame;
  if (c_GUIB_Button* next = iUsable(frame.next)) return next;
  c_GUIB_Button* start = nullptr;
  if (g_Wizard.currentPage == INST_PAGE_START && g_App.installerMode == APP_MODE_INSTALLER)
    start = iUsable(frame.stepButtons[INST_STEP_INSTALL]);
  if (g_Wizard.currentPage == INST_PAGE_UNINSTALL_START) start = iUsable(frame.stepButtons[INST_STEP_UNINSTALL]);
  return start ? start : iUsable(frame.stepButtons[INST_STEP_EXIT]);
}

// The page's first control that is not a button: a page whose only control is a link (the
// network page) keeps Enter for Next rather than for the web page.
c_GUIB_Window* iFirstControl(c_GUIB_Window* page) {
  for (c_GUIB_Window* stop : GUIB_TabStops(page))
    if (!dynamic_cast<c_GUIB_Button*>(stop)) return stop;
  return nullptr;
}

// Escape is the Exit button pressed by key: with a copy under way it asks first as that button
// does, and once stopped, what the copy made is removed when the main loop ends (INST_EndWizard).
void iExitByKey() {
  if (c_GUIB_Button* exit = g_App.frame.stepButtons[INST_STEP_EXIT]) exit->Click();
  else g_App.running = false;
}

// The keys of the main window that no control took.
int iWindowKey(c_GUIB_Window*, void*, int code, uintptr_t param1, uintptr_t) {
  if (code != GUIB_MSG_KEYDOWN || g_Wizard.ended || (param1 & (GUIB_KEY_CTRL | GUIB_KEY_ALT))) return 0;
  switch (GUIB_PlainKey(uint32_t(param1))) {
    case GUIB_VK_RETURN:
      if (c_GUIB_Button* button = iDefaultButton()) button->Click();
      return 1;
    case GUIB_VK_ESCAPE:
      iExitByKey();
      return 1;
    default:
      return 0;
  }
}

}  // namespace

void INST_BindWizardKeys() {
  if (!g_App.mainWindow) return;
  g_App.mainWindow->SetFocusFrameOption(true);
  g_App.mainWindow->RemoveHandler(iWindowKey);
  g_App.mainWindow->AddHandler(iWindowKey, nullptr);
  g_FocusPending = false;
}

void INST_PageShown() { g_FocusPending = true; }

void INST_FocusShownPage() {
  if (!g_FocusPending || g_Wizard.ended || !g_App.mainWindow) return;
  g_FocusPending = false;
  // A box the page opened (the disk prompt) keeps the focus; it gives it back when answered.
  for (const c_GUIB_Window* w = g_App.mainWindow->GetFocused(); w; w = w->GetParent())
    if (w->GetFlags() & GUIB_WF_MODAL) return;
  const int k = g_Wizard.currentPage;
  c_GUIB_Window* target = nullptr;
  if (c_GUIB_Window* page = k >= 0 && k < INST_PAGE_COUNT ? g_Wizard.pages[k] : nullptr)
    target = iFirstControl(page);
  if (!target) target = iDefaultButton();
  if (target) target->FocusByKey();
}

c_GUIB_Button* INST_DefaultButton() { return iDefaultButton(); }
