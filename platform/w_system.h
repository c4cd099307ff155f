// Platform layer: process-level operating-system services (command line, current directory,
// system message boxes, the main loop's wait, the single-instance window look-up).
#pragma once

#include "platform/w_base.h"

// Message box flags and answers (the Win32 values).
inline constexpr uint32_t W_MB_OK = 0x0;
inline constexpr uint32_t W_MB_YESNO = 0x4;
inline constexpr uint32_t W_MB_ICONERROR = 0x10;
inline constexpr int W_IDOK = 1;
inline constexpr int W_IDYES = 6;
inline constexpr int W_IDNO = 7;

// The process's command line: the executable first (quoted when it holds blanks), then arguments.
const char* W_GetCommandLine();

// Current directory without a final backslash, as GetCurrentDirectory gives it. Returns its
// length, or 0 on failure or when it does not fit in capacity.
int W_GetCurrentDirectory(char* dst, size_t capacity);

// Turns off the system's critical-error dialogs, so that a drive that is not ready fails quietly.
void W_SetQuietCriticalErrors();

// A system message box without owner window. When the environment variable KV_MESSAGE_LOG names
// a file, the box is not shown: "caption<TAB>text" is appended to that file as one UTF-8 line
// and the first button's answer is returned. That keeps scripted and test runs unattended.
int W_MessageBox(const char* text, const char* caption, uint32_t flags);
int W_MessageBoxW(const W_WChar* text, const W_WChar* caption, uint32_t flags);

// Finds a top-level window of the class, enables it, raises it and activates it.
// Returns 1 if there was one, 0 otherwise.
int W_ActivateWindowOfClass(const char* windowClass);

// Waits up to `milliseconds` for new input to the process's windows (the main loop's pause).
void W_WaitForInput(uint32_t milliseconds);
