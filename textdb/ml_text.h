// Multi-language text database: the loader of the text files and the table of numbered text
// slots that carries every text and many settings of the installer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/w_base.h"

// ---- Limits ----------------------------------------------------------------------------------
inline constexpr int ML_SLOT_COUNT = 1001;          // slots 0 to 1000
inline constexpr unsigned ML_SLOT_FALLBACK = 1000;  // read for every unset slot
// The text of the not-enough-disk-space message; a format taking the required megabytes.
inline constexpr unsigned ML_SLOT_DISK_SPACE_FORMAT = 56;
// Wide characters of the error text, terminator included.
inline constexpr int ML_ERROR_TEXT_CHARS = 512;
// The longest define name (the narrow copy is made in a 512-byte buffer).
inline constexpr int ML_DEFINE_NAME_MAX = 511;
// The files are hand-edited texts of a few hundred lines. These bounds keep a damaged or hostile
// file from making the loader allocate without end (a define that doubles the previous one on
// every line grows exponentially).
inline constexpr int ML_TEXT_MAX_CHARS = 65535;             // one expanded text
inline constexpr size_t ML_DEFINES_MAX_CHARS = 4u << 20;    // all defines of one file together
inline constexpr uint64_t ML_FILE_MAX_BYTES = 16u << 20;    // one text file

struct ML_Definition {
  const char* language;  // for example "ENG"
  const char* file;      // for example "Data.txt"
};

// ---- Reading files ---------------------------------------------------------------------------
// How the loader gets a file's bytes: the archive layer's open, size, read and close. Until a
// reader is set, every load of a named file fails as if the file did not exist.
struct ML_FileAccess {
  W_Handle (*open)(const char* fileName);  // 0 when the file cannot be opened
  uint64_t (*getSize)(W_Handle file);      // all ones on failure
  uint32_t (*read)(W_Handle file, void* dst, uint32_t bytes);  // bytes read
  void (*close)(W_Handle file);
};
// Keeps the pointer; null removes the reader.
void ML_SetFileAccess(const ML_FileAccess* access);

// ---- Loading ---------------------------------------------------------------------------------
// Empties the table, sets slot 1000 to the empty text, then loads the definition's file.
bool ML_Load(const ML_Definition* definition);
// Loads the definition's file on top of what the table holds.
bool ML_LoadLanguage(const ML_Definition* definition);
// Reads and parses one file. False when it cannot be opened or fully read (no message, table
// unchanged), when memory runs out, or on a parse error (shown in a message box).
bool ML_LoadDefinition(const char* fileName, const char* language);
// The file's bytes as they were read: encoding detection, then ML_ParseDefinition.
bool ML_iLoadBuffer(const uint8_t* bytes, size_t size, const char* language);
// The parser. `text` holds `count` units and room for one more (it is terminated there); the
// parser writes into it. A parse error is shown in a message box and returns false; the slots
// stored before the faulty line stay stored.
bool ML_ParseDefinition(W_WChar* text, int count, const W_WChar* language);
// The message of the last failed load, with its line suffix.
const W_WChar* ML_GetErrorText();

// The defines of one file (opaque; see ml_parse.h for the parser's own use).
struct ML_DefineTable;
// Expands $NAME$ references with the defines of `defines` (may be null). With `result`, hands
// the expanded text (W_Free it) and its length to the caller; otherwise stores the text into
// `slot` after escape processing. On failure writes a message into `errorText` (capacity
// ML_ERROR_TEXT_CHARS, may be null) and returns false.
bool ML_ExpandText(const ML_DefineTable* defines, int slot, const W_WChar* text, W_WChar* errorText,
                   W_WChar** result, int* resultLength);
// \n, \\ and \/ become LF, \ and /; any other backslash stays with what follows it. dst may be
// src. Returns the length written.
int ML_Unescape(W_WChar* dst, const W_WChar* src);

// ---- The string table ------------------------------------------------------------------------
// Getters read slot 1000 for a number above 1000 and for an unset slot; they return null only
// when slot 1000 itself is unset. A returned text stays valid until its slot changes.
const char* ML_GetString(unsigned slot);
const W_WChar* ML_GetStringW(unsigned slot);
// The stored length of the slot read (counted before escape processing for loaded texts).
int ML_GetStringEx(unsigned slot, const char** text);
// True and the number when the slot's narrow text (fallback included) reads as a number; false
// for a slot above 1000 or a text that does not read. `out` is written only on success.
bool ML_GetNumber(unsigned slot, int32_t* out);
// Whether the slot itself holds a text (no fallback).
bool ML_IsSet(unsigned slot);
// Stores a copy of a narrow text; null unsets the slot. A slot above 1000 is left alone.
void ML_SetString(unsigned slot, const char* text);
// The same for a wide text; its narrow form is narrowed as W_WStrToStr narrows.
void ML_SetStringW(unsigned slot, const W_WChar* text);
// Unsets every slot.
void ML_Free();

// ---- Slot texts used as formats ----------------------------------------------------------------
// How many integer conversions the format holds (0 or 1), or -1 when it is not a format that can
// be given one int safely: more than one conversion, a conversion other than d i u x X o, a
// length modifier, or a '*' width or precision. Letters the formatter does not know are text.
int ML_CheckIntFormat(const W_WChar* format);
// Formats the slot's wide text with one int into dst (capacity units). A slot text that does not
// pass ML_CheckIntFormat is copied as it stands. Returns the units written, or -1 when the text
// was cut to fit (dst then holds the cut text, terminated).
int ML_FormatSlotInt(W_WChar* dst, size_t capacity, unsigned slot, int value);
