// The registry file of the machine folder and its transactions. Every change reads the file,
// applies the change and writes it to a temporary file that is renamed over the old one, all
// under an advisory lock; so two processes never mix their changes and a crash never leaves a
// half-written registry.
#pragma once

#include <functional>

#include "platform/posix/registry_file.h"

namespace kv_posix {

// Runs `change` on the registry as it is on disk, or inside the calling thread's transaction
// (W_RegBeginTransaction) on the registry as that transaction has it. With write set, the lock is exclusive and the
// hive is stored again when `change` returns W_OK and sets *changed. A damaged file is read up to
// its first bad line; before the first rewrite its text is kept beside it as "system.reg.damaged".
// Returns the result of `change`, or W_ERR_GENERAL when the file cannot be locked or stored.
W_Result RegTransact(bool write, const std::function<W_Result(RegHive& hive, bool* changed)>& change);

// For the crash filter: gives up an open transaction of the process (its changes are lost, as a
// crash loses them) and lets its lock go, so that what is written from here on reaches the file.
// Safe in a signal handler.
void RegAbandonTransaction();

}  // namespace kv_posix
