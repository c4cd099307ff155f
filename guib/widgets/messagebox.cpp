// c_GUIB_MessageBox and GUIB_MessageBox: the dialog's parts, its buttons, the answers by click
// and key, and the size of the box for its texts.
#include "guib/widgets/guib_messagebox.h"

#include <algorithm>
#include <bit>

#include "guib/widgets/guib_button.h"
#include "guib/widgets/guib_captions.h"
#include "guib/widgets/guib_focus.h"
#include "guib/widgets/guib_master.h"
#include "guib/widgets/guib_label.h"
#include "guib/widgets/guib_panel.h"
#include "guib/widgets/guib_titlebar.h"
#include "guib/widgets/widget_draw.h"

namespace {

// Per button slot: its flag and its caption table entry.
constexpr struct {
  uint32_t flag;
  uint32_t caption;
} kButtons[GUIB_MB_BUTTONS] = {{GUIB_MB_OK, GUIB_CAPTION_OK},
                               {GUIB_MB_YES, GUIB_CAPTION_YES},
                               {GUIB_MB_NO, GUIB_CAPTION_NO},
                               {GUIB_MB_CANCEL, GUIB_CAPTION_CANCEL}};

constexpr uint32_t kAllButtons = GUIB_MB_OK | GUIB_MB_YES | GUIB_MB_NO | GUIB_MB_CANCEL;
constexpr uint32_t kEnter = 13, kSpace = 32, kEscape = 27;

// Unknown bits are dropped, and an empty choice becomes OK, so there is a button to answer with.
// GUIB_MessageBox counts buttons through this too, which keeps the width it works out in step with
// what SetButtons creates.
uint32_t iButtonSet(uint32_t flags) {
  flags &= kAllButtons;
  return flags ? flags : GUIB_MB_OK;
}

// OR-ing this in sets the alpha byte to 255 and leaves the colour: 0x80203040 becomes 0xFF203040.
constexpr GUIB_Colour kOpaque = 0xFF000000;

}  // namespace

// Lays out title bar, body and message from the size in params, so that size must be final. The
// buttons come later, from SetButtons.
c_GUIB_MessageBox::c_GUIB_MessageBox(const GUIB_WindowParams* params) : c_GUIB_Window(params) {
  iDropSurface();
  m_Flags |= GUIB_WF_FOCUSABLE;
  m_ButtonWidth = GUIB_iProperty(m_Environment, GUIB_EP_BUTTON_WIDTH);
  m_ButtonHeight = GUIB_iProperty(m_Environment, GUIB_EP_BUTTON_HEIGHT);
  // GUIB_MessageBox repeats this formula when it sizes the box; change both together.
  m_Margin = m_ButtonHeight - 2;
  const int32_t u = GUIB_iProperty(m_Environment, GUIB_EP_ELEMENT_SIZE);
  const int32_t w = m_Rect.right, h = m_Rect.bottom;

  GUIB_WindowParams part = GUIB_iChildParams(this, 0, 0, w, u, iButtonHandler, this);
  m_TitleBar = new c_GUIB_TitleBar(&part);
  m_TitleBar->SetTextColour(GUIB_COL_NORMAL, 0xFFFFFFFF);
  // The box stands in front of a page whose texts would run through its own: its title bar and
  // body are opaque, whatever alpha the environment's colours carry.
  GUIB_Colour title = 0;
  m_TitleBar->GetBgColour(GUIB_COL_SURFACE, &title);
  m_TitleBar->SetBgColour(GUIB_COL_SURFACE, title | kOpaque);

  // The body overlaps the title bar by one row: with u = 20 and h = 120 it starts at 19, is 101
  // high and ends at 120.
  part = GUIB_iChildParams(this, 0, u - 1, w, h - u + 1, iButtonHandler, this);
  m_Body = new c_GUIB_Panel(&part);
  m_Body->SetBgColour(GUIB_COL_SURFACE, m_BgColour[GUIB_COL_FIELD] | kOpaque);

  // In front of the body, over its area less the margins and the button row.
  part = GUIB_iChildParams(this, m_Margin, u - 1 + m_Margin, w - 2 * m_Margin,
                           h - u + 1 - 2 * m_Margin - m_ButtonHeight, iButtonHandler, this);
  m_Message = new c_GUIB_Label(&part);
  m_Message->SetLook(0);
  m_Message->SetBgColour(GUIB_COL_SURFACE, 0);
  m_Message->SetTextFormat(GUIB_TF_WRAP);
  // This must be read before TakeFocus, which would make the box itself the answer. An id is kept
  // rather than a pointer, because the window may be gone by the time the box is answered.
  if (c_GUIB_Window* before = iWindowFocus()) m_FocusBefore = before->GetId();
  TakeFocus();
}

// Null when the root is not a master window. GetRoot hands over a reference, which is dropped here
// once the focus has been read.
c_GUIB_Window* c_GUIB_MessageBox::iWindowFocus() {
  c_GUIB_Window* root = GetRoot();
  if (!root) return nullptr;
  auto* host = dynamic_cast<c_GUIB_MasterWindow*>(root);
  c_GUIB_Window* focused = host ? host->GetFocused() : nullptr;
  root->Release();
  return focused;
}

void c_GUIB_MessageBox::iGiveFocusBack() {
  c_GUIB_Window* before = m_FocusBefore ? m_Environment->FindById(m_FocusBefore) : nullptr;
  if (!before) return;
  // A window that has lost its parent since then is passed over.
  if (before->GetParent() && before != this) before->FocusByKey();
  before->Release();
}

void c_GUIB_MessageBox::FocusButton(int slot) {
  if (c_GUIB_Button* button = GetButton(slot)) button->FocusByKey();
}

c_GUIB_MessageBox::~c_GUIB_MessageBox() {
  // Destroyed unanswered (its owner went away): the handlers hear it once, then go with the box.
  if (!m_Answered) {
    // Set before the call, so that an answer given from inside a handler finds the box already
    // answered.
    m_Answered = true;
    CallHandlers(GUIB_MB_RESULT, GUIB_MB_NONE, 0);
  }
}

void c_GUIB_MessageBox::SetTitle(const W_WChar* text) { m_TitleBar->SetText(text); }

void c_GUIB_MessageBox::SetMessage(const W_WChar* text) {
  SetText(text);
  m_Message->SetText(text);
}

// Can be called again: the old buttons go first. The row follows the order of kButtons, whatever
// flags are combined, and a slot that is not chosen stays null.
void c_GUIB_MessageBox::SetButtons(uint32_t flags) {
  for (c_GUIB_Button*& button : m_Buttons)
    if (button) {
      button->ReleaseFromParent();
      button = nullptr;
    }
  // The cleaned set is stored, not the caller's flags; OnMessage relies on that when it answers
  // for a single button.
  m_ButtonFlags = iButtonSet(flags);
  m_ButtonCount = std::popcount(m_ButtonFlags);
  int32_t bodyW = 0, bodyH = 0;
  m_Body->GetSize(&bodyW, &bodyH);
  const int32_t n = m_ButtonCount, bw = m_ButtonWidth, bh = m_ButtonHeight, m = m_Margin;
  // Centres n buttons with n - 1 gaps. For a body 300 wide, buttons of 80 and a margin of 20, two
  // buttons give x = (300 - 20 - 160) / 2 = 60, then 160.
  int32_t x = (bodyW - m * (n - 1) - bw * n) / 2;
  const int32_t y = bodyH - m / 2 - bh;
  for (int slot = 0; slot < GUIB_MB_BUTTONS; ++slot) {
    if (!(m_ButtonFlags & kButtons[slot].flag)) continue;
    // The parent is the body, so x and y count from its corner, while the handler's data is the
    // box.
    const GUIB_WindowParams params = GUIB_iChildParams(m_Body, x, y, bw, bh, iButtonHandler, this);
    m_Buttons[slot] = new c_GUIB_Button(&params);
    m_Buttons[slot]->SetText(GUI_MultiLanguage::GetW(kButtons[slot].caption));
    x += m + bw;
  }
}

// Clicks and keys both end here. The flag is set first, so neither a second answer from a handler
// nor the destructor reports again.
void c_GUIB_MessageBox::iAnswer(uint32_t flag) {
  if (m_Answered) return;
  m_Answered = true;
  // Before the handlers: what they do next (another box, another page) places the focus anew.
  iGiveFocusBack();
  CallHandlers(GUIB_MB_RESULT, flag, 0);
  Close();
}

// The title bar, body and message carry this handler too; they match no slot and get 0.
int c_GUIB_MessageBox::iButtonHandler(c_GUIB_Window* sender, void* data, int code, uintptr_t, uintptr_t) {
  if (code != GUIB_BN_CLICKED) return 0;
  auto* box = static_cast<c_GUIB_MessageBox*>(data);
  for (int slot = 0; slot < GUIB_MB_BUTTONS; ++slot)
    if (sender == box->m_Buttons[slot]) {
      box->iAnswer(kButtons[slot].flag);
      return 1;
    }
  return 0;
}

// A key press returns 1 even if the box has no use for it, so it does not go on to the base class.
int c_GUIB_MessageBox::OnMessage(int code, uintptr_t param1, uintptr_t param2) {
  if (code != GUIB_MSG_KEYDOWN) return c_GUIB_Window::OnMessage(code, param1, param2);
  if (GUIB_PlainKey(uint32_t(param1)) == GUIB_VK_TAB) {
    if (c_GUIB_Window* next = GUIB_NextTabStop(this, iWindowFocus(), param1 & GUIB_KEY_SHIFT)) next->FocusByKey();
    return 1;
  }
  switch (uint32_t(param1) & 0xFFFF) {
    case kEnter:
    case kSpace:
      // With one button the flag set is that button's own flag and can serve as the answer. With
      // several, these keys choose nothing.
      if (m_ButtonCount == 1) iAnswer(m_ButtonFlags);
      break;
    case kEscape:
      // Cancel goes before No. A box with only OK or Yes ignores Escape.
      if (m_ButtonFlags & GUIB_MB_CANCEL)
        iAnswer(GUIB_MB_CANCEL);
      else if (m_ButtonFlags & GUIB_MB_NO)
        iAnswer(GUIB_MB_NO);
      break;
    default: break;
  }
  return 1;
}

c_GUIB_MessageBox* GUIB_MessageBox(c_GUIB_Window* parent, const W_WChar* title, const W_WChar* text,
                                   uint32_t buttons, GUIB_Handler handler) {
  if (!parent) return nullptr;
  c_GUIB_Environment* env = parent->GetEnvironment();
  int32_t pw = 0, ph = 0;
  parent->GetSize(&pw, &ph);
  const int32_t n = std::popcount(iButtonSet(buttons));
  const int32_t bw = GUIB_iProperty(env, GUIB_EP_BUTTON_WIDTH), bh = GUIB_iProperty(env, GUIB_EP_BUTTON_HEIGHT);
  const int32_t m = bh - 2, u = GUIB_iProperty(env, GUIB_EP_ELEMENT_SIZE);
  // Each button counts with one gap, less the gap too many: two buttons of 80 with a margin of 20
  // need 180.
  int32_t content = (m + bw) * n - m;
  int32_t textH = 0;
  // Without a font nothing can be measured: the box is as wide as its buttons, with no room
  // for text.
  if (c_GUIB_Font* font = GUIB_iDefaultFont(env)) {
    const int32_t widest = pw - 2 * m;
    GUIB_Rect r{0, 0, pw, ph};
    font->GetTextRectW(title, &r, GUIB_TA_LEFT | GUIB_TA_TOP);
    const int32_t titleW = std::min(r.right - r.left, widest);
    // The measuring call overwrites the rectangle, so it is set afresh for the second text.
    r = {0, 0, pw, ph};
    font->GetTextRectW(text, &r, GUIB_TA_LEFT | GUIB_TA_TOP);
    int32_t textW = r.right - r.left;
    textH = r.bottom - r.top;
    // A text too wide for the parent will wrap, so its height is measured again at the limited
    // width. In a parent 400 wide with a margin of 20, the limit is 360.
    if (textW > widest) {
      textW = widest;
      textH = font->GetTextHeight(text, widest);
    }
    content = std::max({content, textW, titleW});
    font->Release();
  }
  // The - 1 is the row shared by title bar and body. With textH = 30, m = 20, u = 20 and bh = 22,
  // h is 111, and the constructor's label height comes back to 111 - 20 + 1 - 40 - 22 = 30.
  const int32_t w = 2 * m + content, h = textH + 2 * m + u + bh - 1;
  GUIB_WindowParams params{};
  params.x = (pw - w) / 2;
  params.y = (ph - h) / 2;
  params.width = w;
  params.height = h;
  params.flags = GUIB_WF_MODAL;
  params.parent = parent;
  params.environment = env;
  auto* box = new c_GUIB_MessageBox(&params);
  // The handler gets the box itself as its data.
  if (handler) box->AddHandler(handler, box);
  box->SetTitle(title);
  box->SetMessage(text);
  box->SetButtons(buttons);
  return box;
}
