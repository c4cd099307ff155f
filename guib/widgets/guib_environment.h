// GUI library: the environment, one per GUI, that supplies the defaults every widget copies at
// construction (colours, look, text format, cue objects, fonts), the metrics and timings the
// widget classes read, the registry of widgets by ID and a table of shared images. GUIB_Init
// starts the library (environment, caption table, default font); GUIB_Exit ends it.
#pragma once

#include <cstdint>

#include "guib/graphics/guib_bitmap.h"
#include "guib/graphics/guib_font.h"
#include "platform/w_base.h"
#include "platform/w_list.h"

// The widget base class. The registry only stores pointers to widgets, so it does not need it.
class c_GUIB_Window;

// The GUI library's own result codes.
inline constexpr W_Result GUIB_ERR_NOT_SET = 9;      // an empty font property
inline constexpr W_Result GUIB_ERR_ID_IN_USE = 18;   // a widget ID that is already registered

// Property indices. Colours are ARGB; the text and background defaults are the colour table
// entries the widgets copy (the comments name the entry).
inline constexpr uint32_t GUIB_EP_TEXT_NORMAL = 0;        // text 0
inline constexpr uint32_t GUIB_EP_TEXT_HOVER = 1;         // text 4
inline constexpr uint32_t GUIB_EP_TEXT_DISABLED = 3;      // text 6
inline constexpr uint32_t GUIB_EP_TEXT_PRESSED = 4;       // text 7
inline constexpr uint32_t GUIB_EP_TEXT_MARK = 5;          // text 8
inline constexpr uint32_t GUIB_EP_TEXT_SURFACE = 6;       // text 1
inline constexpr uint32_t GUIB_EP_TEXT_FIELD = 7;         // text 2
inline constexpr uint32_t GUIB_EP_BG_NORMAL = 8;          // background 0
inline constexpr uint32_t GUIB_EP_BG_SURFACE = 9;         // background 1
inline constexpr uint32_t GUIB_EP_BG_FIELD = 10;          // background 2
inline constexpr uint32_t GUIB_EP_BG_HOVER = 11;          // background 4
inline constexpr uint32_t GUIB_EP_STORED_COLOUR = 12;     // stored only
inline constexpr uint32_t GUIB_EP_BG_DISABLED = 13;       // background 6
inline constexpr uint32_t GUIB_EP_BG_PRESSED = 14;        // background 7
inline constexpr uint32_t GUIB_EP_BG_FRAME = 15;          // background 3
inline constexpr uint32_t GUIB_EP_BG_MARK = 16;           // background 8
inline constexpr uint32_t GUIB_EP_FONT_DEFAULT = 17;      // shared: stored with a reference
inline constexpr uint32_t GUIB_EP_FONT_2 = 18;            // copied into a font of its own
inline constexpr uint32_t GUIB_EP_FONT_3 = 19;            // copied into a font of its own
inline constexpr uint32_t GUIB_EP_TICK = 20;              // ms between timer broadcasts
inline constexpr uint32_t GUIB_EP_SMALL_SIZE = 21;        // check box, empty tree icons
inline constexpr uint32_t GUIB_EP_ELEMENT_SIZE = 22;      // scroll bar, list row, title bar
inline constexpr uint32_t GUIB_EP_STORED_SIZE = 23;       // stored only
inline constexpr uint32_t GUIB_EP_BUTTON_WIDTH = 24;      // message box buttons
inline constexpr uint32_t GUIB_EP_BUTTON_HEIGHT = 25;
inline constexpr uint32_t GUIB_EP_LOOK = 26;              // look of new widgets
inline constexpr uint32_t GUIB_EP_TEXT_FORMAT = 27;       // text format of new widgets
inline constexpr uint32_t GUIB_EP_CUE_0 = 28;             // cue slots 0 to 2 of new widgets
inline constexpr uint32_t GUIB_EP_CUE_1 = 29;
inline constexpr uint32_t GUIB_EP_CUE_2 = 30;
inline constexpr uint32_t GUIB_EP_CUE_CHECK = 31;         // check boxes, scroll bar arrows
inline constexpr uint32_t GUIB_EP_SPARE_0 = 32;           // read by nobody
inline constexpr uint32_t GUIB_EP_SPARE_1 = 33;
inline constexpr uint32_t GUIB_EP_CUE_3 = 34;             // cue slots 3 and 4 of new widgets
inline constexpr uint32_t GUIB_EP_CUE_4 = 35;
inline constexpr uint32_t GUIB_EP_REPEAT_DELAY = 36;      // ms before a held button repeats
inline constexpr uint32_t GUIB_EP_REPEAT_INTERVAL = 37;   // ms between repeats
inline constexpr uint32_t GUIB_EP_COUNT = 38;

// The first ID NewId hands out is one above this.
inline constexpr uint32_t GUIB_ID_AUTOMATIC_BASE = 0x80000000;

class c_GUIB_Environment {
 public:
  c_GUIB_Environment();
  ~c_GUIB_Environment();
  c_GUIB_Environment(const c_GUIB_Environment&) = delete;
  c_GUIB_Environment& operator=(const c_GUIB_Environment&) = delete;

  // Values are colours, integers, cue object pointers, or (17 to 19) c_GUIB_Font pointers.
  // W_ERR_BADCODE for an index outside the table (2 included). A font comes out with a new
  // reference, or GUIB_ERR_NOT_SET (out untouched) when the slot is empty.
  W_Result GetProperty(uint32_t index, uintptr_t* out) const;
  // Font 17 keeps the given font (a new reference); fonts 18 and 19 get a copy of it. A null
  // font empties the slot.
  W_Result SetProperty(uint32_t index, uintptr_t value);

  // The registry of widgets by ID; it holds no references. GUIB_ERR_ID_IN_USE for a taken ID.
  W_Result RegisterWindow(c_GUIB_Window* widget, uint32_t id);
  // Removes the ID only while it stands for this widget, so that a widget that was refused
  // its ID cannot take the registration of the widget that holds it.
  void UnregisterWindow(c_GUIB_Window* widget, uint32_t id);
  // The registered widget, without a reference (the widget core's FindById adds one), or null.
  c_GUIB_Window* FindRegistered(uint32_t id) const;
  // The registered widget with a new reference, or null (defined with the widget core).
  c_GUIB_Window* FindById(uint32_t id) const;
  uint32_t NewId() { return ++m_IdCounter; }

  // Stores a copy of the bitmap under the key (replacing what was there): the caller keeps its
  // own and may reuse it.
  W_Result SetImage(int32_t key, const c_GUIB_Bitmap* bitmap);
  // The stored bitmap with a new reference; W_ERR_NOTDONE for a missing key, W_ERR_EMPTY when
  // no image is stored at all.
  W_Result GetImage(int32_t key, c_GUIB_Bitmap** out) const;

 private:
  static bool iIsFont(uint32_t index) { return index >= GUIB_EP_FONT_DEFAULT && index <= GUIB_EP_FONT_3; }

  W_List* m_Registry = nullptr;
  uint32_t m_IdCounter = GUIB_ID_AUTOMATIC_BASE;
  // Every property but the fonts, by index.
  uintptr_t m_Values[GUIB_EP_COUNT] = {};
  c_GUIB_Font* m_Fonts[3] = {};
  W_List* m_Images = nullptr;
};

// Starts the library: the caption table, the environment and (unless makeFont points to 0) the
// default font rasterised from the system's "Tahoma". 0, or 1 with the existing environment when
// the library is already started.
int GUIB_Init(const int* makeFont, c_GUIB_Environment** out);
// Ends the library: destroys the environment (every widget must be gone) and the captions.
void GUIB_Exit();
