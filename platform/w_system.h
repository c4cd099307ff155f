// Platform layer: process-level operating-system services (command line, current directory,
// system message boxes, the main loop's wait, the single-instance window look-up).
#pragma once

#include "platform/w_base.h"
#include "platform/w_file.h"

// Message box flags and answers (the Win32 values).
inline constexpr uint32_t W_MB_OK = 0x0;
inline constexpr uint32_t W_MB_YESNO = 0x4;
inline constexpr uint32_t W_MB_RETRYCANCEL = 0x5;
inline constexpr uint32_t W_MB_ICONERROR = 0x10;
inline constexpr uint32_t W_MB_TASKMODAL = 0x2000;
inline constexpr int W_IDOK = 1;
inline constexpr int W_IDCANCEL = 2;
inline constexpr int W_IDRETRY = 4;
inline constexpr int W_IDYES = 6;
inline constexpr int W_IDNO = 7;

// The process's command line: the executable first (quoted when it holds blanks), then arguments.
const char* W_GetCommandLine();

// Turns off the system's critical-error dialogs, so that a drive that is not ready fails quietly.
void W_SetQuietCriticalErrors();

// A system message box without owner window. When the environment variable KV_MESSAGE_LOG names
// a file, the box is not shown: "caption<TAB>text" is appended to that file as one UTF-8 line
// and the first button's answer is returned. That keeps scripted and test runs unattended.
int W_MessageBox(const char* text, const char* caption, uint32_t flags);
int W_MessageBoxW(const W_WChar* text, const W_WChar* caption, uint32_t flags);

// An unattended run shows no system box: while set, each message goes to standard error (and to
// the KV_MESSAGE_LOG file when that is set) and the first button answers.
void W_SetUnattended(int unattended);

// A text for whoever started the program, such as the list of its options: standard output on
// Linux, a message box (W_MessageBox) on Windows.
void W_ShowUsage(const char* text, const char* caption);
// One line of a report to standard output, on both platforms (a run from a script reads it).
void W_PrintLine(const char* text);

// Finds a top-level window of the class, enables it, raises it and activates it.
// Returns 1 if there was one, 0 otherwise.
int W_ActivateWindowOfClass(const char* windowClass);

// The icon resource of the module (a program instance; null for the program itself), for a
// window's title bar; null when there is none. The POSIX backend's programs carry no icons.
void* W_LoadIcon(void* instance, int resourceId);

// Waits up to `milliseconds` for new input to the process's windows (the main loop's pause).
void W_WaitForInput(uint32_t milliseconds);

// ---- Time ------------------------------------------------------------------------------------
// Local calendar time, field for field as Windows' SYSTEMTIME (month 1-12, day of week 0 = Sunday).
struct W_SystemTime {
  uint16_t year;
  uint16_t month;
  uint16_t dayOfWeek;
  uint16_t day;
  uint16_t hour;
  uint16_t minute;
  uint16_t second;
  uint16_t milliseconds;
};
void W_GetLocalTime(W_SystemTime* time);

// ---- System information ----------------------------------------------------------------------
inline constexpr uint32_t W_PLATFORM_WIN9X = 1;  // Windows 95/98/ME
inline constexpr uint32_t W_PLATFORM_NT = 2;     // the NT family
struct W_VersionInfo {
  uint32_t major;
  uint32_t minor;
  uint32_t build;
  uint32_t platformId;
  char servicePack[128];
};
W_Result W_GetVersion(W_VersionInfo* info);
// The temporary directory, with a final backslash; its length, or 0 on failure or when it does
// not fit.
int W_GetTempPath(char* dst, size_t capacity);
// The system directory, without a final backslash; its length, or 0.
int W_GetSystemDirectory(char* dst, size_t capacity);
// Asks the system to delete the file or empty directory at the next restart (NT family).
W_Result W_DeleteAtRestart(const char* path);

// ---- Address space ---------------------------------------------------------------------------
// Reserves address space without memory behind it; null on failure. Touching it faults.
void* W_ReserveMemory(size_t bytes);
// Commits the pages that hold [address, address + bytes) of a reservation; they read as zeros.
W_Result W_CommitMemory(void* address, size_t bytes);
// Gives back a whole reservation (base and size as reserved).
void W_ReleaseMemory(void* base, size_t reservedBytes);

// ---- Processors ------------------------------------------------------------------------------
// The processors this process may run on (its affinity), at least 1.
unsigned W_UsableProcessors();

// ---- System components -----------------------------------------------------------------------
// 1 when the NAT traversal helper library of the network game can be loaded, else 0.
int INST_HasNatHelper();
