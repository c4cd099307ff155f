// The whole-program tests' folder: a scratch folder of its own with a copy of the setup program,
// a machine of its own, and the message boxes written to a log there.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kv_test_support.h"

namespace e2etest {

struct ProgramFolder {
  // Makes the folder and copies the program into it; false (with a test failure) when it cannot.
  bool Make(const std::string& label) {
    scratch = kvtest::MakeScratchDir(label);
    if (scratch.empty()) {
      ADD_FAILURE() << "no scratch folder";
      return false;
    }
    kvtest::SetEnv("KV_MACHINE", scratch + "/machine");
    kvtest::SetEnv("KV_MESSAGE_LOG", scratch + "/messages.txt");
    const std::filesystem::path built = KV_SETUP_EXE;
    program = scratch + "/" + built.filename().string();
    std::error_code ec;
    std::filesystem::copy_file(built, program, ec);
    if (ec) ADD_FAILURE() << ec.message();
    return !ec;
  }
  void Remove() {
    kvtest::UnsetEnv("KV_MESSAGE_LOG");
    kvtest::UnsetEnv("KV_MACHINE");
    kvtest::RemoveTree(scratch);
  }
  std::string Messages() const { return kvtest::ReadFile(scratch + "/messages.txt"); }
  // A path on drive C: as this process opens it: natively the machine folder's drive_c.
  std::string HostPath(const std::string& windowsPath) const {
#ifdef _WIN32
    return windowsPath;
#else
    std::string host = scratch + "/machine/drive_c/" + windowsPath.substr(3);
    for (char& c : host)
      if (c == '\\') c = '/';
    return host;
#endif
  }

  std::string scratch;
  std::string program;
};

}  // namespace e2etest
