// The program the launch tests start from an archive. Named after the file it was started as
// (argv[1] when a wrapper passes it, else argv[0]), it leaves "<stem>.RAN" in its current
// directory at once; when "<stem>.HOLD" lies there it then waits for "<stem>.RELEASE" (up to
// 30 s) and leaves "<stem>.DONE" before it ends.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  std::string self = argc > 1 ? argv[1] : argv[0];
  const size_t slash = self.find_last_of("/\\");
  if (slash != std::string::npos) self.erase(0, slash + 1);
  const std::string stem = self.substr(0, self.find('.'));
  std::ofstream(stem + ".RAN") << fs::current_path().string() << "\n";
  if (!fs::exists(stem + ".HOLD")) return 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fs::exists(stem + ".RELEASE") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::ofstream(stem + ".DONE") << "done\n";
  return 0;
}
