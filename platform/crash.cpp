#include "platform/w_crash.h"

#include "platform/w_string.h"

namespace {
// Process-wide and never cleared: the crash filter reads it on whichever thread faulted.
char g_stepText[APP_STEP_TEXT_SIZE] = "";
}  // namespace

void APP_MarkStep(const char* text) { W_StrCopyN(g_stepText, sizeof g_stepText, text); }

const char* APP_LastStep() { return g_stepText; }
