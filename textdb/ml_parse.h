// The text database parser as the authoring tool drives it: the same parser as the loader's,
// with an observer that sees every error (and may let the parse go on past it), every text line
// stored and every command word passed over.
#pragma once

#include <cstddef>
#include <cstdint>

#include "textdb/ml_text.h"

class ML_ParseObserver {
 public:
  virtual ~ML_ParseObserver() = default;
  // A parse error on `line`; `message` carries the loader's line suffix. Return true to skip the
  // line and go on, false to stop the parse as the loader does.
  virtual bool OnError(int line, const W_WChar* message) = 0;
  // A text line of the parsed language was stored into `slot`.
  virtual void OnText(int line, int slot) {
    (void)line;
    (void)slot;
  }
  // A command that is not the language, a slot command or a define (another language's text).
  virtual void OnOtherCommand(int line, const W_WChar* word) {
    (void)line;
    (void)word;
  }
  // The file ends inside a comment that "/*" opened on `line`: every line from there on was
  // passed over.
  virtual void OnUnclosedComment(int line) { (void)line; }
  // A "//" right after a scheme's colon ("https://") began a comment that cut the line there.
  virtual void OnAddressCut(int line) { (void)line; }
};

// Decodes a file's bytes as the loader does (UTF-16LE with or without mark, else 8-bit) and
// parses them for `language`. With an observer, no message box is shown; the observer decides
// whether an error ends the parse. Returns false if any error was reported.
bool ML_iParseBytes(const uint8_t* bytes, size_t size, const char* language, ML_ParseObserver* observer);
