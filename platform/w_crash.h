// Step marker and crash record: the one trace the system keeps of where it was. The step marker
// remembers the last start-up or shutdown step; the crash filter writes it, the local time and
// the exception code into the registry when the process faults, and lets it end quietly.
#pragma once

#include "platform/w_base.h"
#include "platform/w_system.h"

inline constexpr size_t APP_STEP_TEXT_SIZE = 200;
inline constexpr const char* APP_CRASH_KEY = "SOFTWARE\\Halvorin\\KV_Install";

// Exception codes (the Windows values) a crash record may hold.
inline constexpr uint32_t W_EXCEPTION_ACCESS_VIOLATION = 0xC0000005u;
inline constexpr uint32_t W_EXCEPTION_IN_PAGE_ERROR = 0xC0000006u;
inline constexpr uint32_t W_EXCEPTION_DATATYPE_MISALIGNMENT = 0x80000002u;
inline constexpr uint32_t W_EXCEPTION_ILLEGAL_INSTRUCTION = 0xC000001Du;
inline constexpr uint32_t W_EXCEPTION_PRIV_INSTRUCTION = 0xC0000096u;
inline constexpr uint32_t W_EXCEPTION_INT_DIVIDE_BY_ZERO = 0xC0000094u;
inline constexpr uint32_t W_EXCEPTION_INT_OVERFLOW = 0xC0000095u;
inline constexpr uint32_t W_EXCEPTION_FLT_DIVIDE_BY_ZERO = 0xC000008Eu;
inline constexpr uint32_t W_EXCEPTION_FLT_INEXACT_RESULT = 0xC000008Fu;
inline constexpr uint32_t W_EXCEPTION_FLT_INVALID_OPERATION = 0xC0000090u;
inline constexpr uint32_t W_EXCEPTION_FLT_OVERFLOW = 0xC0000091u;
inline constexpr uint32_t W_EXCEPTION_FLT_UNDERFLOW = 0xC0000093u;
inline constexpr uint32_t W_EXCEPTION_STACK_OVERFLOW = 0xC00000FDu;
inline constexpr uint32_t W_EXCEPTION_FATAL_APP_EXIT = 0x40000015u;  // abort()

// What a crash filter learns of the fault: the first field of the exception record.
struct W_CrashInfo {
  uint32_t exceptionCode;
};
// Returns 1 to end the process quietly, 0 to let the system's default handling go on.
using W_CrashFilterFunc = int (*)(const W_CrashInfo* info);

// Installs the filter for faults nothing else handles (null removes it). On Windows the
// unhandled-exception filter; on POSIX handlers of SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT
// on an alternate stack, which end the process by its signal when the filter returns 1.
void W_SetCrashFilter(W_CrashFilterFunc filter);

// Remembers the step; texts longer than 199 characters are cut.
void APP_MarkStep(const char* text);
// The last marked step ("" before the first).
const char* APP_LastStep();

// The single-instance mutex the crash filter closes, so that the program can start again at once.
void APP_SetCrashMutex(W_Handle mutex);
// Writes the crash record, closes the single-instance mutex and returns 1.
int APP_CrashFilter(const W_CrashInfo* info);

// The crash record's time text: "YYYY-MM-DD   hh:mm:ss".
int APP_iFormatCrashTime(char* dst, size_t capacity, const W_SystemTime& time);
// Points the crash record at another key (tests keep the real key untouched); null restores it.
void APP_iSetCrashKey(const char* path);
