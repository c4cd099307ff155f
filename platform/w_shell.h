// Platform layer: the shell services of the installer: special folders, shell links, opening a
// document or web address, starting a program and waiting for it, the window's message queue
// while it waits, and COM for the calling thread.
#pragma once

#include "platform/w_base.h"

// ---- COM -------------------------------------------------------------------------------------
// Starts COM for the calling thread (needed by the shell link object). W_OK also when it was
// already started; every W_OK is balanced by W_ComExit.
W_Result W_ComInit();
void W_ComExit();

// ---- Special folders -------------------------------------------------------------------------
// Folder ids (the CSIDL values).
inline constexpr int W_FOLDER_PROGRAMS = 0x02;       // the Start menu's Programs folder
inline constexpr int W_FOLDER_DESKTOP = 0x10;        // the user's desktop directory
inline constexpr int W_FOLDER_PROGRAM_FILES = 0x26;  // Program Files
// The folder's path without a final backslash (a drive's root keeps it); its length, or 0 when
// the system does not name such a folder or it does not fit in capacity.
int W_GetSpecialFolder(int folder, char* dst, size_t capacity);
// The same in UTF-16 (capacity in units), for names that the code page cannot spell.
int W_GetSpecialFolderW(int folder, W_WChar* dst, size_t capacity);

// ---- Shell links -----------------------------------------------------------------------------
// What a link holds; every text but the target may be null.
struct W_ShellLink {
  const char* target;
  const char* description;
  const char* workingDirectory;
  const char* iconLocation;
  int iconIndex;
  const char* arguments;
};
// Writes the link file (replacing an existing one). W_OK, or W_ERR_GENERAL.
W_Result W_CreateShellLink(const char* linkPath, const W_ShellLink* link);
// The same with the link file's path wide, so that its name may hold any character.
W_Result W_CreateShellLinkW(const W_WChar* linkPath, const W_ShellLink* link);

// ---- Opening documents -----------------------------------------------------------------------
// Show commands (the Win32 SW_ values).
inline constexpr int W_SHOW_NORMAL = 1;
inline constexpr int W_SHOW_MAXIMIZED = 3;
inline constexpr int W_SHOW = 5;
// Opens a document or web address with the program the system associates with it (the verb
// "open"), without waiting. W_OK when it was handed over, else W_ERR_GENERAL.
W_Result W_ShellOpen(const char* target, int showCommand);

// ---- Programs --------------------------------------------------------------------------------
// Starts the program file with no arguments and no inherited handles, in the given current
// directory, its window shown. A process handle, or 0 when it cannot be started.
W_Handle W_ProgramStart(const char* program, const char* currentDirectory);
// W_ProgramStart for a program the player runs (the game, the extras): on Windows it is started
// as a child of the desktop's shell, so that it gets the shell's rights rather than this
// elevated program's; without a shell to start it from, it is started directly.
W_Handle W_ProgramStartAsDesktopUser(const char* program, const char* currentDirectory);
// Waits up to `milliseconds` for the program's primary thread to end: W_OK when it has ended,
// W_ERR_TIMEOUT while it runs, W_ERR_GENERAL when the wait fails.
W_Result W_ProgramWait(W_Handle process, uint32_t milliseconds);
// Forgets the process; a program that still runs keeps running.
void W_ProgramClose(W_Handle process);

// Takes every pending message of the window (a native window handle) off the queue: the closing
// ones (close, destroy, quit) are dispatched and make the result 1, all others are dropped.
// 0 when none closed it or there is no such window.
int W_DrainWindowMessages(uintptr_t window);
