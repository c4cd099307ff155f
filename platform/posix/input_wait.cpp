// The main loop's wait: poll on the registered input sources, bounded by the time-out.
#include "platform/posix/input_wait.h"

#include <poll.h>

#include <algorithm>
#include <vector>

#include "platform/w_system.h"

namespace kv_posix {
namespace {

// The main thread alone creates windows and waits, so the list needs no lock.
std::vector<InputSource>& Sources() {
  static std::vector<InputSource> sources;
  return sources;
}

}  // namespace

void AddInputSource(const InputSource& source) { Sources().push_back(source); }

void RemoveInputSource(void* context) {
  auto& sources = Sources();
  sources.erase(std::remove_if(sources.begin(), sources.end(),
                               [&](const InputSource& s) { return s.context == context; }),
                sources.end());
}

}  // namespace kv_posix

void W_WaitForInput(uint32_t milliseconds) {
  std::vector<pollfd> descriptors;
  for (const kv_posix::InputSource& source : kv_posix::Sources()) {
    if (source.pending && source.pending(source.context)) return;
    descriptors.push_back(pollfd{source.descriptor, POLLIN, 0});
  }
  // Without sources this is a plain sleep; a signal cuts it short, as input would.
  poll(descriptors.data(), descriptors.size(), int(milliseconds));
}
