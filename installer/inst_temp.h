// Installer engine: the temporary files the program makes for itself (its copy of the data
// archive, programs started from the medium), all remembered in one list and deleted at the end;
// the launch of programs from the medium; shell links on the desktop and in the Start menu; the
// default installation folder.
#pragma once

#include <string>

#include "platform/w_base.h"
#include "platform/w_list.h"

// The process-wide temporary-file list: a W_List without locking whose elements (keys 1, 2, 3,
// ...) own a file path each; removing an element deletes its file.
// Creates it; false when it cannot be made. An existing list is kept.
bool INST_CreateTempFileList();
// Destroys it with every element, deleting each file in list order. Nothing when there is none.
void INST_FreeTempFileList();
W_List* INST_TempFileList();

// Appends a copy of the path to the list; on the NT family the file is also scheduled for
// deletion at the next restart, which covers a process that ends without its shutdown.
// 1 when remembered, 0 when there is no list or no memory.
int INST_AddTempFile(const char* path);
// The list's free callback: deletes the file (a missing one is no error) and frees the path.
int INST_DeleteTempFile(uintptr_t key, uintptr_t path);

// Copies a file that BigFile can open (disk or mounted archive) to a new disk file in pieces of
// 64 KB. 1 on success; on failure 0, and the target is removed so that no partial file remains
// that a later step could take for a whole one.
int INST_CopyFile(const char* target, const char* source);
// The same into `relative` below a tree (platform/w_tree.h), never through a link.
int INST_CopyFileBelow(W_Handle tree, const char* relative, const char* source);
// Copies the source into the temporary directory under its own file name (the part after its
// last backslash); *out (capacity bytes) gets the copy's full path. 0 when the path does not fit,
// the copy fails, or the name would leave the temporary directory (a drive, "..", an absolute
// path, an empty name).
int INST_CopyToTemp(const char* source, char* out, size_t capacity);

// ---- Program launch --------------------------------------------------------------------------
// While a launched program runs, the launcher calls this after every wait of up to 100 ms to take
// the host window's pending messages off its queue. It returns nonzero when one of them closed
// the window, which ends the wait (the program keeps running). The GUI sets it; without one the
// launcher only waits.
using INST_MessageDrain = int (*)(void* context);
void INST_SetMessageDrain(INST_MessageDrain drain, void* context);

// Copies the program from the medium into the temporary directory (with a directory: every file
// of that directory, flat, the program among them), registers the copies in the temporary-file
// list, starts the program there and waits until it ends. 1 when it was started.
int INST_RunProgram(const char* program, const char* directory);

// ---- Shell links and folders -----------------------------------------------------------------
// The optional texts (description, working directory, icon location, arguments) may be null.
// 1 when the link file was written.
int INST_CreateLink(const char* linkPath, const char* target, const char* description,
                    const char* workingDirectory, const char* iconLocation, int iconIndex,
                    const char* arguments);
// A link of that file name in the user's desktop folder.
int INST_DesktopLink(const char* linkName, const char* target, const char* description,
                     const char* workingDirectory, const char* iconLocation, int iconIndex,
                     const char* arguments);
// The full path a desktop link of that file name has (capacity bytes). 1/0.
int INST_DesktopPath(const char* linkName, char* out, size_t capacity);
// A link in the folder of the Start menu's Programs folder, which is made when missing.
int INST_ProgramsLink(const char* linkName, const char* folder, const char* target,
                      const char* description, const char* workingDirectory,
                      const char* iconLocation, int iconIndex, const char* arguments);
// The full path of an entry (folder or file) of the Programs folder. 1/0.
int INST_ProgramsPath(const char* name, char* out, size_t capacity);
// The links as the registration makes them: wide paths, names from INST_LinkFileName and
// INST_SafeFileName (installer/inst_link_name.h). A web-address target (INST_IsWebAddress) makes
// an Internet shortcut file ("[InternetShortcut]", "URL=", and "IconFile=" with "IconIndex=" when
// an icon is given; the other texts have no place in it), which the shell opens with the default
// browser; any other target must be a path (no colon past its drive), never an address taken for
// a file name. 1 when the file was written; 0 also when its path would reach W_MAX_PATH units.
int INST_CreateLinkW(const W_WChar* linkPath, const char* target, const char* description,
                     const char* workingDirectory, const char* iconLocation, int iconIndex,
                     const char* arguments);
// The full wide path of a desktop entry, of an entry of the Programs folder. 1/0.
int INST_DesktopPathW(const W_WChar* name, std::u16string* out);
int INST_ProgramsPathW(const W_WChar* name, std::u16string* out);
int INST_DesktopLinkW(const W_WChar* linkFile, const char* target, const char* description,
                      const char* workingDirectory, const char* iconLocation, int iconIndex,
                      const char* arguments);
// A link in the Start-menu folder `folder`, made when missing (*folderMade, if given, becomes 1
// when this call made it).
int INST_ProgramsLinkW(const W_WChar* linkFile, const W_WChar* folder, const char* target,
                       const char* description, const char* workingDirectory, const char* iconLocation,
                       int iconIndex, const char* arguments, int* folderMade);
// The Program Files folder, or "<system drive>:\Program Files" when the system does not name
// one. Nonzero when *out holds it.
int INST_DefaultProgramFiles(char* out, size_t capacity);
