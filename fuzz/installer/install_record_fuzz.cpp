// The installation record's parser over any bytes: whatever it keeps must be a name that stays
// below the installation directory, and the count of folders made above it stays bounded; each
// file's sum is found under its own name and names a disk a record may name.
#include <cstdint>

#include "installer/inst_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  INST_Record record;
  INST_ParseRecord(data, size, &record);
  for (const auto* names : {&record.dirs, &record.files})
    for (const std::string& name : *names)
      if (!INST_IsSafeName(name.c_str())) __builtin_trap();
  if (record.parentsMade < 0 || record.parentsMade > INST_RECORD_MAX_PARENTS) __builtin_trap();
  for (const auto& [key, sum] : record.sums)
    if (!INST_IsSafeName(sum.name.c_str()) || INST_RecordKey(sum.name.c_str()) != key || sum.disk < 0 ||
        sum.disk > INST_RECORD_MAX_DISK || INST_FindSum(record, sum.name.c_str()) != &sum)
      __builtin_trap();
  return 0;
}
