// Shared by both backends' system message boxes: the unattended form and UTF-8 text.
#pragma once

#include <string>

#include "platform/w_base.h"

// UTF-16 to UTF-8 (unpaired surrogates become U+FFFD); narrow text is taken as Latin-1, the
// same byte-to-unit rule as widening.
std::string W_iUtf8(const W_WChar* text);
std::string W_iUtf8(const char* text);

// If KV_MESSAGE_LOG is set, appends "caption<TAB>text" (UTF-8) to that file and returns true.
bool W_iLogMessage(const std::string& text, const std::string& caption);

// Where a system box is not shown: the message is logged as above, and in an unattended run
// (W_SetUnattended) also written to standard error. True when no box is to be shown.
bool W_iQuietMessage(const std::string& text, const std::string& caption);

// The answer a box gives when nobody can click it: its first button.
int W_iFirstButton(uint32_t flags);
