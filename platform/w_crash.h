// Step marker: the one trace the system keeps of where it was, read by the crash filter.
#pragma once

#include "platform/w_base.h"

inline constexpr size_t APP_STEP_TEXT_SIZE = 200;

// Remembers the step; texts longer than 199 characters are cut.
void APP_MarkStep(const char* text);
// The last marked step ("" before the first).
const char* APP_LastStep();
