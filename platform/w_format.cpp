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

struct Spec {
  bool left = false, plus = false, space = false, alt = false, zero = false;
  int width = 0;
  int precision = -1;
  enum Length { kNone, kShort, kChar, kLong, kLongLong, kSize } length = kNone;
  char conversion = 0;
  int stars = 0;  // widths and precisions taken from the arguments
};

// The conversions that read an argument; any other letter is printed as text.
bool ReadsArgument(char conversion) {
  return conversion && std::strchr("diuxXocs", conversion) != nullptr;
}

// Reads flags, width, precision and length after a '%'; `p` is left on the conversion letter.
// With no argument list, a '*' is only counted.
template <typename Ch>
Spec ParseSpec(const Ch*& p, va_list* args) {
  Spec spec;
  for (;; ++p) {
    if (*p == '-') spec.left = true;
    else if (*p == '+') spec.plus = true;
    else if (*p == ' ') spec.space = true;
    else if (*p == '#') spec.alt = true;
    else if (*p == '0') spec.zero = true;
    else break;
  }
  if (*p == '*') {
    ++spec.stars;
    spec.width = args ? va_arg(*args, int) : 0;
    if (spec.width < 0) {
      spec.left = true;
      spec.width = -spec.width;
    }
    ++p;
  } else {
    for (; *p >= '0' && *p <= '9'; ++p) spec.width = spec.width * 10 + (*p - '0');
  }
  if (*p == '.') {
    ++p;
    spec.precision = 0;
    if (*p == '*') {
      ++spec.stars;
      spec.precision = args ? va_arg(*args, int) : 0;
      ++p;
    } else {
      for (; *p >= '0' && *p <= '9'; ++p) spec.precision = spec.precision * 10 + (*p - '0');
    }
  }
  if (*p == 'h') {
    ++p;
    spec.length = Spec::kShort;
    if (*p == 'h') {
      ++p;
      spec.length = Spec::kChar;
    }
  } else if (*p == 'l') {
    ++p;
    spec.length = Spec::kLong;
    if (*p == 'l') {
      ++p;
      spec.length = Spec::kLongLong;
    }
  } else if (*p == 'z') {
    ++p;
    spec.length = Spec::kSize;
  }
  // Widths beyond any buffer the system uses would only be a way to stall the writer.
  if (spec.width > 4096) spec.width = 4096;
  if (spec.precision > 4096) spec.precision = 4096;
  spec.conversion = (*p > 0 && *p < 128) ? static_cast<char>(*p) : 0;
  return spec;
}

template <typename Ch>
void PutInteger(Output<Ch>& out, const Spec& spec, uint64_t magnitude, bool negative) {
  const unsigned base = spec.conversion == 'o' ? 8 : (spec.conversion == 'x' || spec.conversion == 'X') ? 16 : 10;
  const char* digitSet = spec.conversion == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
  char digits[32];
  int count = 0;
  while (magnitude) {
    digits[count++] = digitSet[magnitude % base];
    magnitude /= base;
  }
  const int minDigits = spec.precision < 0 ? 1 : spec.precision;
  const int zeros = count < minDigits ? minDigits - count : 0;
  const char sign = negative ? '-' : spec.plus ? '+' : spec.space ? ' ' : 0;
  const char* prefix = "";
  if (spec.alt && count > 0 && base == 16) prefix = spec.conversion == 'X' ? "0X" : "0x";
  if (spec.alt && base == 8 && zeros == 0 && count > 0) prefix = "0";
  int prefixLen = 0;
  while (prefix[prefixLen]) ++prefixLen;
  const int body = (sign ? 1 : 0) + prefixLen + zeros + count;
  int pad = spec.width > body ? spec.width - body : 0;
  const bool zeroPad = spec.zero && !spec.left && spec.precision < 0;
  if (!spec.left && !zeroPad) out.Repeat(' ', pad);
  if (sign) out.Put(static_cast<Ch>(sign));
  for (int i = 0; i < prefixLen; ++i) out.Put(static_cast<Ch>(prefix[i]));
  if (zeroPad) out.Repeat('0', pad);
  out.Repeat('0', zeros);
  while (count) out.Put(static_cast<Ch>(digits[--count]));
  if (spec.left) out.Repeat(' ', pad);
}

template <typename Ch, typename Src>
void PutString(Output<Ch>& out, const Spec& spec, const Src* s) {
  static const Src kNull[] = {'(', 'n', 'u', 'l', 'l', ')', 0};
  if (!s) s = kNull;
  int len = 0;
  while (s[len] && (spec.precision < 0 || len < spec.precision)) ++len;
  const int pad = spec.width > len ? spec.width - len : 0;
  if (!spec.left) out.Repeat(' ', pad);
  for (int i = 0; i < len; ++i) {
    // Narrowing turns units that do not fit into '?', as everywhere in the system.
    const uint32_t unit = static_cast<std::make_unsigned_t<Src>>(s[i]);
    out.Put(sizeof(Ch) == 1 && unit > 0xFF ? Ch('?') : static_cast<Ch>(unit));
  }
  if (spec.left) out.Repeat(' ', pad);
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
    const Spec spec = ParseSpec(p, &ap);
    switch (spec.conversion) {
      case '%':
        out.Put('%');
        break;
      case 'd':
      case 'i': {
        int64_t v;
        switch (spec.length) {
          case Spec::kLong: v = va_arg(ap, long); break;
          case Spec::kLongLong: v = va_arg(ap, long long); break;
          case Spec::kSize: v = va_arg(ap, ptrdiff_t); break;
          case Spec::kShort: v = static_cast<short>(va_arg(ap, int)); break;
          case Spec::kChar: v = static_cast<signed char>(va_arg(ap, int)); break;
          default: v = va_arg(ap, int); break;
        }
        PutInteger(out, spec, v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v), v < 0);
        break;
      }
      case 'u':
      case 'x':
      case 'X':
      case 'o': {
        uint64_t v;
        switch (spec.length) {
          case Spec::kLong: v = va_arg(ap, unsigned long); break;
          case Spec::kLongLong: v = va_arg(ap, unsigned long long); break;
          case Spec::kSize: v = va_arg(ap, size_t); break;
          case Spec::kShort: v = static_cast<unsigned short>(va_arg(ap, unsigned)); break;
          case Spec::kChar: v = static_cast<unsigned char>(va_arg(ap, unsigned)); break;
          default: v = va_arg(ap, unsigned); break;
        }
        Spec unsignedSpec = spec;
        unsignedSpec.plus = unsignedSpec.space = false;
        PutInteger(out, unsignedSpec, v, false);
        break;
      }
      case 'c': {
        const Ch c[2] = {static_cast<Ch>(va_arg(ap, int)), 0};
        PutString(out, spec, c);
        break;
      }
      case 's': {
        // The string's own width is the format's, unless the length modifier names the other.
        const bool wideArg = sizeof(Ch) == 1 ? spec.length == Spec::kLong : spec.length != Spec::kShort;
        if (wideArg)
          PutString(out, spec, va_arg(ap, const W_WChar*));
        else
          PutString(out, spec, va_arg(ap, const char*));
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
    const Spec spec = ParseSpec<Ch>(p, nullptr);
    if (!*p) break;
    if (!ReadsArgument(spec.conversion)) continue;
    bool fits = true;
    for (int i = 0; i < spec.stars; ++i) fits = fits && put('*');
    for (const char* l = kLengthText[spec.length]; *l; ++l) fits = fits && put(*l);
    if (!(fits && put(spec.conversion))) {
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
