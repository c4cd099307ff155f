// Shared between the loader's source files; not for other modules.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/w_base.h"
#include "textdb/ml_text.h"

struct ML_iFreeUnits {
  void operator()(W_WChar* p) const { W_Free(p); }
};
using ML_iOwnedText = std::unique_ptr<W_WChar, ML_iFreeUnits>;

// One #DEFINE: a text define has slot 0 and its expanded text; a numeric define names a slot and
// has no text.
struct ML_iDefine {
  int id = 0;
  int slot = 0;
  int length = 0;
  ML_iOwnedText text;
};

// The defines of one file, in the order of definition, found by their narrow names (exact,
// case-sensitive).
struct ML_DefineTable {
  std::vector<ML_iDefine> records;
  std::unordered_map<std::string, size_t> byName;
  size_t totalChars = 0;  // counted against ML_DEFINES_MAX_CHARS
};

// The narrow name of a define as the table keys it; false when it is longer than the limit.
bool ML_iDefineName(std::string* out, const W_WChar* begin, const W_WChar* end);
const ML_iDefine* ML_iFindDefine(const ML_DefineTable* defines, const std::string& name);

// Stores an expanded (not yet unescaped) text into a slot of 0..1000, taking ownership of it.
// `length` is the stored length (before escape processing).
void ML_iStoreText(unsigned slot, W_WChar* text, int length);

// Formats into the loader's error text buffer style: bounded, the argument cut when too long.
void ML_iFormatError(W_WChar* errorText, const W_WChar* format, const W_WChar* argBegin,
                     const W_WChar* argEnd);
