// Platform layer: narrow (8-bit) and wide (UTF-16) string helpers, number parsing,
// comment stripping for the text database, and bounded formatting.
#pragma once

#include <cstdarg>

#include "platform/w_base.h"

// Comparison results are 0 equal, 1 first greater, 2 first smaller (not the C sign convention).
inline constexpr int W_CMP_EQUAL = 0;
inline constexpr int W_CMP_GREATER = 1;
inline constexpr int W_CMP_SMALLER = 2;

// ---- Narrow strings --------------------------------------------------------------------------
int W_StrCopy(char* dst, const char* src);
// Bounded copy: the length copied, or -1 when src does not fit in capacity (dst then holds the
// cut prefix, terminated). Callers that must not cut a name check for -1.
int W_StrCopyN(char* dst, size_t capacity, const char* src);
int W_StrLen(const char* s);
int W_StrCompare(const char* a, const char* b);
int W_StrUpper(char* s);
int W_StrLower(char* s);
// Tokens one after another, each terminated; leading delimiters dropped, runs count as one.
int W_StrSplit(char* dst, const char* src, const char* delimiters);
// The path up to and including its last backslash; "" and 0 without one, or when that part and
// its terminator do not fit in `capacity` bytes (W_MAX_PATH in the short form). dst may be path.
int W_GetPath(char* dst, size_t capacity, const char* path);
int W_GetPath(char* dst, const char* path);
W_Result W_StrToInt(int32_t* out, const char* s);

// ---- Wide strings ----------------------------------------------------------------------------
int W_WStrCopy(W_WChar* dst, const W_WChar* src);
int W_WStrCopyN(W_WChar* dst, size_t capacity, const W_WChar* src);
int W_WStrLen(const W_WChar* s);
int W_WStrCompare(const W_WChar* a, const W_WChar* b);
int W_WStrUpper(W_WChar* dst, const W_WChar* src);
W_Result W_WStrToInt(int32_t* out, const W_WChar* s);
// Each byte becomes the unit of the same value.
int W_StrToWStr(W_WChar* dst, const char* src);
// Units of 256 and above become '?'.
int W_WStrToStr(char* dst, const W_WChar* src);
// Removes // and /* */ comments from one line; *inBlock carries an open block comment across lines.
void W_WStripComments(W_WChar* dst, const W_WChar* src, uint8_t* inBlock);

// ---- Formatting ------------------------------------------------------------------------------
// printf-style formatting into a buffer of `capacity` units, never writing past it.
// Conversions: d i u x X o c s % with flags (- + space # 0), width and precision (also *), and the
// length modifiers h l ll z. In a narrow format %s takes a narrow string and %ls a wide one; in a
// wide format %s takes a wide string and %hs a narrow one. An unknown conversion is copied as text
// and consumes no argument, not even for a '*'. Widths and precisions stop at 4096. Returns the units written without the terminator, or -1 when the text
// did not fit (the buffer then holds the cut text, terminated).
int W_Format(char* dst, size_t capacity, const char* format, ...);
int W_VFormat(char* dst, size_t capacity, const char* format, va_list args);
int W_WFormat(W_WChar* dst, size_t capacity, const W_WChar* format, ...);
int W_WVFormat(W_WChar* dst, size_t capacity, const W_WChar* format, va_list args);

// What a format reads from its arguments, in order: for each conversion that reads one, a '*' for
// each width or precision taken from the arguments, the length modifier and the letter ("d" for
// "%5d%%", "*s" for "%.*s", "lu" for "%lu"). -1 if that does not fit in `capacity`. Formats that
// come from data files are checked with this before they are used.
int W_FormatConversions(char* dst, size_t capacity, const char* format);
int W_WFormatConversions(char* dst, size_t capacity, const W_WChar* format);
