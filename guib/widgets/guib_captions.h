// GUI library: the caption table, the library's standard texts (message box buttons, the words
// of the drive list) in 1001 numbered entries. Entry 1000 is the fallback that every empty entry
// and every index past the table reads. The library fills the defaults at start; the
// application replaces what it translates.
#pragma once

#include <cstdint>

#include "platform/w_base.h"

inline constexpr uint32_t GUIB_CAPTION_COUNT = 1001;
inline constexpr uint32_t GUIB_CAPTION_FALLBACK = 1000;

// Message box buttons and drive list words.
inline constexpr uint32_t GUIB_CAPTION_OK = 1;
inline constexpr uint32_t GUIB_CAPTION_CANCEL = 2;
inline constexpr uint32_t GUIB_CAPTION_RETRY = 3;
inline constexpr uint32_t GUIB_CAPTION_YES = 4;
inline constexpr uint32_t GUIB_CAPTION_NO = 5;
inline constexpr uint32_t GUIB_CAPTION_BACK = 6;
inline constexpr uint32_t GUIB_CAPTION_PREVIOUS = 7;
inline constexpr uint32_t GUIB_CAPTION_NEXT = 8;
inline constexpr uint32_t GUIB_CAPTION_AGREE = 9;
inline constexpr uint32_t GUIB_CAPTION_FREE = 256;
inline constexpr uint32_t GUIB_CAPTION_DRIVE_UNKNOWN = 257;
inline constexpr uint32_t GUIB_CAPTION_DRIVE_REMOVABLE = 258;
inline constexpr uint32_t GUIB_CAPTION_DRIVE_FIXED = 259;
inline constexpr uint32_t GUIB_CAPTION_DRIVE_NETWORK = 260;
inline constexpr uint32_t GUIB_CAPTION_DRIVE_CDROM = 261;
inline constexpr uint32_t GUIB_CAPTION_DRIVE_RAM = 262;

struct GUI_MultiLanguage {
  // Sets the entry from a narrow or wide text (both copies are kept); null clears it. Indices
  // past the table are ignored.
  static void SetA(uint32_t index, const char* text);
  static void SetW(uint32_t index, const W_WChar* text);
  // The entry's wide text; an empty entry and an index past the table read the fallback entry.
  // Never null.
  static const W_WChar* GetW(uint32_t index);
  // The same narrow.
  static const char* GetA(uint32_t index);

  // Clears every entry and fills the defaults (entry 1000 = ""). Called by GUIB_Init.
  static void iInit();
  // Frees every entry. Called by GUIB_Exit.
  static void iExit();
};
