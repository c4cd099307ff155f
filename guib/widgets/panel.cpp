// c_GUIB_Panel: the picture and its modes, the scroll bars of a scrollable picture, and the
// drawing of background, picture and frame.
#include "guib/widgets/guib_panel.h"

#include <algorithm>
#include <cmath>

#include "guib/widgets/guib_scrollbar.h"
#include "guib/widgets/widget_draw.h"

namespace {

// Right and bottom are exclusive: a child at 90, 0 of size 10 x 90 gives {90, 0, 100, 90}.
GUIB_Rect iChildRect(const c_GUIB_Window* child) {
  int32_t x = 0, y = 0, w = 0, h = 0;
  child->GetPosition(&x, &y);
  child->GetSize(&w, &h);
  return GUIB_Rect{x, y, x + w, y + h};
}

}  // namespace

// m_Background points into the panel's own colour table, so a colour set through SetPicture and
// the surface entry of m_BgColour are the same value.
c_GUIB_Panel::c_GUIB_Panel(const GUIB_WindowParams* params)
    : c_GUIB_Window(params), m_Background(&m_BgColour[GUIB_COL_SURFACE]) {
  m_Flags &= ~GUIB_WF_FOCUSABLE;
  MarkDirty();
}

// The bars are children: the base destructor releases them.
c_GUIB_Panel::~c_GUIB_Panel() {
  if (m_Picture) m_Picture->Release();
}

// ---- The picture ------------------------------------------------------------------------------

W_Result c_GUIB_Panel::SetPicture(const GUIB_PanelPicture* record) {
  if (!record) return W_ERR_PARAM;
  const bool hadPicture = m_Picture != nullptr;
  if (m_Picture) m_Picture->Release();
  m_Picture = nullptr;
  *m_Background = record->colour;
  // Colour and mode are taken over even when the record carries no picture.
  m_Mode = record->mode;

  c_GUIB_Bitmap* picture = record->picture;
  if (!picture) {
    if (!hadPicture) return W_OK;
    // Bars belong to the picture they scroll.
    iDropBars();
    // iSetUpBars starts new bars at these offsets, so the next picture begins at its top left. A
    // picture that directly replaces another keeps the offsets as far as its bars allow.
    m_ScrollX = m_ScrollY = 0;
    MarkDirty();
    return W_OK;
  }
  // Here the bitmap becomes the panel's surface itself and m_Picture stays null; Render then
  // paints nothing over it.
  if (m_Mode & GUIB_PM_SURFACE) {
    // The new reference is taken before the old one is dropped, so passing the bitmap that is
    // already the surface does not free it.
    picture->AddRef();
    if (m_Surface) m_Surface->Release();
    m_Surface = picture;
    MarkDirty();
    return W_OK;
  }
  picture->AddRef();
  m_Picture = picture;
  const int32_t w = m_Rect.right, h = m_Rect.bottom;
  const int32_t pw = picture->GetWidth(), ph = picture->GetHeight();
  switch (m_Mode & GUIB_PM_PLACEMENT) {
    case GUIB_PM_TOP_LEFT:
    case GUIB_PM_TILE:
    case GUIB_PM_CENTRE:
      break;
    case GUIB_PM_STRETCH:
      // This resizes the caller's bitmap, not a copy; whoever else holds it sees the new size.
      picture->Resize(w, h);
      break;
    case GUIB_PM_SHRINK:
      if (pw > w || ph > h) {
        // The larger ratio wins, so both sides fit and the proportions stay: 400 x 100 in a panel
        // of 200 x 200 gives f = 2 and a picture of 200 x 50. Smaller pictures are never enlarged.
        const double f = std::max(double(pw) / double(w), double(ph) / double(h));
        picture->Resize(int32_t(std::lround(pw / f)), int32_t(std::lround(ph / f)));
      }
      break;
    case GUIB_PM_SCROLL: {
      const int32_t line = c_GUIB_iCaptionFont(this).LineHeight();
      // A step of 0 asks for the default: four text lines across, one line down.
      m_StepX = record->stepX ? record->stepX : 4 * line;
      m_StepY = record->stepY ? record->stepY : line;
      break;
    }
    default:
      return W_ERR_PARAM;
  }
  // Has to follow the resizing and the steps, since it reads both. For the other modes it just
  // removes old bars and clears the offsets.
  iSetUpBars();
  MarkDirty();
  return W_OK;
}

// No reference is added for the caller, and the scroll steps are not filled in.
W_Result c_GUIB_Panel::GetPicture(GUIB_PanelPicture* out) const {
  if (!out) return W_ERR_PARAM;
  out->colour = *m_Background;
  out->picture = m_Picture;
  out->mode = m_Mode;
  return W_OK;
}

// ---- Scroll bars --------------------------------------------------------------------------------

void c_GUIB_Panel::iDropBars() {
  // The pointers are cleared because drawing, wheel and layout take a null bar to mean that there
  // is none.
  for (c_GUIB_ScrollBar** bar : {&m_HBar, &m_VBar}) {
    if (*bar) (*bar)->ReleaseFromParent();
    *bar = nullptr;
  }
}

// The bar gets its values before the caller stores it in m_HBar or m_VBar, so a message it sent
// meanwhile would match neither in iScrollHandler and change nothing.
c_GUIB_ScrollBar* c_GUIB_Panel::iMakeBar(int32_t x, int32_t y, int32_t w, int32_t h, float range,
                                         int32_t value, int32_t page, int32_t step, int32_t orientation) {
  const GUIB_WindowParams params = GUIB_iChildParams(this, x, y, w, h, iScrollHandler, this);
  auto* bar = new c_GUIB_ScrollBar(&params);
  const GUIB_ScrollInfo info{0.0f, range, float(value), float(page), float(step), orientation};
  bar->SetScrollInfo(&info);
  return bar;
}

void c_GUIB_Panel::iSetUpBars() {
  iDropBars();
  const int32_t w = m_Rect.right, h = m_Rect.bottom;
  const int32_t pw = m_Picture ? m_Picture->GetWidth() : 0, ph = m_Picture ? m_Picture->GetHeight() : 0;
  int32_t viewW = w, viewH = h;
  if (m_Picture && (m_Mode & GUIB_PM_SCROLL)) {
    uintptr_t unit = 0;
    m_Environment->GetProperty(GUIB_EP_ELEMENT_SIZE, &unit);
    const auto u = int32_t(unit);
    // A horizontal bar takes height, which may call for a vertical bar, which takes width.
    if (pw > viewW) viewH -= u;
    if (ph > viewH) viewW -= u;
    // The vertical bar may have made the width too small; the second test keeps the height from
    // being reduced twice. In a panel of 100 x 100 with u = 10, a picture of 95 x 105 first needs
    // the vertical bar, which leaves 90 for 95, so it gets both.
    if (pw > viewW && viewH == h) viewH -= u;
    const bool framed = m_Look & GUIB_LOOK_FRAME;
    if (viewW != w) {
      // A page is the part of the picture in view. A frame costs two pixels, or one where the
      // other bar stands in place of the far edge: of 100 rows 98 remain, or 90 - 1 = 89 above a
      // bar of 10. Render's inner area must agree with this.
      const int32_t page = !framed ? viewH : viewH == h ? viewH - 2 : viewH - 1;
      m_VBar = iMakeBar(viewW, 0, u, viewH, float(ph), m_ScrollY, page, m_StepY, GUIB_SK_VERTICAL);
    }
    if (viewH != h) {
      const int32_t page = !framed ? viewW : viewW == w ? viewW - 2 : viewW - 1;
      m_HBar = iMakeBar(0, viewH, viewW, u, float(pw), m_ScrollX, page, m_StepX, GUIB_SK_HORIZONTAL);
    }
  }
  // The offsets follow the bars, which keep their values within the new picture; without a bar
  // the picture starts at its edge.
  GUIB_ScrollInfo info{};
  if (m_HBar) m_HBar->GetScrollInfo(&info);
  m_ScrollX = m_HBar ? int32_t(info.value) : 0;
  if (m_VBar) m_VBar->GetScrollInfo(&info);
  m_ScrollY = m_VBar ? int32_t(info.value) : 0;
}

// Both bars report here with their new position in param1, and the sender tells which offset it
// is.
int c_GUIB_Panel::iScrollHandler(c_GUIB_Window* sender, void* data, int code, uintptr_t param1, uintptr_t) {
  if (code != GUIB_SB_CHANGED && code != GUIB_SB_TRACKING) return 0;
  auto* self = static_cast<c_GUIB_Panel*>(data);
  if (sender == self->m_HBar) {
    self->m_ScrollX = int32_t(param1);
  } else if (sender == self->m_VBar) {
    self->m_ScrollY = int32_t(param1);
  } else {
    return 0;
  }
  self->MarkDirty();
  return 1;
}

void c_GUIB_Panel::OnMouse(int event, const int32_t*, uint32_t buttons, const GUIB_Rect*) {
  if (event != GUIB_ME_WHEEL || !m_VBar) return;
  GUIB_ScrollInfo info{};
  m_VBar->GetScrollInfo(&info);
  const float old = info.value;
  // Positive wheel steps move towards the top: 2 steps of 16 take 50 to 18.
  info.value -= float(GUIB_GetWheelSteps(buttons)) * float(m_StepY);
  m_VBar->SetScrollInfo(&info);
  // Read back because the bar may have limited the value; at the end of the range nothing moved
  // and nothing is redrawn.
  m_VBar->GetScrollInfo(&info);
  if (info.value != old) {
    m_ScrollY = int32_t(info.value);
    MarkDirty();
  }
}

// ---- Drawing ----------------------------------------------------------------------------------

void c_GUIB_Panel::iRenderPicture(const GUIB_Rect& inner) {
  const GUIB_Colour background = *m_Background;
  // Both sizes must be above 0, or the tile loops would not advance. Render checks this before
  // calling.
  const int32_t pw = m_Picture->GetWidth(), ph = m_Picture->GetHeight();
  if (m_Mode & GUIB_PM_TILE) {
    // Whole tiles: the last ones run past the inner area.
    for (int32_t y = inner.top; y < inner.bottom; y += ph)
      for (int32_t x = inner.left; x < inner.right; x += pw) m_Picture->BlitTo(m_Surface, x, y, 0, 0, pw, ph);
    return;
  }
  GUIB_Rect p{inner.left, inner.top, 0, 0};
  if ((m_Mode & GUIB_PM_CENTRE) && !(m_Mode & GUIB_PM_SCROLL)) {
    // Centred in the whole panel, not in the inner area: a picture 60 wide in a panel of 100
    // starts at 20.
    p.left = (m_Rect.right - pw) / 2;
    p.top = (m_Rect.bottom - ph) / 2;
  }
  p.right = std::min(p.left + pw, inner.right);
  p.bottom = std::min(p.top + ph, inner.bottom);
  // Four strips surround the picture: left and right over the full height, top and bottom only
  // between them, so no pixel is filled twice.
  GUIB_iFill(m_Surface, inner.left, inner.top, p.left, inner.bottom, background);
  GUIB_iFill(m_Surface, p.left, inner.top, p.right, p.top, background);
  GUIB_iFill(m_Surface, p.right, inner.top, inner.right, inner.bottom, background);
  GUIB_iFill(m_Surface, p.left, p.bottom, p.right, inner.bottom, background);
  // The offsets choose the part of the picture shown; without bars iSetUpBars has left them at 0.
  m_Picture->BlitTo(m_Surface, p.left, p.top, m_ScrollX, m_ScrollY, p.right - p.left, p.bottom - p.top);
}

void c_GUIB_Panel::Render() {
  // In surface mode the surface is the picture, and filling the background would wipe it out.
  if ((m_Mode & GUIB_PM_SURFACE) || !m_Surface) {
    Invalidate(&m_Rect);
    return;
  }
  const int32_t w = m_Rect.right, h = m_Rect.bottom;
  const bool framed = m_Look & GUIB_LOOK_FRAME;
  GUIB_Rect inner = framed ? GUIB_Rect{1, 1, w - 1, h - 1} : GUIB_Rect{0, 0, w, h};
  if (m_Mode & GUIB_PM_SCROLL) {
    // The bars draw themselves over a transparent strip.
    if (m_HBar) {
      const GUIB_Rect r = iChildRect(m_HBar);
      GUIB_iFill(m_Surface, r.left, r.top, r.right, r.bottom, 0);
      // The picture area ends where the bar begins, which keeps iRenderPicture from painting over
      // the strip.
      inner.bottom = r.top;
    }
    if (m_VBar) {
      const GUIB_Rect r = iChildRect(m_VBar);
      GUIB_iFill(m_Surface, r.left, r.top, r.right, r.bottom, 0);
      inner.right = r.left;
      // With both bars a square is left in the corner that neither covers: in a panel of 100 x 100
      // with bars of 10 it is {90, 90, 100, 100}.
      if (m_HBar) GUIB_iFill(m_Surface, r.left, r.bottom, r.right, r.bottom + (r.right - r.left), *m_Background);
    }
  }
  // An empty picture draws as none (and could not be tiled).
  if (!m_Picture || m_Picture->GetWidth() <= 0 || m_Picture->GetHeight() <= 0)
    GUIB_iFill(m_Surface, inner.left, inner.top, inner.right, inner.bottom, *m_Background);
  else
    iRenderPicture(inner);
  if (framed) GUIB_iDrawFrame(m_Surface, m_Rect, m_BgColour[GUIB_COL_FRAME]);
  Invalidate(&m_Rect);
}
