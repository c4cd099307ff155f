// The registry file of the POSIX machine folder meets whatever a person or a crash left in it:
// parsing must end with a clear result, and what the parser kept must survive a rewrite exactly.
#include <cstdint>
#include <string>

#include "platform/posix/registry_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  kv_posix::RegHive hive;
  size_t badLine = 0;
  kv_posix::RegParse(text, &hive, &badLine);
  // Whatever was kept is written and read back without loss.
  const std::string written = kv_posix::RegFormat(hive);
  kv_posix::RegHive again;
  if (kv_posix::RegParse(written, &again, nullptr) != 0) __builtin_trap();
  if (kv_posix::RegFormat(again) != written) __builtin_trap();
  return 0;
}
