// Reading a text database file: encoding detection, lines, comments, commands and defines.
#include <climits>
#include <cstdint>

#include "platform/w_string.h"
#include "platform/w_system.h"
#include "textdb/ml_internal.h"
#include "textdb/ml_parse.h"
#include "textdb/ml_text.h"

namespace {

constexpr W_WChar kCaption[] = u"Error loading multi-language database";
// Bounds the number of define records independently of their texts' lengths.
constexpr size_t kDefineOverheadChars = 64;

const ML_FileAccess* g_access = nullptr;
W_WChar g_errorText[ML_ERROR_TEXT_CHARS];

bool IsWhite(W_WChar c) { return c == ' ' || c == '\t' || c == '\r'; }

W_WChar* SkipWhite(W_WChar* p) {
  while (IsWhite(*p)) ++p;
  return p;
}

W_WChar* SkipToken(W_WChar* p) {
  while (*p && !IsWhite(*p)) ++p;
  return p;
}

// Cuts the token that starts at p and returns what follows it.
W_WChar* EndToken(W_WChar* end) {
  if (!*end) return end;
  *end = 0;
  return end + 1;
}

W_WChar* Trim(W_WChar* p) {
  p = SkipWhite(p);
  W_WChar* end = p + W_WStrLen(p);
  while (end > p && IsWhite(end[-1])) --end;
  *end = 0;
  return p;
}

struct Parser {
  const W_WChar* language;
  ML_ParseObserver* observer;
  ML_DefineTable defines;
  int line = 0;
  int slot = 0;
  bool haveSlot = false;
  uint8_t inComment = 0;
  int commentLine = 0;  // where the open comment began

  // Completes the error text with the line number and hands it on. Returns whether to go on.
  bool Fail() {
    const int used = W_WStrLen(g_errorText);
    W_WFormat(g_errorText + used, static_cast<size_t>(ML_ERROR_TEXT_CHARS - used), u" (line %d)", line);
    if (observer) return observer->OnError(line, g_errorText);
    W_MessageBoxW(g_errorText, kCaption, W_MB_OK);
    return false;
  }
  bool Fail(const W_WChar* format, const W_WChar* argBegin, const W_WChar* argEnd) {
    ML_iFormatError(g_errorText, format, argBegin, argEnd);
    return Fail();
  }
  bool Fail(const W_WChar* message) {
    W_WStrCopyN(g_errorText, ML_ERROR_TEXT_CHARS, message);
    return Fail();
  }

  // Each returns false when the parse must stop; `errors` counts the lines that failed.
  bool Line(W_WChar* text);
  bool TextLine(W_WChar* rest);
  bool Define(W_WChar* rest);

  int errors = 0;
  bool Error(bool goOn) {
    ++errors;
    return goOn;
  }
};

// The first "//" or "/*" of a line outside comments, when it is the "//" of "scheme://": the
// comment rule cuts the line there. A text that means an address writes its slashes as "\\/".
const W_WChar* AddressSlashes(const W_WChar* text) {
  for (const W_WChar* p = text; p[0] && p[1]; ++p) {
    if (p[0] != '/' || (p[1] != '/' && p[1] != '*')) continue;
    const bool scheme = p[1] == '/' && p - text >= 2 && p[-1] == ':' &&
                        ((p[-2] >= 'a' && p[-2] <= 'z') || (p[-2] >= 'A' && p[-2] <= 'Z'));
    return scheme ? p : nullptr;
  }
  return nullptr;
}

bool Parser::Line(W_WChar* text) {
  const bool wasInComment = inComment != 0;
  const W_WChar* slashes = wasInComment || !observer ? nullptr : AddressSlashes(text);
  const ptrdiff_t cutAt = slashes ? slashes - text : -1;
  W_WStripComments(text, text, &inComment);
  if (!wasInComment && inComment) commentLine = line;
  if (observer && cutAt >= 0 && !inComment && W_WStrLen(text) <= cutAt) observer->OnAddressCut(line);
  // A line that ends inside a comment is dropped whole, also what stood before the "/*".
  if (inComment) return true;
  W_WChar* token = SkipWhite(text);
  if (!*token) return true;
  W_WChar* tokenEnd = SkipToken(token);
  const int tokenLength = static_cast<int>(tokenEnd - token);
  W_WChar* rest = EndToken(tokenEnd);
  if (tokenLength < 2 || token[0] != '#') return Error(Fail(u"\"%s\"is not a command", token, tokenEnd));

  W_WChar* word = token + 1;
  W_WStrUpper(word, word);
  if (W_WStrCompare(word, language) == W_CMP_EQUAL) return TextLine(rest);
  if (word[tokenLength - 2] == ':') {
    word[tokenLength - 2] = 0;
    int32_t value;
    const W_Result r = W_WStrToInt(&value, word);
    if (r == W_ERR_MEMORY) return Error(Fail(u"Not enough memory."));
    if (r != W_OK) return Error(Fail(u"\"%s\" is not number.", word, word + tokenLength - 2));
    slot = value;
    haveSlot = true;
    return true;
  }
  if (W_WStrCompare(word, u"DEFINE") == W_CMP_EQUAL) return Define(rest);
  if (observer) observer->OnOtherCommand(line, word);
  return true;
}

bool Parser::TextLine(W_WChar* rest) {
  W_WChar* text = Trim(rest);
  if (!haveSlot) return Error(Fail(u"Text without a slot number before it."));
  if (slot < 0 || slot > static_cast<int>(ML_SLOT_FALLBACK)) {
    W_WFormat(g_errorText, ML_ERROR_TEXT_CHARS, u"Slot %d is outside 0-1000.", slot);
    return Error(Fail());
  }
  if (!ML_ExpandText(&defines, slot, text, g_errorText, nullptr, nullptr)) return Error(Fail());
  if (observer) observer->OnText(line, slot);
  return true;
}

bool Parser::Define(W_WChar* rest) {
  W_WChar* name = SkipWhite(rest);
  if (!*name) return Error(Fail(u"Name of define expected."));
  W_WChar* nameEnd = SkipToken(name);
  W_WChar* value = Trim(EndToken(nameEnd));
  std::string narrowName;
  if (!ML_iDefineName(&narrowName, name, nameEnd))
    return Error(Fail(u"Name of define \"%s\" is too long.", name, nameEnd));
  if (ML_iFindDefine(&defines, narrowName)) return Error(Fail(u"\"%s\" already defined.", name, nameEnd));
  if (!*value) return Error(Fail(u"Definition is not complette."));

  ML_iDefine record;
  if (value[0] == '#') {
    int32_t number;
    const W_Result r = W_WStrToInt(&number, value + 1);
    if (r == W_ERR_MEMORY) return Error(Fail(u"Not enough memory."));
    if (r != W_OK) return Error(Fail(u"Incorrect format of number."));
    record.slot = number;
  } else {
    W_WChar* text = nullptr;
    if (!ML_ExpandText(&defines, 0, value, g_errorText, &text, &record.length)) return Error(Fail());
    record.text.reset(text);
  }
  const size_t cost = static_cast<size_t>(record.length) + kDefineOverheadChars;
  if (defines.totalChars + cost > ML_DEFINES_MAX_CHARS)
    return Error(Fail(u"The defines of this file are too long together."));
  defines.totalChars += cost;
  record.id = static_cast<int>(defines.records.size()) + 1;
  defines.byName.emplace(std::move(narrowName), defines.records.size());
  defines.records.push_back(std::move(record));
  return true;
}

bool Parse(W_WChar* text, int count, const W_WChar* language, ML_ParseObserver* observer) {
  if (!text || count < 0) return false;
  text[count] = 0;
  Parser parser{language ? language : u"", observer, {}};
  for (int start = 0; start < count;) {
    int end = start;
    // LF ends a line, and so does the unit 0x0A0D: CR LF read as one unit of a 16-bit file.
    while (end < count && text[end] != 0x000A && text[end] != 0x0A0D) ++end;
    text[end] = 0;
    ++parser.line;
    if (!parser.Line(text + start)) return false;
    start = end + 1;
  }
  if (parser.inComment && observer) observer->OnUnclosedComment(parser.commentLine);
  return parser.errors == 0;
}

W_WChar* Widen(const char* s) {
  const size_t n = static_cast<size_t>(W_StrLen(s));
  W_WChar* wide = static_cast<W_WChar*>(
      W_AllocNamed((n + 1) * sizeof(W_WChar), "ML_LoadDefinition: language name", 0));
  if (wide) W_StrToWStr(wide, s);
  return wide;
}

}  // namespace

void ML_SetFileAccess(const ML_FileAccess* access) { g_access = access; }

const W_WChar* ML_GetErrorText() { return g_errorText; }

bool ML_ParseDefinition(W_WChar* text, int count, const W_WChar* language) {
  return Parse(text, count, language, nullptr);
}

bool ML_iParseBytes(const uint8_t* bytes, size_t size, const char* language, ML_ParseObserver* observer) {
  if (!bytes && size) return false;
  if (size > ML_FILE_MAX_BYTES) return false;
  // UTF-16LE when the size is even and some unit has a zero high byte: any text with a line end
  // or an ASCII character does. A byte-order mark alone does not decide it.
  bool utf16 = false;
  if (size % 2 == 0)
    for (size_t i = 1; i < size && !utf16; i += 2) utf16 = bytes[i] == 0;
  const size_t units = utf16 ? size / 2 : size;
  W_WChar* text = static_cast<W_WChar*>(W_AllocNamed((units + 1) * sizeof(W_WChar), "ML_LoadDefinition: text file", 0));
  W_WChar* wideLanguage = Widen(language);
  bool ok = false;
  if (text && wideLanguage) {
    for (size_t i = 0; i < units; ++i)
      text[i] = utf16 ? static_cast<W_WChar>(bytes[2 * i] | bytes[2 * i + 1] << 8) : bytes[i];
    const size_t skip = utf16 && units > 0 && text[0] == 0xFEFF ? 1 : 0;
    ok = Parse(text + skip, static_cast<int>(units - skip), wideLanguage, observer);
  }
  W_Free(text);
  W_Free(wideLanguage);
  return ok;
}

bool ML_iLoadBuffer(const uint8_t* bytes, size_t size, const char* language) {
  return ML_iParseBytes(bytes, size, language, nullptr);
}

bool ML_LoadDefinition(const char* fileName, const char* language) {
  if (!g_access || !g_access->open || !g_access->getSize || !g_access->read || !g_access->close) return false;
  const W_Handle file = g_access->open(fileName);
  if (!file) return false;
  const uint64_t size = g_access->getSize(file);
  if (size > ML_FILE_MAX_BYTES) {  // also the all-ones failure value
    g_access->close(file);
    return false;
  }
  uint8_t* bytes = static_cast<uint8_t*>(W_AllocNamed(static_cast<size_t>(size) + 2, "ML_LoadDefinition: text file", 0));
  if (!bytes) {
    g_access->close(file);
    return false;
  }
  const uint32_t read = size ? g_access->read(file, bytes, static_cast<uint32_t>(size)) : 0;
  g_access->close(file);
  const bool ok = read == size && ML_iLoadBuffer(bytes, static_cast<size_t>(size), language);
  W_Free(bytes);
  return ok;
}

bool ML_Load(const ML_Definition* definition) {
  if (!definition) return false;
  ML_Free();
  ML_SetString(ML_SLOT_FALLBACK, "");
  return ML_LoadDefinition(definition->file, definition->language);
}

bool ML_LoadLanguage(const ML_Definition* definition) {
  return definition && ML_LoadDefinition(definition->file, definition->language);
}
