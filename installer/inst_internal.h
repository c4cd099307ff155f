// Installer engine: routines shared inside the module and reached by its tests.
#pragma once

#include "platform/w_base.h"

// The Program Files folder on the drive of the system directory ("<drive>:\Program Files"), used
// when the system names none. 1/0.
int INST_iProgramFilesOn(const char* systemDirectory, char* out, size_t capacity);
