// $NAME$ references, escape processing and the error texts they share with the parser.
#include <cstdint>

#include "platform/w_string.h"
#include "textdb/ml_internal.h"
#include "textdb/ml_text.h"

namespace {

// A message argument longer than this is cut and marked with "...", so that the message's own
// words and the line suffix always fit into the error text.
constexpr int kArgMaxChars = 400;

int Length(const W_WChar* p) { return W_WStrLen(p); }

}  // namespace

// The argument is a range inside a longer text, so it is first copied into a buffer of its own
// that ends with a zero and can serve as %s. A null errorText means that the caller wants no
// message; a null argBegin gives an empty argument.
void ML_iFormatError(W_WChar* errorText, const W_WChar* format, const W_WChar* argBegin,
                     const W_WChar* argEnd) {
  if (!errorText) return;
  W_WChar arg[kArgMaxChars + 4];
  int n = 0;
  for (const W_WChar* p = argBegin; p && p < argEnd && *p; ++p) {
    // Reached only when a 401st character follows. The last three of the 400 are overwritten with
    // dots, so the argument keeps 397 characters and still ends within the buffer; one of exactly
    // 400 stays whole.
    if (n == kArgMaxChars) {
      n -= 3;
      arg[n++] = '.';
      arg[n++] = '.';
      arg[n++] = '.';
      break;
    }
    arg[n++] = *p;
  }
  arg[n] = 0;
  W_WFormat(errorText, ML_ERROR_TEXT_CHARS, format, arg);
}

// The parser uses the same conversion when it stores a define, so both sides arrive at the same
// key. Units of 256 and above become '?'. On false, `out` is left as it was.
bool ML_iDefineName(std::string* out, const W_WChar* begin, const W_WChar* end) {
  if (end - begin > ML_DEFINE_NAME_MAX) return false;
  out->clear();
  for (const W_WChar* p = begin; p < end; ++p) out->push_back(*p < 256 ? static_cast<char>(*p) : '?');
  return true;
}

// A null table counts as one without defines. The pointer leads into the vector of records and
// holds only until another define is added.
const ML_iDefine* ML_iFindDefine(const ML_DefineTable* defines, const std::string& name) {
  if (!defines) return nullptr;
  const auto it = defines->byName.find(name);
  return it == defines->byName.end() ? nullptr : &defines->records[it->second];
}

// Measures first, then allocates once and fills. With `result` the caller owns the buffer and
// `slot` is ignored; without it the text goes into the slot. On false nothing has been stored or
// handed out.
bool ML_ExpandText(const ML_DefineTable* defines, int slot, const W_WChar* text, W_WChar* errorText,
                   W_WChar** result, int* resultLength) {
  if (!text) text = u"";
  // First pass: the length of the expanded text, with every reference resolved.
  uint64_t count = 0;
  bool hasReferences = false;
  std::string name;
  for (const W_WChar* p = text; *p;) {
    if (*p != '$') {
      ++count;
      ++p;
    } else {
      // There is no escape for '$': "$$" is a reference with an empty name, which the parser never
      // defines, and ends as unknown.
      const W_WChar* close = p + 1;
      while (*close && *close != '$') ++close;
      if (!*close) {
        const W_WChar dollar[2] = {'$', 0};
        ML_iFormatError(errorText, u"Unpaired %s character.", dollar, dollar + 1);
        return false;
      }
      const ML_iDefine* define =
          ML_iDefineName(&name, p + 1, close) ? ML_iFindDefine(defines, name) : nullptr;
      if (!define) {
        // The argument runs from the opening '$' to the end of the name: "$NAME$ - unknown...".
        ML_iFormatError(errorText, u"%s$ - unknown define.", p, close);
        return false;
      }
      // A text define was expanded when it was defined; a numeric one gives what its slot holds
      // now. With NAME as "Bob", "Hi $NAME$!" counts 3 + 3 + 1 = 7. Values are not searched for
      // further references.
      count += define->text ? static_cast<uint64_t>(define->length)
                            : static_cast<uint64_t>(Length(ML_GetStringW(static_cast<unsigned>(define->slot))));
      hasReferences = true;
      p = close + 1;
    }
    // Checked after every step, so many references to a long text stop early and the count later
    // fits an int. A text of exactly the maximum passes.
    if (count > static_cast<uint64_t>(ML_TEXT_MAX_CHARS)) {
      if (errorText)
        W_WFormat(errorText, ML_ERROR_TEXT_CHARS, u"Text is longer than %d characters.", ML_TEXT_MAX_CHARS);
      return false;
    }
  }

  W_WChar* out = static_cast<W_WChar*>(W_AllocNamed((count + 1) * sizeof(W_WChar), "ML String", 0));
  if (!out) {
    if (errorText) W_WStrCopyN(errorText, ML_ERROR_TEXT_CHARS, u"Not enough memory.");
    return false;
  }
  if (!hasReferences) {
    W_WStrCopy(out, text);
  } else {
    W_WChar* o = out;
    for (const W_WChar* p = text; *p;) {
      if (*p != '$') {
        *o++ = *p++;
        continue;
      }
      const W_WChar* close = p + 1;
      while (*close != '$') ++close;  // the first pass found every pair closed
      // Repeats the lookups of the first pass. Nothing changes the table or the slots in between,
      // so exactly `count` units are written and no result needs checking again.
      ML_iDefineName(&name, p + 1, close);
      const ML_iDefine* define = ML_iFindDefine(defines, name);
      const W_WChar* value = define->text ? define->text.get() : ML_GetStringW(static_cast<unsigned>(define->slot));
      const int length = define->text ? define->length : Length(value);
      for (int i = 0; i < length; ++i) *o++ = value[i];
      p = close + 1;
    }
  }
  out[count] = 0;
  const int length = static_cast<int>(count);

  if (result) {
    *result = out;
    if (resultLength) *resultLength = length;
    return true;
  }
  // The slot matters only in this mode and is tested after the allocation, so the buffer has to be
  // freed here.
  if (slot < 0 || slot > static_cast<int>(ML_SLOT_FALLBACK)) {
    W_Free(out);
    if (errorText)
      W_WFormat(errorText, ML_ERROR_TEXT_CHARS, u"Slot %d is outside 0-1000.", slot);
    return false;
  }
  ML_iStoreText(static_cast<unsigned>(slot), out, length);
  return true;
}

int ML_Unescape(W_WChar* dst, const W_WChar* src) {
  if (!dst) return 0;
  if (!src) src = u"";
  // Writing never overtakes reading, so dst may be src.
  int n = 0;
  for (const W_WChar* p = src; *p;) {
    if (*p != '\\') {
      dst[n++] = *p++;
      continue;
    }
    const W_WChar next = p[1];
    if (next == 'n') {
      dst[n++] = '\n';
    } else if (next == '\\' || next == '/') {
      dst[n++] = next;
    } else if (next == 0) {
      // A lone backslash at the end is kept. The loop must stop here, because stepping on by two
      // would pass the final zero.
      dst[n++] = '\\';
      break;
    } else {
      // An unknown pair such as \t stays as it is, both characters.
      dst[n++] = '\\';
      dst[n++] = next;
    }
    p += 2;
  }
  dst[n] = 0;
  return n;
}
