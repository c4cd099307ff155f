/*
 * Implements the narrow and UTF-16 string helpers, mostly through templates that serve both
 * widths, so a change to one of those alters both families. The public functions forward to them
 * or walk the text themselves. A null source reads as an empty string, and a null destination
 * returns before anything is written. Number parsing has one implementation: wide text is narrowed
 * first and then parsed as bytes. No state is kept between calls; an open block comment lives in
 * the caller's variable.
 */
#include "platform/w_string.h"

#include <cstring>
#include <type_traits>

namespace {

// Does no bounds check: dst needs room for the whole source and its terminator.
template <typename Ch>
int iCopy(Ch* dst, const Ch* src) {
  if (!dst) return 0;
  int n = 0;
  if (src)
    for (; src[n]; ++n) dst[n] = src[n];
  dst[n] = 0;
  return n;
}

template <typename Ch>
int iCopyN(Ch* dst, size_t capacity, const Ch* src) {
  if (!dst || capacity == 0) return -1;
  size_t n = 0;
  if (src) {
    for (; src[n]; ++n) {
      // Keeps one unit free for the terminator. With capacity 4, "abc" returns 3, while "abcd"
      // stops at n = 3, leaves "abc" and returns -1.
      if (n + 1 >= capacity) {
        dst[n] = 0;
        return -1;
      }
      dst[n] = src[n];
    }
  }
  dst[n] = 0;
  return static_cast<int>(n);
}

template <typename Ch>
int iLen(const Ch* s) {
  int n = 0;
  if (s)
    while (s[n]) ++n;
  return n;
}

template <typename Ch>
int iCompare(const Ch* a, const Ch* b) {
  using U = std::make_unsigned_t<Ch>;
  static const Ch empty[1] = {0};
  if (!a) a = empty;
  if (!b) b = empty;
  for (;; ++a, ++b) {
    // Compared unsigned, so that bytes from 0x80 up sort after ASCII even where char is signed. A
    // string that ends first meets its 0 here, so "ab" against "abc" gives W_CMP_SMALLER.
    const U ca = static_cast<U>(*a), cb = static_cast<U>(*b);
    if (ca != cb) return ca > cb ? W_CMP_GREATER : W_CMP_SMALLER;
    if (ca == 0) return W_CMP_EQUAL;
  }
}

template <typename Ch>
Ch iUpper(Ch c) {
  // Changes ASCII letters only, whatever the locale.
  return (c >= 'a' && c <= 'z') ? static_cast<Ch>(c - 'a' + 'A') : c;
}

template <typename Ch>
Ch iLower(Ch c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<Ch>(c - 'A' + 'a') : c;
}

}  // namespace

int W_StrCopy(char* dst, const char* src) { return iCopy(dst, src); }
int W_StrCopyN(char* dst, size_t capacity, const char* src) { return iCopyN(dst, capacity, src); }
int W_StrLen(const char* s) { return iLen(s); }
int W_StrCompare(const char* a, const char* b) { return iCompare(a, b); }

int W_StrUpper(char* s) {
  if (!s) return 0;
  int n = 0;
  for (; s[n]; ++n) s[n] = iUpper(s[n]);
  return n;
}

int W_StrLower(char* s) {
  if (!s) return 0;
  int n = 0;
  for (; s[n]; ++n) s[n] = iLower(s[n]);
  return n;
}

// With "," as delimiter, ",a,,b" becomes "a", "b" and a further terminator, and returns 2. dst
// needs up to the source length plus 2 bytes, also when splitting in place.
int W_StrSplit(char* dst, const char* src, const char* delimiters) {
  if (!dst) return 0;
  int count = 0;
  bool open = false;
  char* out = dst;
  // Reading stays ahead of writing, so dst may be src itself.
  for (const char* p = src ? src : ""; *p; ++p) {
    if (delimiters && std::strchr(delimiters, *p)) {
      if (open) {
        *out++ = 0;
        ++count;
        open = false;
      }
    } else {
      *out++ = *p;
      open = true;
    }
  }
  // Closes a last token that no delimiter followed.
  if (open) {
    *out++ = 0;
    ++count;
  }
  *out++ = 0;
  if (count == 0) *out = 0;  // an empty result is two terminators
  return count;
}

int W_GetPath(char* dst, const char* path) { return W_GetPath(dst, W_MAX_PATH, path); }

int W_GetPath(char* dst, size_t capacity, const char* path) {
  if (!dst || capacity == 0) return 0;
  size_t cut = 0;
  if (path)
    for (size_t n = 0; path[n]; ++n)
      if (path[n] == '\\') cut = n + 1;
  // A directory part that does not fit with its terminator is no directory at all.
  if (cut >= capacity) cut = 0;
  // memmove, since dst may overlap path.
  std::memmove(dst, path ? path : "", cut);
  dst[cut] = 0;
  return static_cast<int>(cut);
}

// Only a lower-case "0x" selects hexadecimal, and it cannot follow a minus: "-0x10" fails at the
// x. On failure *out is left unchanged.
W_Result W_StrToInt(int32_t* out, const char* s) {
  if (!s || !*s) return W_ERR_EMPTY;
  uint32_t base = 10;
  bool negative = false;
  if (s[0] == '0' && s[1] == 'x') {
    base = 16;
    s += 2;
  } else if (s[0] == '-') {
    negative = true;
    ++s;
  }
  uint32_t value = 0;  // unsigned: wraps like the 32-bit arithmetic it stands for
  for (; *s; ++s) {
    uint32_t digit;
    const char c = *s;
    if (c >= '0' && c <= '9')
      digit = static_cast<uint32_t>(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = static_cast<uint32_t>(c - 'a' + 10);
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = static_cast<uint32_t>(c - 'A' + 10);
    else
      return W_ERR_PARAM;
    value = value * base + digit;
  }
  // Negating as unsigned lets "-2147483648" through without signed overflow; likewise "0xFFFFFFFF"
  // yields -1.
  if (out) *out = static_cast<int32_t>(negative ? 0u - value : value);
  return W_OK;
}

int W_WStrCopy(W_WChar* dst, const W_WChar* src) { return iCopy(dst, src); }
int W_WStrCopyN(W_WChar* dst, size_t capacity, const W_WChar* src) {
  return iCopyN(dst, capacity, src);
}
int W_WStrLen(const W_WChar* s) { return iLen(s); }
int W_WStrCompare(const W_WChar* a, const W_WChar* b) { return iCompare(a, b); }

int W_WStrUpper(W_WChar* dst, const W_WChar* src) {
  if (!dst) return 0;
  int n = 0;
  if (src)
    for (; src[n]; ++n) dst[n] = iUpper(src[n]);
  dst[n] = 0;
  return n;
}

W_Result W_WStrToInt(int32_t* out, const W_WChar* s) {
  const int len = W_WStrLen(s);
  char* narrow = static_cast<char*>(W_Alloc(static_cast<size_t>(len) + 1));
  if (!narrow) return W_ERR_MEMORY;
  // Writes one byte per unit, so len + 1 is enough. A unit of 256 or above turns into '?', which
  // the parser rejects.
  W_WStrToStr(narrow, s);
  const W_Result result = W_StrToInt(out, narrow);
  W_Free(narrow);
  return result;
}

int W_StrToWStr(W_WChar* dst, const char* src) {
  if (!dst) return 0;
  int n = 0;
  // Without the uint8_t cast, a signed char 0xE9 would widen to 0xFFE9.
  if (src)
    for (; src[n]; ++n) dst[n] = static_cast<uint8_t>(src[n]);
  dst[n] = 0;
  return n;
}

int W_WStrToStr(char* dst, const W_WChar* src) {
  if (!dst) return 0;
  int n = 0;
  if (src)
    for (; src[n]; ++n) dst[n] = src[n] < 256 ? static_cast<char>(src[n]) : '?';
  dst[n] = 0;
  return n;
}

// Quotes have no special meaning, so a // inside quoted text also cuts the line.
void W_WStripComments(W_WChar* dst, const W_WChar* src, uint8_t* inBlock) {
  if (!dst) return;
  uint8_t block = inBlock ? *inBlock : 0;
  W_WChar* out = dst;
  // Reading stays ahead of writing, so dst may be src itself.
  for (const W_WChar* p = src ? src : u""; *p; ++p) {
    if (block) {
      if (p[0] == '*' && p[1] == '/') {
        block = 0;
        ++p;
      }
    } else if (p[0] == '/' && p[1] == '/') {
      break;
    } else if (p[0] == '/' && p[1] == '*') {
      block = 1;
      ++p;
    } else {
      *out++ = *p;
    }
  }
  *out = 0;
  if (inBlock) *inBlock = block;
}
