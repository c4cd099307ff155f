// The scenes: each builds its widget in a fresh host and drives it with mouse input.
#include "tools/gallery/widget_scenes.h"

#include <string>

#include "guib/widgets/guib_button.h"
#include "guib/widgets/guib_checkbox.h"
#include "guib/widgets/guib_filebrowser.h"
#include "guib/widgets/guib_label.h"
#include "guib/widgets/guib_listbox.h"
#include "guib/widgets/guib_messagebox.h"
#include "guib/widgets/guib_panel.h"
#include "guib/widgets/guib_progressbar.h"
#include "guib/widgets/guib_scrollbar.h"
#include "guib/widgets/guib_titlebar.h"
#include "guib/widgets/guib_treeview.h"
#include "platform/w_file.h"
#include "platform/w_system.h"

namespace kvscenes {

namespace {

// ---- Known pictures ---------------------------------------------------------------------------

// A picture whose every pixel tells its place: red grows to the right, green downwards, with a
// dark ring so that cut edges and centring are easy to see.
c_GUIB_Bitmap* NewPicture(int32_t w, int32_t h) {
  // The caller owns the new bitmap and releases it after handing it on; NewIcon, NewArrow and
  // NewTreeIcon work the same way.
  auto* picture = new c_GUIB_Bitmap(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // The dark lines lie two pixels in from each edge and run on to the border: in a 40 x 14
      // picture they are columns 2 and 37 and rows 2 and 11.
      const bool ring = x == 2 || y == 2 || x == w - 3 || y == h - 3;
      // Red runs from 40 in the first column to 240 in the last, so it stays within one byte. A
      // picture one pixel wide divides by 1 instead of 0.
      const uint32_t r = uint32_t(40 + 200 * x / (w > 1 ? w - 1 : 1));
      const uint32_t g = uint32_t(40 + 200 * y / (h > 1 ? h - 1 : 1));
      picture->WritePixel(x, y, ring ? 0xFF202020 : 0xFF000000 | r << 16 | g << 8 | 0x90);
    }
  return picture;
}

// A 6 x 6 diamond in one colour on transparency.
c_GUIB_Bitmap* NewIcon(uint32_t rgb) {
  auto* icon = new c_GUIB_Bitmap(6, 6);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 6; ++x) {
      // The distances run 2 1 0 0 1 2, as an even size has two middle columns. With the limit of 2
      // the rows are 2, 4, 6, 6, 4 and 2 pixels wide.
      const int32_t dx = x < 3 ? 2 - x : x - 3, dy = y < 3 ? 2 - y : y - 3;
      icon->WritePixel(x, y, dx + dy <= 2 ? 0xFF000000 | rgb : 0);
    }
  return icon;
}

// A 7 x 7 arrow head pointing up, down, left or right (0 to 3), on transparency.
c_GUIB_Bitmap* NewArrow(int direction, uint32_t rgb) {
  auto* arrow = new c_GUIB_Bitmap(7, 7);
  for (int32_t y = 0; y < 7; ++y)
    for (int32_t x = 0; x < 7; ++x) {
      // An upward head: row r (2 to 5) covers the columns closer than r - 1 to the middle.
      const bool vertical = direction < 2;
      // Each direction is turned into the upward case: `row` counts from the tip's side, reversed
      // for down and right, and `column` runs across the head.
      const int32_t row = vertical ? (direction == 0 ? y : 6 - y) : (direction == 2 ? x : 6 - x);
      const int32_t column = vertical ? x : y;
      const int32_t off = column > 3 ? column - 3 : 3 - column;
      // Rows 2 to 5 come out 1, 3, 5 and 7 pixels wide; the other rows stay transparent.
      arrow->WritePixel(x, y, row >= 2 && row <= 5 && off < row - 1 ? 0xFF000000 | rgb : 0);
    }
  return arrow;
}

void Release(c_GUIB_BasicObject* object) {
  if (object) object->Release();
}

GUIB_WindowParams Params(c_GUIB_Window* parent, c_GUIB_Environment* env, int32_t x, int32_t y, int32_t w,
                         int32_t h) {
  return GUIB_MakeParams(parent, env, x, y, w, h);
}

void Move(c_GUIB_MasterWindow* host, int32_t x, int32_t y) { host->MouseEvent(GUIB_ME_MOVE, x, y, 0); }
void Press(c_GUIB_MasterWindow* host, int32_t x, int32_t y) {
  // The move comes first, as with a real mouse. The button stays down afterwards; a scene that
  // needs a full click sends GUIB_ME_LUP itself or uses Click.
  Move(host, x, y);
  host->MouseEvent(GUIB_ME_LDOWN, x, y, 0);
}

// ---- Buttons ----------------------------------------------------------------------------------

constexpr int32_t kButtonW = 48, kButtonH = 18;

// A framed button with the caption "ok" and a differently coloured icon per state.
c_GUIB_Button* NewButton(c_GUIB_MasterWindow* host, c_GUIB_Environment* env) {
  const GUIB_WindowParams params = Params(host, env, 0, 0, kButtonW, kButtonH);
  // The scenes do not release the button: it has the host as its parent, and it is the host that
  // Render releases. The other widgets are handled alike.
  auto* button = new c_GUIB_Button(&params);
  button->SetText("ok");
  const struct {
    uint32_t index;
    uint32_t rgb;
  } icons[] = {{GUIB_COL_NORMAL, 0x2050F0}, {GUIB_COL_HOVER, 0xF0F020}, {GUIB_COL_DISABLED, 0x808080},
               {GUIB_COL_PRESSED, 0xF03020}};
  for (const auto& i : icons) {
    c_GUIB_Bitmap* icon = NewIcon(i.rgb);
    button->SetIcon(icon, i.index);
    icon->Release();
  }
  return button;
}

void ButtonNormal(c_GUIB_MasterWindow* host, c_GUIB_Environment* env) { NewButton(host, env); }
void ButtonHover(c_GUIB_MasterWindow* host, c_GUIB_Environment* env) {
  NewButton(host, env);
  Move(host, 10, 9);
}
void ButtonPressed(c_GUIB_MasterWindow* host, c_GUIB_Environment* env) {
  NewButton(host, env);
  Press(host, 10, 9);
}
// Pressed, then dragged off while held: disarmed, still hovered through the capture.
void ButtonDraggedOut(c_GUIB_MasterWindow* host, c_GUIB_Environment* env) {
  NewButton(host, env);
  Press(host, 10, 9);
  Move(host, kButtonW + 20, 9);
}
// Armed without the mouse over it: the press reaches the button directly.
void ButtonArmedAway(c_GUIB_MasterWindow* host, c_GUIB_Environment* env) {
  c_GUIB_Button* button = NewButton(host, env);
  const int32_t point[2] = {10, 9};
  // The host is bypassed and so has seen no mouse move. The button lies at (0, 0), so the point
  // reads the same in host and button coordinates.
  button->OnMouse(GUIB_ME_LDOWN, point, GUIB_BUTTON_LEFT, nullptr);
}
void ButtonDisabled(c_GUIB_MasterWindow* host, c_GUIB_Environment* env) {
  NewButton(host, env)->Enable(0);
}
void ButtonPlain(c_GUIB_MasterWindow* host, c_GUIB_Environment* env) {
  const GUIB_WindowParams params = Params(host, env, 0, 0, kButtonW, kButtonH);
  auto* button = new c_GUIB_Button(&params);
  button->SetText("quit");
  button->SetLook(0);
  button->SetOptions(GUIB_BO_CUT_CORNERS);
  button->SetBgColour(GUIB_COL_NORMAL, 0xFF7A8F4A);
}
void ButtonPicture(c_GUIB_MasterWindow* host, c_GUIB_Environment* env) {
  c_GUIB_Button* button = NewButton(host, env);
  c_GUIB_Bitmap* picture = NewPicture(40, 14);
  // Set for the normal state, which is the one drawn, as the scene sends no mouse event.
  button->SetImage(picture, GUIB_COL_NORMAL);
  picture->Release();
}
// A caption but no font: nothing is written, the icon sits in the middle.
void ButtonNoFont(c_GUIB_MasterWindow* host, c_GUIB_Environment* env) {
  NewButton(host, env)->SetFont(nullptr, 0);
}

// ---- Labels -----------------------------------------------------------------------------------

c_GUIB_Label* NewLabel(c_GUIB_MasterWindow* host, c_GUIB_Environment* env, int32_t w, int32_t h,
                       uint32_t format, const char* text) {
  const GUIB_WindowParams params = Params(host, env, 0, 0, w, h);
  auto* label = new c_GUIB_Label(&params);
  label->SetTextFormat(format);
  label->SetText(text);
  return label;
}

void LabelLeft(c_GUIB_MasterWindow* host, c_GUIB_Environment* env) {
  NewLabel(host, env, 64, 16, GUIB_TA_LEFT | GUIB_TA_TOP, "text");
}
void LabelCentred(c_GUIB_MasterWindow* host, c_GUIB_Environment* env) {
  NewLabel(host, env, 64, 16, GUIB_TA_HCENTRE | GUIB_TA_VCENTRE, "text");
}
void LabelRightBottom(c_GUIB_MasterWindow* host, c_GUIB_Environment* env) {
  NewLabel(host, env, 64, 22, GUIB_TA_RIGHT | GUIB_TA_BOTTOM, "text")->SetLook(0);
}
// Lower than a line: centred vertically whatever the format says.
void LabelLow(c_GUIB_MasterWindow* host, c_GUIB_Environment* env) {
  NewLabel(host, env, 64, 8, GUIB_TA_LEFT | GUIB_TA_TOP, "low")->SetLook(0);
}
void LabelDisabled(c_GUIB_MasterWindow* host, c_GUIB_Environment* env) {
  NewLabel(host, env, 64, 16, GUIB_TA_LEFT | GUIB_TA_TOP, "text")->Enable(0);
}
void LabelWrapped(c_GUIB_MasterWindow* host, c_GUIB_Environment* env) {
  NewLabel(host, env, 64, 30, GUIB_TF_WRAP, "some words that do not fit in the two lines of this label");
}
void LabelEmpty(c_GUIB_MasterWindow* host, c_GUIB_Environment* env) {
  NewLabel(host, env, 64, 16, GUIB_TA_LEFT, nullptr);
}

// ---- Panels -----------------------------------------------------------------------------------

c_GUIB_Panel* NewPanel(c_GUIB_MasterWindow* host, c_GUIB_Environment* env, int32_t w, int32_t h, int32_t pw,
                       int32_t ph, uint32_t mode) {
  const GUIB_WindowParams params = Params(host, env, 0, 0, w, h);
  auto* panel = new c_GUIB_Panel(&params);
  // A `pw` of 0 means no picture: `ph` is then not looked at and the record carries null, leaving
  // the background colour alone.
  c_GUIB_Bitmap* picture = pw > 0 ? NewPicture(pw, ph) : nullptr;
  const GUIB_PanelPicture record{0xFF3A4A6A, picture, mode, 0, 0};
  // The record is a local and this function's reference to the picture ends on the next line, so
  // the panel has to take over what it needs during this call.
  panel->SetPicture(&record);
  Release(picture);
  return panel;
}

void PanelPlain(c_GUIB_MasterWindow* host, c_GUIB_Environment* env) { NewPanel(host, env, 48, 32, 0, 0, 0); }
void PanelTopLeft(c_GUIB_MasterWindow* host, c_GUIB_Environment* env) {
  NewPanel(host, env, 48, 32, 24, 16, GUIB_PM_TOP_LEFT);
}
void PanelCut(c_GUIB_MasterWindow* host, c_GUIB_Environment* env) {
  NewPanel(host, env, 48, 32, 64, 40, GUIB_PM_TOP_LEFT);
}
void PanelTiled(c_GUIB_MasterWindow* host, c_GUIB_Environment* env) {
  // 48 / 20 and 32 / 12 do not come out even: two whole tiles fit each way and a third is cut.
  NewPanel(host, env, 48, 32, 20, 12, GUIB_PM_TILE);
}
void PanelCentred(c_GUIB_MasterWindow* host, c_GUIB_Environment* env) {
  NewPanel(host, env, 48, 32, 24, 16, GUIB_PM_CENTRE);
}
void PanelStretched(c_GUIB_MasterWindow* host, c_GUIB_Environment* env) {
  // Both directions grow four times, 12 to 48 and 8 to 32, so the picture keeps its proportions.
  NewPanel(host, env, 48, 32, 12, 8, GUIB_PM_STRETCH);
}
void PanelShrunk(c_GUIB_MasterWindow* host, c_GUIB_Environment* env) {
  // Too large by factors of 2 and 1.25. A shrink that keeps the proportions has to follow the
  // width, which makes it 48 x 20.
  NewPanel(host, env, 48, 32, 96, 40, GUIB_PM_SHRINK);
}
void PanelNoFrame(c_GUIB_MasterWindow* host, c_GUIB_Environment* env) {
  NewPanel(host, env, 48, 32, 24, 16, GUIB_PM_TOP_LEFT)->SetLook(0);
}
// Both bars; scrolled two wheel notches down and one arrow step right.
void PanelScrolled(c_GUIB_MasterWindow* host, c_GUIB_Environment* env) {
  c_GUIB_Panel* panel = NewPanel(host, env, 72, 56, 100, 60, GUIB_PM_SCROLL);
  host->MouseEvent(GUIB_ME_WHEEL, 10, 10, -2);
  // The bar's position counts from the panel, which lies at the host's origin, so it can be used
  // as a host point directly.
  if (c_GUIB_ScrollBar* bar = panel->GetHorizontalBar()) {
    int32_t x = 0, y = 0, w = 0, h = 0;
    bar->GetPosition(&x, &y);
    bar->GetSize(&w, &h);
    // 4 pixels in from the right end, on the arrow that steps right.
    Press(host, x + w - 4, y + 4);
    host->MouseEvent(GUIB_ME_LUP, x + w - 4, y + 4, 0);
  }
  // Takes the mouse off the arrow, which would otherwise be drawn as hovered.
  Move(host, 1, 1);
}
// Wider than the panel only: one bar.
void PanelScrollOneBar(c_GUIB_MasterWindow* host, c_GUIB_Environment* env) {
  // The 30 pixel picture leaves 26 of the height free, enough for the horizontal bar without
  // calling for a vertical one.
  NewPanel(host, env, 72, 56, 100, 30, GUIB_PM_SCROLL);
}
void PanelSurface(c_GUIB_MasterWindow* host, c_GUIB_Environment* env) {
  NewPanel(host, env, 48, 32, 48, 32, GUIB_PM_SURFACE);
}

// ---- Scroll bars --------------------------------------------------------------------------------

// Range 0 to 100, page 20, at 30.
c_GUIB_ScrollBar* NewBar(c_GUIB_MasterWindow* host, c_GUIB_Environment* env, int32_t w, int32_t h,
                         float page = 20) {
  const GUIB_WindowParams params = Params(host, env, 0, 0, w, h);
  auto* bar = new c_GUIB_ScrollBar(&params);
  const GUIB_ScrollInfo info{0, 100, 30, page, 5, 0};
  bar->SetScrollInfo(&info);
  return bar;
}

// The arrows take 16 pixels at each end, so the track has 80 - 2 * 16 = 48. A page of 20 in a
// range of 100 makes the thumb 9.6, rounded to 10, and it moves over the remaining 38 as the
// position goes from 0 to 80. It covers 30 to 39, so 33 is inside it.
constexpr int32_t kBarLength = 80;
// The thumb of NewBar lies at 16 + round(30 / 80 * (48 - 10)) = 30, 10 long.
constexpr int32_t kOnThumb = 33;

void BarVertical(c_GUIB_MasterWindow* host, c_GUIB_Environment* env) { NewBar(host, env, 16, kBarLength); }
void BarHorizontal(c_GUIB_MasterWindow* host, c_GUIB_Environment* env) { NewBar(host, env, kBarLength, 16); }
void BarThumbHover(c_GUIB_MasterWindow* host, c_GUIB_Environment* env) {
  NewBar(host, env, 16, kBarLength);
  Move(host, 8, kOnThumb);
}
void BarDragging(c_GUIB_MasterWindow* host, c_GUIB_Environment* env) {
  NewBar(host, env, 16, kBarLength);
  Press(host, 8, kOnThumb);
  // 12 of the 38 free pixels stand for about 25 units, which would bring the position from 30 to
  // about 55. The mouse button is not let go, so the bar is drawn in mid-drag.
  Move(host, 8, kOnThumb + 12);
}
void BarArrowHover(c_GUIB_MasterWindow* host, c_GUIB_Environment* env) {
  NewBar(host, env, 16, kBarLength);
  // y = 72, in the middle of the lower arrow's 64 to 79.
  Move(host, 8, kBarLength - 8);
}
void BarArrowPressed(c_GUIB_MasterWindow* host, c_GUIB_Environment* env) {
  NewBar(host, env, 16, kBarLength);
  Press(host, 8, 8);
}
void BarDisabled(c_GUIB_MasterWindow* host, c_GUIB_Environment* env) {
  NewBar(host, env, 16, kBarLength)->Enable(0);
}
// A page of 100 covers the whole range, so there is nowhere to scroll and no thumb.
void BarNoThumb(c_GUIB_MasterWindow* host, c_GUIB_Environment* env) { NewBar(host, env, 16, kBarLength, 100); }

// ---- List boxes -------------------------------------------------------------------------------

constexpr int32_t kListW = 90, kListH = 64;
// Windows virtual key codes. Ctrl has a general code and one for the left key, and CtrlKeys
// answers to both, whichever of the two is asked for.
constexpr int kVkControl = 0x11, kVkLControl = 0xA2;
constexpr int kVkUp = 38, kVkEnd = 35;

// Ctrl held while a scene clicks; the host asks for the key state at every click.
bool gCtrlHeld = false;
// As with GetKeyState on Windows, the top bit means the key is down; the int16_t is then negative.
// Other keys, Shift among them, read as up.
int16_t CtrlKeys(int vk) { return gCtrlHeld && (vk == kVkControl || vk == kVkLControl) ? int16_t(0x8000) : 0; }

c_GUIB_ListBox* NewList(c_GUIB_MasterWindow* host, c_GUIB_Environment* env, int items) {
  const GUIB_WindowParams params = Params(host, env, 0, 0, kListW, kListH);
  auto* list = new c_GUIB_ListBox(&params);
  static const char* const kNames[] = {"English", "Deutsch", "Francais", "Italiano", "Espanol", "Polski",
                                       "Cesky",   "Magyar",  "Svenska",  "Dansk",    "Suomi",   "Norsk"};
  // The names repeat after the twelfth. The 64 pixel box shows four whole rows of 15, so lists of
  // 3 or 4 items fit and one of 12 has to scroll.
  for (int i = 0; i < items; ++i) list->AddItem(kNames[i % 12]);
  return list;
}

// The host point on visible row k of a list (rows are 15 pixels from y = 1).
int32_t ListRow(int k) { return 1 + 15 * k + 7; }

void Click(c_GUIB_MasterWindow* host, int32_t x, int32_t y) {
  Press(host, x, y);
  host->MouseEvent(GUIB_ME_LUP, x, y, 0);
}

void ListClicked(c_GUIB_MasterWindow* host, c_GUIB_Environment* env) {
  NewList(host, env, 3);
  // y = 1 + 15 + 7 = 23, the middle of the second row: "Deutsch".
  Click(host, 20, ListRow(1));
}
// Longer than the box: End scrolls to the last item and shows the bar.
void ListLong(c_GUIB_MasterWindow* host, c_GUIB_Environment* env) {
  c_GUIB_ListBox* list = NewList(host, env, 12);
  Click(host, 20, ListRow(0));
  // The key goes to the host, not to the list, so the list has to have the focus by then.
  list->TakeFocus();
  host->KeyDown(kVkEnd);
}
// Up on the first item keeps it.
void ListFirstUp(c_GUIB_MasterWindow* host, c_GUIB_Environment* env) {
  NewList(host, env, 12);
  Click(host, 20, ListRow(0));
  host->KeyDown(kVkUp);
}
void ListCtrlClicks(c_GUIB_MasterWindow* host, c_GUIB_Environment* env) {
  NewList(host, env, 4);
  // A plain click: the host still has the NoKeys reader that Render gave it.
  Click(host, 20, ListRow(0));
  host->SetKeyStateReader(CtrlKeys);
  // The flag is a global shared by the scenes, so it is up for this one click and taken down
  // again; the reader itself stays with the host.
  gCtrlHeld = true;
  Click(host, 20, ListRow(2));
  gCtrlHeld = false;
}
// A Ctrl-click on the selected item leaves its neighbour marked and nothing selected.
void ListCtrlCleared(c_GUIB_MasterWindow* host, c_GUIB_Environment* env) {
  ListCtrlClicks(host, env);
  gCtrlHeld = true;
  Click(host, 20, ListRow(2));
  gCtrlHeld = false;
}
void ListRowLines(c_GUIB_MasterWindow* host, c_GUIB_Environment* env) {
  NewList(host, env, 3)->SetLook(GUIB_LOOK_FRAME | GUIB_LOOK_ROW_LINES);
  Click(host, 20, ListRow(2));
}

// ---- Check boxes -----------------------------------------------------------------------------

constexpr int32_t kCheckW = 80, kCheckH = 16;

c_GUIB_CheckBox* NewCheck(c_GUIB_MasterWindow* host, c_GUIB_Environment* env, uint32_t layout = GUIB_CL_DEFAULT) {
  const GUIB_WindowParams params = Params(host, env, 0, 0, kCheckW, kCheckH);
  auto* check = new c_GUIB_CheckBox(&params);
  check->SetLayout(layout);
  check->SetCheckText(u"option");
  return check;
}

void CheckClear(c_GUIB_MasterWindow* host, c_GUIB_Environment* env) { NewCheck(host, env); }
void CheckClicked(c_GUIB_MasterWindow* host, c_GUIB_Environment* env) {
  NewCheck(host, env);
  Click(host, 4, 8);
  Move(host, kCheckW - 2, kCheckH - 1);
}
void CheckHover(c_GUIB_MasterWindow* host, c_GUIB_Environment* env) {
  NewCheck(host, env);
  Move(host, 30, 8);
}
void CheckDisabled(c_GUIB_MasterWindow* host, c_GUIB_Environment* env) {
  c_GUIB_CheckBox* check = NewCheck(host, env);
  check->SetValue(GUIB_CV_CHECKED);
  check->Enable(0);
}
void CheckBoxRight(c_GUIB_MasterWindow* host, c_GUIB_Environment* env) {
  // The flags replace the default layout, so the vertical centring is named along with the side.
  NewCheck(host, env, GUIB_CL_BOX_RIGHT | GUIB_CL_BOX_VCENTRE)->SetValue(GUIB_CV_CHECKED);
}

// ---- Progress bars ---------------------------------------------------------------------------

constexpr int32_t kProgressW = 80, kProgressH = 14;

void Progress(c_GUIB_MasterWindow* host, c_GUIB_Environment* env, int32_t pos) {
  const GUIB_WindowParams params = Params(host, env, 0, 0, kProgressW, kProgressH);
  auto* bar = new c_GUIB_ProgressBar(&params);
  bar->SetLook(GUIB_LOOK_FRAME);
  // `pos` is handed on as it is: Progress150 leaves it to the widget to deal with a value past
  // 100.
  bar->SetProgress(pos, 0);
}
void Progress0(c_GUIB_MasterWindow* host, c_GUIB_Environment* env) { Progress(host, env, 0); }
void Progress33(c_GUIB_MasterWindow* host, c_GUIB_Environment* env) { Progress(host, env, 33); }
void Progress100(c_GUIB_MasterWindow* host, c_GUIB_Environment* env) { Progress(host, env, 100); }
void Progress150(c_GUIB_MasterWindow* host, c_GUIB_Environment* env) { Progress(host, env, 150); }

// ---- Message boxes ---------------------------------------------------------------------------

constexpr int32_t kBoxHostW = 260, kBoxHostH = 100;

c_GUIB_MessageBox* NewMessage(c_GUIB_MasterWindow* host, uint32_t buttons, const W_WChar* text) {
  // No size, position or environment is passed, which is why the message scenes leave their second
  // parameter unnamed and MessageDragged has to ask where the box lies.
  return GUIB_MessageBox(host, u"Setup", text, buttons, nullptr);
}
void MessageOk(c_GUIB_MasterWindow* host, c_GUIB_Environment*) { NewMessage(host, GUIB_MB_OK, u"Done."); }
void MessageOkCancel(c_GUIB_MasterWindow* host, c_GUIB_Environment*) {
  NewMessage(host, GUIB_MB_OK | GUIB_MB_CANCEL, u"Insert the next disk");
}
void MessageYesNo(c_GUIB_MasterWindow* host, c_GUIB_Environment*) {
  NewMessage(host, GUIB_MB_YES | GUIB_MB_NO, u"Remove the saved games as well?");
}
// Sets the four lowest button bits at once. The row of buttons gets a wider host, 380 instead of
// 260 in the scene table.
void MessageAll(c_GUIB_MasterWindow* host, c_GUIB_Environment*) { NewMessage(host, 0xF, u"All four"); }
// Dragged by its title bar to the top left, the Ok button under the mouse.
void MessageDragged(c_GUIB_MasterWindow* host, c_GUIB_Environment*) {
  c_GUIB_MessageBox* box = NewMessage(host, GUIB_MB_OK, u"Moved");
  int32_t x = 0, y = 0;
  box->GetPosition(&x, &y);
  Press(host, x + 6, y + 4);
  // The grab point is (6, 4) within the box, so following the mouse to (8, 6) brings the box's
  // corner to (2, 2).
  Move(host, 8, 6);
  host->MouseEvent(GUIB_ME_LUP, 8, 6, 0);
  int32_t bx = 0, by = 0, px = 0, py = 0;
  // Each position counts from the parent: the button's from the body, the body's from the box, the
  // box's from the host.
  box->GetButton(0)->GetPosition(&bx, &by);
  box->GetBody()->GetPosition(&px, &py);
  // Asked again, as the drag has changed the values read before it.
  box->GetPosition(&x, &y);
  // The sum of the three positions is the button's corner in host coordinates; 4 pixels further in
  // is on the button.
  Move(host, x + px + bx + 4, y + py + by + 4);
}

// ---- Tree views and the file browser ------------------------------------------------------------

constexpr int32_t kTreeW = 150, kTreeH = 96;

// "Games" (open: "Korvanta", "Old tools"), "Music" (closed), "readme" (a file).
c_GUIB_TreeView* NewTree(c_GUIB_MasterWindow* host, c_GUIB_Environment* env, int32_t h = kTreeH) {
  const GUIB_WindowParams params = Params(host, env, 0, 0, kTreeW, h);
  auto* tree = new c_GUIB_TreeView(&params);
  tree->InitTree(1024, 8, GUIB_TS_SORTED | GUIB_TS_GROUP_FIRST | GUIB_TS_KEY_TEXT, nullptr);
  GUIB_TreeNode* games = tree->AddTreeNode(nullptr, u"Games", u"Games", 0, nullptr, 0, GUIB_TN_EXPANDABLE);
  tree->AddTreeNode(nullptr, u"Music", u"Music", 0, nullptr, 0, GUIB_TN_EXPANDABLE);
  tree->AddTreeNode(nullptr, u"readme", u"readme", 0, nullptr, 1, 0);
  // Done once the top-level rows are in, since the position is counted in a sorted list, and
  // before the children are added: a null `children` in the next call would put them at the top
  // level.
  tree->Toggle(games->list, games->position);
  tree->AddTreeNode(games->children.get(), u"Korvanta", u"Korvanta", 0, nullptr, 0, GUIB_TN_EXPANDABLE);
  tree->AddTreeNode(games->children.get(), u"Old tools", u"Old tools", 0, nullptr, 0,
                    GUIB_TN_EXPANDABLE | GUIB_TN_NO_CHILDREN);
  return tree;
}

void TreeOpen(c_GUIB_MasterWindow* host, c_GUIB_Environment* env) { NewTree(host, env); }
// The third row's text clicked: one level in (icons 10 wide indent by 18), inside the frame.
void TreeSelected(c_GUIB_MasterWindow* host, c_GUIB_Environment* env) {
  const int32_t row = NewTree(host, env)->GetRowHeight();
  // x = 44: frame 1, margin 4, two indents of 18, and 3 into the text. The rows are Games,
  // Korvanta, Old tools, so y hits "Old tools"; with rows of 16 it is 1 + 4 + 32 + 8 = 45.
  Click(host, 1 + 4 + 2 * 18 + 3, 1 + 4 + 2 * row + row / 2);
}
// Lower than its rows: a vertical bar, scrolled one notch.
void TreeScrolled(c_GUIB_MasterWindow* host, c_GUIB_Environment* env) {
  c_GUIB_TreeView* tree = NewTree(host, env, 48);
  tree->Select(tree->GetTree(), 0);
  // Drawn once for the bar to exist; the host composes only the scrolled tree.
  tree->Render();
  host->MouseEvent(GUIB_ME_WHEEL, 30, 20, -1);
}

// A browser over a folder the scene makes and removes again once it is listed and drawn: the
// listing stays.
void BrowserFolder(c_GUIB_MasterWindow* host, c_GUIB_Environment* env) {
  char temp[W_MAX_PATH];
  // Without a temp folder the host stays empty and the scene draws just that.
  if (!W_GetTempPath(temp, sizeof temp)) return;
  const std::string base = std::string(temp) + "kv_gallery_" + std::to_string(uintptr_t(host) & 0xFFFFFF);
  // Parents stand before their children, as the folders are made in this order; the empty entry is
  // the base folder itself.
  const char* const made[] = {"", "\\Games", "\\Games\\Korvanta", "\\Old music", "\\tools"};
  for (const char* dir : made) W_DirCreate((base + dir).c_str(), nullptr);
  const GUIB_WindowParams params = Params(host, env, 0, 0, kTreeW, kTreeH);
  auto* browser = new c_GUIB_FileBrowser(&params);
  browser->ShowDrives(0x3F, GUIB_FB_FOLDERS);
  c_GUIB_TreeView* tree = browser->GetTree();
  const std::u16string key(base.begin(), base.end());
  // The row shows a fixed text while its key is the real folder, so the name made up above does
  // not appear in this row.
  tree->AddTreeNode(nullptr, u"C:\\ (512 MB free)", key.c_str(), 0, nullptr, 0, GUIB_TN_EXPANDABLE);
  tree->Toggle(tree->GetTree(), 0);
  // The list of children may be missing; the scene then goes on without opening or selecting a
  // subfolder.
  if (GUIB_TreeList* folders = tree->GetTree()->GetNode(0)->children.get()) {
    tree->Toggle(folders, 0);
    // Index 1 is "Old music". Opening "Games" does not shift it, since "Korvanta" goes into that
    // folder's own list.
    tree->Select(folders, 1);
  }
  tree->Render();  // the rows shown look into their folders while these still exist
  // Backwards, so that each folder is empty when its turn comes: "Korvanta" goes before "Games",
  // the base last. `i` is unsigned, so the loop tests it against 0 before counting down.
  for (size_t i = sizeof made / sizeof made[0]; i-- > 0;) W_DirRemove((base + made[i]).c_str());
}

// Each row holds a unique name, the widget, what is shown, the width and height of the host, and
// the builder. The size repeats that of the widget the builder makes, so both have to change
// together; the message boxes are the exception, as their builders pass no size.
const Scene kScenes[] = {
    {"button_normal", "button", "normal", kButtonW, kButtonH, ButtonNormal},
    {"button_hover", "button", "under the mouse", kButtonW, kButtonH, ButtonHover},
    {"button_pressed", "button", "pressed", kButtonW, kButtonH, ButtonPressed},
    {"button_dragged_out", "button", "pressed, dragged off", kButtonW, kButtonH, ButtonDraggedOut},
    {"button_armed_away", "button", "armed, mouse away", kButtonW, kButtonH, ButtonArmedAway},
    {"button_disabled", "button", "disabled", kButtonW, kButtonH, ButtonDisabled},
    {"button_plain", "button", "no frame, cut corners", kButtonW, kButtonH, ButtonPlain},
    {"button_picture", "button", "state picture", kButtonW, kButtonH, ButtonPicture},
    {"button_no_font", "button", "no font", kButtonW, kButtonH, ButtonNoFont},
    {"label_left", "label", "left, top", 64, 16, LabelLeft},
    {"label_centred", "label", "centred", 64, 16, LabelCentred},
    {"label_right_bottom", "label", "right, bottom", 64, 22, LabelRightBottom},
    {"label_low", "label", "lower than a line", 64, 8, LabelLow},
    {"label_disabled", "label", "disabled", 64, 16, LabelDisabled},
    {"label_wrapped", "label", "wrapped, ellipsis", 64, 30, LabelWrapped},
    {"label_empty", "label", "no caption", 64, 16, LabelEmpty},
    {"panel_plain", "panel", "no picture", 48, 32, PanelPlain},
    {"panel_top_left", "panel", "top left", 48, 32, PanelTopLeft},
    {"panel_cut", "panel", "larger, cut", 48, 32, PanelCut},
    {"panel_tiled", "panel", "tiled", 48, 32, PanelTiled},
    {"panel_centred", "panel", "centred", 48, 32, PanelCentred},
    {"panel_stretched", "panel", "stretched", 48, 32, PanelStretched},
    {"panel_shrunk", "panel", "shrunk to fit", 48, 32, PanelShrunk},
    {"panel_no_frame", "panel", "no frame", 48, 32, PanelNoFrame},
    {"panel_surface", "panel", "picture as surface", 48, 32, PanelSurface},
    {"panel_scrolled", "panel", "scrolled, two bars", 72, 56, PanelScrolled},
    {"panel_one_bar", "panel", "one bar", 72, 56, PanelScrollOneBar},
    {"scrollbar_vertical", "scroll bar", "vertical", 16, kBarLength, BarVertical},
    {"scrollbar_thumb_hover", "scroll bar", "thumb under mouse", 16, kBarLength, BarThumbHover},
    {"scrollbar_dragging", "scroll bar", "dragging", 16, kBarLength, BarDragging},
    {"scrollbar_arrow_hover", "scroll bar", "arrow under mouse", 16, kBarLength, BarArrowHover},
    {"scrollbar_arrow_pressed", "scroll bar", "arrow pressed", 16, kBarLength, BarArrowPressed},
    {"scrollbar_disabled", "scroll bar", "disabled", 16, kBarLength, BarDisabled},
    {"scrollbar_no_thumb", "scroll bar", "page covers range", 16, kBarLength, BarNoThumb},
    {"scrollbar_horizontal", "scroll bar", "horizontal", kBarLength, 16, BarHorizontal},
    {"listbox_clicked", "list box", "clicked", kListW, kListH, ListClicked},
    {"listbox_long", "list box", "longer, End pressed", kListW, kListH, ListLong},
    {"listbox_first_up", "list box", "Up on the first", kListW, kListH, ListFirstUp},
    {"listbox_ctrl", "list box", "Ctrl-click", kListW, kListH, ListCtrlClicks},
    {"listbox_ctrl_cleared", "list box", "Ctrl-click cleared", kListW, kListH, ListCtrlCleared},
    {"listbox_lines", "list box", "row lines, frame", kListW, kListH, ListRowLines},
    {"checkbox_clear", "check box", "clear", kCheckW, kCheckH, CheckClear},
    {"checkbox_clicked", "check box", "clicked", kCheckW, kCheckH, CheckClicked},
    {"checkbox_hover", "check box", "under the mouse", kCheckW, kCheckH, CheckHover},
    {"checkbox_disabled", "check box", "disabled, checked", kCheckW, kCheckH, CheckDisabled},
    {"checkbox_right", "check box", "box on the right", kCheckW, kCheckH, CheckBoxRight},
    {"progress_0", "progress bar", "0", kProgressW, kProgressH, Progress0},
    {"progress_33", "progress bar", "33", kProgressW, kProgressH, Progress33},
    {"progress_100", "progress bar", "100", kProgressW, kProgressH, Progress100},
    {"progress_150", "progress bar", "past 100", kProgressW, kProgressH, Progress150},
    {"messagebox_ok", "message box", "Ok", kBoxHostW, kBoxHostH, MessageOk},
    {"messagebox_ok_cancel", "message box", "Ok, Cancel", kBoxHostW, kBoxHostH, MessageOkCancel},
    {"messagebox_yes_no", "message box", "Yes, No", kBoxHostW, kBoxHostH, MessageYesNo},
    {"messagebox_all", "message box", "all four", 380, kBoxHostH, MessageAll},
    {"messagebox_dragged", "message box", "dragged by the title", kBoxHostW, kBoxHostH, MessageDragged},
    {"treeview_open", "tree view", "a folder open", kTreeW, kTreeH, TreeOpen},
    {"treeview_selected", "tree view", "clicked", kTreeW, kTreeH, TreeSelected},
    {"treeview_scrolled", "tree view", "lower, scrolled", kTreeW, 48, TreeScrolled},
    {"filebrowser_folder", "file browser", "a folder listed", kTreeW, kTreeH, BrowserFolder},
};

// The reader Render starts each host with, so that a Ctrl key held by whoever runs the program
// does not change the pictures.
int16_t NoKeys(int) { return 0; }

}  // namespace

const Scene* Scenes(int* count) {
  *count = int(sizeof kScenes / sizeof kScenes[0]);
  return kScenes;
}

// A 10 x 9 folder (a tab over a body; open: a lighter, lower front) or a page with a folded corner.
c_GUIB_Bitmap* NewTreeIcon(int kind) {
  auto* icon = new c_GUIB_Bitmap(10, 9);
  for (int32_t y = 0; y < 9; ++y)
    for (int32_t x = 0; x < 10; ++x) {
      GUIB_Colour c = 0;
      if (kind == 2) {
        const bool page = x >= 1 && x <= 8 && !(x >= 6 && y < 8 - x + 1);
        c = page ? (x == 1 || x == 8 || y == 0 || y == 8 ? 0xFF303030 : 0xFFF8F8F8) : 0;
      } else {
        // The tab is 4 wide and 2 high at the top left, the body the full width from row 2 down;
        // the rest of the top rows stays transparent.
        const bool tab = y < 2 && x < 4, body = y >= 2;
        if (tab || body) c = kind == 1 && y >= 4 ? 0xFFF8E090 : 0xFFD8A830;
        // Comes after the fill, so the dark edge wins over both folder colours.
        if (body && (y == 8 || x == 0 || x == 9)) c = 0xFF705010;
      }
      icon->WritePixel(x, y, c);
    }
  return icon;
}

void PrepareEnvironment(c_GUIB_Environment* env) {
  const int32_t treeKeys[] = {GUIB_IMAGE_FOLDER_CLOSED, GUIB_IMAGE_FOLDER_OPEN, GUIB_IMAGE_FILE};
  for (int kind = 0; kind < 3; ++kind) {
    c_GUIB_Bitmap* icon = NewTreeIcon(kind);
    // The pictures are set in the environment, not in a scene, so one call serves the scenes
    // rendered with it.
    env->SetImage(treeKeys[kind], icon);
    icon->Release();
  }
  // Up, down, left, right: plain pale, brighter under the mouse.
  for (int direction = 0; direction < 4; ++direction) {
    // Two keys per direction, the hover picture right after the plain one: up 1 and 2, down 3 and
    // 4, left 5 and 6, right 7 and 8.
    const int32_t key = 1 + 2 * direction;
    c_GUIB_Bitmap* plain = NewArrow(direction, 0x1C2410);
    c_GUIB_Bitmap* hover = NewArrow(direction, 0xF8F8D0);
    env->SetImage(key, plain);
    env->SetImage(key + 1, hover);
    plain->Release();
    hover->Release();
  }
}

c_GUIB_Bitmap* Render(const Scene& scene, c_GUIB_Environment* env) {
  const GUIB_WindowParams params = Params(nullptr, env, 0, 0, scene.width, scene.height);
  auto* host = new c_GUIB_MasterWindow(&params);
  // Set before build, as a scene may put in a reader of its own; ListCtrlClicks does.
  host->SetKeyStateReader(NoKeys);
  scene.build(host, env);
  // The scene's mouse and key events have been played by now; this draws the state they left.
  host->Update();
  const c_GUIB_Bitmap* composed = host->GetComposedSurface();
  // The surface is the host's, so it is copied before the host is released. Without a surface the
  // result is null; otherwise the caller has to release the copy.
  c_GUIB_Bitmap* copy = composed ? new c_GUIB_Bitmap(composed) : nullptr;
  host->Release();
  return copy;
}

}  // namespace kvscenes
