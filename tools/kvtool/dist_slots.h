// The slot reference (docs/slots.md) as the slot table and the language table give it.
#pragma once

#include <string>

namespace kvtool {

std::string SlotReference();

}  // namespace kvtool
