/*
 * Converts message text to UTF-8 and routes messages to a log file, standard error or both, as
 * KV_MESSAGE_LOG and the unattended flag decide.
 */
#include "platform/message_log.h"

#include <cstdio>
#include <cstdlib>
#include <type_traits>

#include "platform/w_system.h"

namespace {

template <typename Ch>
std::string ToUtf8(const Ch* text) {
  std::string out;
  for (const Ch* p = text; p && *p; ++p) {
    // The unsigned step stops a narrow byte such as 0xE9 from sign-extending, so it comes out as
    // C3 A9.
    uint32_t c = static_cast<std::make_unsigned_t<Ch>>(*p);
    // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. Reading p[1] stays in bounds: at worst
    // it is the terminator.
    if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint32_t>(p[1]) - 0xDC00);
      ++p;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

bool g_unattended = false;

}  // namespace

void W_SetUnattended(int unattended) { g_unattended = unattended != 0; }

bool W_iQuietMessage(const std::string& text, const std::string& caption) {
  // Logging comes before the flag is tested, so an unattended run with a log gets both copies.
  const bool logged = W_iLogMessage(text, caption);
  if (g_unattended) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
  }
  return logged || g_unattended;
}

std::string W_iUtf8(const W_WChar* text) { return ToUtf8(text); }
std::string W_iUtf8(const char* text) { return ToUtf8(text); }

bool W_iLogMessage(const std::string& text, const std::string& caption) {
  const char* path = std::getenv("KV_MESSAGE_LOG");
  if (!path || !*path) return false;
  if (FILE* f = std::fopen(path, "ab")) {
    std::fprintf(f, "%s\t%s\n", caption.c_str(), text.c_str());
    std::fclose(f);
  }
  // The result depends on the variable alone, even when the file cannot be opened.
  return true;
}

int W_iFirstButton(uint32_t flags) {
  constexpr uint32_t kButtonsMask = 0xF;
  // Bits above the low four are masked off so they cannot upset the comparison.
  return (flags & kButtonsMask) == W_MB_YESNO ? W_IDYES : W_IDOK;
}

void W_PrintLine(const char* text) {
  // Null prints as an empty line, since fputs needs a valid string.
  std::fputs(text ? text : "", stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}
