// Helpers the widget classes share: the caption font of object slot 0, the frame, fills, and the
// creation record of the inner widgets they make (arrows, scroll bars).
#pragma once

#include "guib/graphics/guib_font.h"
#include "guib/widgets/guib_window.h"

// The font in a widget's object slot 0, held while the widget draws; null when the slot is empty
// or holds another kind of shared object.
class c_GUIB_iCaptionFont {
 public:
  explicit c_GUIB_iCaptionFont(const c_GUIB_Window* widget) {
    c_GUIB_BasicObject* object = nullptr;
    if (widget->GetFont(0, &object) != W_OK || !object) return;
    m_Font = dynamic_cast<c_GUIB_Font*>(object);
    if (!m_Font) object->Release();
  }
  ~c_GUIB_iCaptionFont() {
    if (m_Font) m_Font->Release();
  }
  c_GUIB_iCaptionFont(const c_GUIB_iCaptionFont&) = delete;
  c_GUIB_iCaptionFont& operator=(const c_GUIB_iCaptionFont&) = delete;

  c_GUIB_Font* Get() const { return m_Font; }
  int32_t LineHeight() const {
    int32_t line = 0, ascent = 0;
    if (m_Font) m_Font->GetMetrics(&line, &ascent);
    return line;
  }

 private:
  c_GUIB_Font* m_Font = nullptr;
};

// The one-pixel frame of look bit 31 around the whole surface.
inline void GUIB_iDrawFrame(c_GUIB_Bitmap* surface, const GUIB_Rect& rect, GUIB_Colour colour) {
  surface->SetColour(colour);
  surface->DrawRect(rect);
}

// Fills a rectangle with one colour (written, not blended).
inline void GUIB_iFill(c_GUIB_Bitmap* surface, int32_t left, int32_t top, int32_t right,
                       int32_t bottom, GUIB_Colour colour) {
  surface->SetColour(colour);
  surface->FillRect(left, top, right, bottom);
}

// The creation record of an inner widget: a child of parent in its environment, with an automatic
// ID and the parent's handler for it.
inline GUIB_WindowParams GUIB_iChildParams(c_GUIB_Window* parent, int32_t x, int32_t y, int32_t w, int32_t h,
                                           GUIB_Handler handler, void* data) {
  GUIB_WindowParams params = GUIB_MakeParams(parent, parent->GetEnvironment(), x, y, w, h);
  params.handler = handler;
  params.handlerData = data;
  return params;
}

// An integer property of the environment (0 when it is not set).
inline int32_t GUIB_iProperty(const c_GUIB_Environment* env, uint32_t index) {
  uintptr_t value = 0;
  env->GetProperty(index, &value);
  return int32_t(value);
}

// The environment's default font with a new reference, or null.
inline c_GUIB_Font* GUIB_iDefaultFont(const c_GUIB_Environment* env) {
  uintptr_t font = 0;
  if (env->GetProperty(GUIB_EP_FONT_DEFAULT, &font) != W_OK) return nullptr;
  return reinterpret_cast<c_GUIB_Font*>(font);
}

// The line height of a font, 0 without one.
inline int32_t GUIB_iLineHeight(const c_GUIB_Font* font) {
  int32_t line = 0, ascent = 0;
  if (font) font->GetMetrics(&line, &ascent);
  return line;
}
