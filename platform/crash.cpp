#include "platform/w_crash.h"

#include "platform/w_registry.h"
#include "platform/w_string.h"
#include "platform/w_sync.h"

namespace {
// Process-wide and never cleared: the crash filter reads it on whichever thread faulted.
char g_stepText[APP_STEP_TEXT_SIZE] = "";
W_Handle g_instanceMutex = 0;
const char* g_crashKey = APP_CRASH_KEY;
}  // namespace

void APP_MarkStep(const char* text) { W_StrCopyN(g_stepText, sizeof g_stepText, text); }

const char* APP_LastStep() { return g_stepText; }

void APP_SetCrashMutex(W_Handle mutex) { g_instanceMutex = mutex; }

void APP_iSetCrashKey(const char* path) { g_crashKey = path ? path : APP_CRASH_KEY; }

int APP_iFormatCrashTime(char* dst, size_t capacity, const W_SystemTime& time) {
  return W_Format(dst, capacity, "%04d-%02d-%02d   %02d:%02d:%02d", time.year, time.month,
                  time.day, time.hour, time.minute, time.second);
}

int APP_CrashFilter(const W_CrashInfo* info) {
  // A fault inside the filter goes to the system's default handling.
  W_SetCrashFilter(nullptr);
  if (const W_Handle key = W_RegCreateKey(g_crashKey)) {
    W_SystemTime now{};
    W_GetLocalTime(&now);
    W_RegSetString(key, "Message", g_stepText);
    // The step text has been stored; its buffer now carries the time.
    APP_iFormatCrashTime(g_stepText, sizeof g_stepText, now);
    W_RegSetString(key, "Exception time", g_stepText);
    W_RegSetDword(key, "Exception code", info ? info->exceptionCode : 0);
    W_RegCloseKey(key);
  }
  if (g_instanceMutex) W_MutexClose(g_instanceMutex);
  g_instanceMutex = 0;
  return 1;
}
