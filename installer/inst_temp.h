// Installer engine: the temporary files the program makes for itself (its copy of the data
// archive, programs started from the medium), all remembered in one list and deleted at the end.
#pragma once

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
// 64 KB. 1 on success; 0 leaves a partial target behind.
int INST_CopyFile(const char* target, const char* source);
// Copies the source into the temporary directory under its own file name; *out (capacity
// bytes) gets the copy's full path. 1 on success, 0 when the path does not fit or the copy fails.
int INST_CopyToTemp(const char* source, char* out, size_t capacity);
