// The one formatting engine behind W_Format and W_WFormat. Written here rather than taken from
// the C library because Linux has no 16-bit swprintf and because every write must stay inside the
// destination's capacity on both platforms.
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "platform/w_string.h"

namespace {

template <typename Ch>
class Output {
 public:
  Output(Ch* dst, size_t capacity) : dst_(dst), capacity_(capacity) {}

  void Put(Ch c) {
    if (dst_ && written_ + 1 < capacity_)
      dst_[written_++] = c;
    else
      overflow_ = true;
  }
  void Repeat(Ch c, int count) {
    for (int i = 0; i < count; ++i) Put(c);
  }
  int Finish() {
    if (!dst_ || capacity_ == 0) return -1;
    dst_[written_] = 0;
    return overflow_ ? -1 : static_cast<int>(written_);
  }

 private:
  Ch* dst_;
  size_t capacity_;
  size_t written_ = 0;
  bool overflow_ = false;
};

// The widest field and the longest precision obeyed: beyond any buffer the system uses, they
// would only be a way to stall the writer.
constexpr int kLargestField = 4096;

struct Directive {
  bool left = false, plus = false, space = false, alt = false, zero = false;
  int width = 0;
  int precision = -1;
  enum Length { kNone, kShort, kChar, kLong, kLongLong, kSize } length = kNone;
  char conversion = 0;
  bool starWidth = false, starPrecision = false;  // taken from the arguments
  // Whether the directive reads arguments at all: its '*' values and then its own value. A
  // letter the engine does not know reads nothing, not even its stars, so that what a check
  // lists and what the engine takes are the same by construction.
  bool reads = false;
  int Stars() const { return int(starWidth) + int(starPrecision); }
};

// The conversions that read an argument; any other letter is printed as text.
bool ReadsArgument(char conversion) {
  return conversion && std::strchr("diuxXocs", conversion) != nullptr;
}

// Digits of a width or precision, clamped: reading stops counting once past the clamp, so that
// no run of digits can overflow.
template <typename Ch>
int ReadCount(const Ch*& p) {
  int value = 0;
  for (; *p >= '0' && *p <= '9'; ++p)
    if (value <= kLargestField) value = value * 10 + (*p - '0');
  return value > kLargestField ? kLargestField : value;
}

// Reads flags, width, precision and length after a '%'; `p` is left on the conversion letter
// (or on the terminator). Reads no argument: TakeStars does that for a directive that reads.
template <typename Ch>
Directive ParseDirective(const Ch*& p) {
  Directive directive;
  for (;; ++p) {
    if (*p == '-') directive.left = true;
    else if (*p == '+') directive.plus = true;
    else if (*p == ' ') directive.space = true;
    else if (*p == '#') directive.alt = true;
    else if (*p == '0') directive.zero = true;
    else break;
  }
  if (*p == '*') {
    directive.starWidth = true;
    ++p;
  } else {
    directive.width = ReadCount(p);
  }
  if (*p == '.') {
    ++p;
    directive.precision = 0;
    if (*p == '*') {
      directive.starPrecision = true;
      ++p;
    } else {
      directive.precision = ReadCount(p);
    }
  }
  if (*p == 'h') {
    ++p;
    directive.length = Directive::kShort;
    if (*p == 'h') {
      ++p;
      directive.length = Directive::kChar;
    }
  } else if (*p == 'l') {
    ++p;
    directive.length = Directive::kLong;
    if (*p == 'l') {
      ++p;
      directive.length = Directive::kLongLong;
    }
  } else if (*p == 'z') {
    ++p;
    directive.length = Directive::kSize;
  }
  directive.conversion = (*p > 0 && *p < 128) ? static_cast<char>(*p) : 0;
  directive.reads = ReadsArgument(directive.conversion);
  return directive;
}

// The '*' width and precision of a directive that reads, taken from the arguments in order.
// A negative width means left alignment (clamped like written digits); a negative precision
// means none.
void TakeStars(Directive& directive, va_list& args) {
  if (directive.starWidth) {
    const int width = va_arg(args, int);
    if (width < 0) directive.left = true;
    directive.width = width < -kLargestField || width > kLargestField ? kLargestField : width < 0 ? -width : width;
  }
  if (directive.starPrecision) {
    const int precision = va_arg(args, int);
    directive.precision = precision < 0 ? -1 : precision > kLargestField ? kLargestField : precision;
  }
}

template <typename Ch>
void PutInteger(Output<Ch>& out, const Directive& directive, uint64_t magnitude, bool negative) {
  const unsigned base = directive.conversion == 'o' ? 8 : (directive.conversion == 'x' || directive.conversion == 'X') ? 16 : 10;
  const char* digitSet = directive.conversion == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
  char digits[32];
  int count = 0;
  while (magnitude) {
    digits[count++] = digitSet[magnitude % base];
    magnitude /= base;
  }
  const int minDigits = directive.precision < 0 ? 1 : directive.precision;
  const int zeros = count < minDigits ? minDigits - count : 0;
  const char sign = negative ? '-' : directive.plus ? '+' : directive.space ? ' ' : 0;
  const char* prefix = "";
  if (directive.alt && count > 0 && base == 16) prefix = directive.conversion == 'X' ? "0X" : "0x";
  if (directive.alt && base == 8 && zeros == 0 && count > 0) prefix = "0";
  int prefixLen = 0;
  while (prefix[prefixLen]) ++prefixLen;
  const int body = (sign ? 1 : 0) + prefixLen + zeros + count;
  int pad = directive.width > body ? directive.width - body : 0;
  const bool zeroPad = directive.zero && !directive.left && directive.precision < 0;
  if (!directive.left && !zeroPad) out.Repeat(' ', pad);
  if (sign) out.Put(static_cast<Ch>(sign));
  for (int i = 0; i < prefixLen; ++i) out.Put(static_cast<Ch>(prefix[i]));
  if (zeroPad) out.Repeat('0', pad);
  out.Repeat('0', zeros);
  while (count) out.Put(static_cast<Ch>(digits[--count]));
  if (directive.left) out.Repeat(' ', pad);
}

template <typename Ch, typename Src>
void PutString(Output<Ch>& out, const Directive& directive, const Src* s) {
  static const Src kNull[] = {'(', 'n', 'u', 'l', 'l', ')', 0};
  if (!s) s = kNull;
  int len = 0;
  while (s[len] && (directive.precision < 0 || len < directive.precision)) ++len;
  const int pad = directive.width > len ? directive.width - len : 0;
  if (!directive.left) out.Repeat(' ', pad);
  for (int i = 0; i < len; ++i) {
    // Narrowing turns units that do not fit into '?', as everywhere in the system.
    const uint32_t unit = static_cast<std::make_unsigned_t<Src>>(s[i]);
    out.Put(sizeof(Ch) == 1 && unit > 0xFF ? Ch('?') : static_cast<Ch>(unit));
  }
  if (directive.left) out.Repeat(' ', pad);
}

template <typename Ch>
int FormatEngine(Ch* dst, size_t capacity, const Ch* format, va_list args) {
  Output<Ch> out(dst, capacity);
  va_list ap;
  va_copy(ap, args);
  static const Ch kEmpty[1] = {0};
  for (const Ch* p = format ? format : kEmpty; *p; ++p) {
    if (*p != '%') {
      out.Put(*p);
      continue;
    }
    const Ch* start = p++;
    Directive directive = ParseDirective(p);
    if (directive.reads) TakeStars(directive, ap);
    switch (directive.conversion) {
      case '%':
        out.Put('%');
        break;
      case 'd':
      case 'i': {
        int64_t v;
        switch (directive.length) {
          case Directive::kLong: v = va_arg(ap, long); break;
          case Directive::kLongLong: v = va_arg(ap, long long); break;
          case Directive::kSize: v = va_arg(ap, ptrdiff_t); break;
          case Directive::kShort: v = static_cast<short>(va_arg(ap, int)); break;
          case Directive::kChar: v = static_cast<signed char>(va_arg(ap, int)); break;
          default: v = va_arg(ap, int); break;
        }
        PutInteger(out, directive, v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v), v < 0);
        break;
      }
      case 'u':
      case 'x':
      case 'X':
      case 'o': {
        uint64_t v;
        switch (directive.length) {
          case Directive::kLong: v = va_arg(ap, unsigned long); break;
          case Directive::kLongLong: v = va_arg(ap, unsigned long long); break;
          case Directive::kSize: v = va_arg(ap, size_t); break;
          case Directive::kShort: v = static_cast<unsigned short>(va_arg(ap, unsigned)); break;
          case Directive::kChar: v = static_cast<unsigned char>(va_arg(ap, unsigned)); break;
          default: v = va_arg(ap, unsigned); break;
        }
        Directive unsignedDirective = directive;
        unsignedDirective.plus = unsignedDirective.space = false;
        PutInteger(out, unsignedDirective, v, false);
        break;
      }
      case 'c': {
        const Ch c[2] = {static_cast<Ch>(va_arg(ap, int)), 0};
        PutString(out, directive, c);
        break;
      }
      case 's': {
        // The string's own width is the format's, unless the length modifier names the other.
        const bool wideArg = sizeof(Ch) == 1 ? directive.length == Directive::kLong : directive.length != Directive::kShort;
        if (wideArg)
          PutString(out, directive, va_arg(ap, const W_WChar*));
        else
          PutString(out, directive, va_arg(ap, const char*));
        break;
      }
      default:
        // Not a conversion this engine knows: the text stands as it is and no argument is read.
        for (const Ch* q = start; q <= p && *q; ++q) out.Put(*q);
        if (!*p) --p;
        break;
    }
  }
  va_end(ap);
  return out.Finish();
}

// Lists what a format reads, in order: for each argument-reading conversion its stars, its
// length modifier and its letter ("d", "*s", "lld"). It walks the format with the engine's own
// parser, so that what a check accepts is exactly what the engine will read.
template <typename Ch>
int Conversions(char* dst, size_t capacity, const Ch* format) {
  if (!dst || capacity == 0) return -1;
  static const char* const kLengthText[] = {"", "h", "hh", "l", "ll", "z"};
  size_t n = 0;
  auto put = [&](char c) {
    if (n + 1 >= capacity) return false;
    dst[n++] = c;
    return true;
  };
  for (const Ch* p = format; p && *p; ++p) {
    if (*p != '%') continue;
    ++p;
    const Directive directive = ParseDirective(p);
    if (!*p) break;
    if (!directive.reads) continue;
    bool fits = true;
    for (int i = 0; i < directive.Stars(); ++i) fits = fits && put('*');
    for (const char* l = kLengthText[directive.length]; *l; ++l) fits = fits && put(*l);
    if (!(fits && put(directive.conversion))) {
      dst[n] = 0;
      return -1;
    }
  }
  dst[n] = 0;
  return static_cast<int>(n);
}

}  // namespace

int W_VFormat(char* dst, size_t capacity, const char* format, va_list args) {
  return FormatEngine(dst, capacity, format, args);
}

int W_Format(char* dst, size_t capacity, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = W_VFormat(dst, capacity, format, args);
  va_end(args);
  return n;
}

int W_WVFormat(W_WChar* dst, size_t capacity, const W_WChar* format, va_list args) {
  return FormatEngine(dst, capacity, format, args);
}

int W_WFormat(W_WChar* dst, size_t capacity, const W_WChar* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = W_WVFormat(dst, capacity, format, args);
  va_end(args);
  return n;
}

int W_FormatConversions(char* dst, size_t capacity, const char* format) {
  return Conversions(dst, capacity, format);
}

int W_WFormatConversions(char* dst, size_t capacity, const W_WChar* format) {
  return Conversions(dst, capacity, format);
}
