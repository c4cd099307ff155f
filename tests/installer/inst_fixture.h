// The installer engine's tests: a clean machine (natively), BigFile started as the installer
// starts it, the temporary-file list, and archives written by the project's writer and mounted.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "bigfile/bigfile.h"
#include "bigfile/writer/bf_writer.h"
#include "installer/inst_temp.h"
#include "kv_test_support.h"
#include "platform/w_file.h"
#include "platform/w_system.h"

class InstallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = kvtest::MakeScratchDir("inst");
    ASSERT_FALSE(scratch_.empty());
    kvtest::SetEnv("KV_MACHINE", scratch_ + "/machine");
    const BF_Config config{"*.cbf", nullptr, nullptr, 1, 1, 0, 0, 0, nullptr};
    ASSERT_EQ(BF_Init(&config), 1);
    ASSERT_TRUE(INST_CreateTempFileList());
    char temp[W_MAX_PATH];
    ASSERT_GT(W_GetTempPath(temp, sizeof temp), 0);
    temp_ = temp;
    // Under Wine the temporary directory is shared with other runs: names carry this test's mark.
    // Upper case, as BigFile's searches give names, so that they compare alike everywhere.
    mark_ = "K" + scratch_.substr(scratch_.find_last_of("-") + 1);
    for (char& c : mark_) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  }
  void TearDown() override {
    INST_FreeTempFileList();
    BF_Exit();
    kvtest::UnsetEnv("KV_MACHINE");
    kvtest::RemoveTree(scratch_);
  }

  // Writes the files into an archive in the scratch folder and mounts it.
  void MountArchive(const std::vector<std::pair<std::string, std::string>>& files,
                    const std::string& archiveName = "disk.cbf") {
    BFW_MemorySink sink;
    BFW_ArchiveWriter writer(&sink, BFW_Options{});
    ASSERT_EQ(writer.Begin(), W_OK);
    for (const auto& [name, bytes] : files) {
      BFW_FileInfo info;
      info.name = name;
      ASSERT_EQ(writer.AddFile(info, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), W_OK);
    }
    ASSERT_EQ(writer.Finish(), W_OK);
    MountBytes(std::string(sink.bytes.begin(), sink.bytes.end()), archiveName);
  }
  void MountBytes(const std::string& bytes, const std::string& archiveName) {
    kvtest::WriteFile(scratch_ + "/" + archiveName, bytes);
    char archive[W_MAX_PATH];
    ASSERT_GT(W_GetFullPath(archive, sizeof archive, (scratch_ + "/" + archiveName).c_str()), 0);
    ASSERT_EQ(BF_LoadArchive(archive, BF_MOUNT_NORMAL), 0);
  }

  static bool Exists(const std::string& path) { return W_GetFileAttributes(path.c_str()) != W_INVALID_ATTRIBUTES; }
  static std::string Content(const std::string& path) {
    const W_Handle file = W_FileOpen(path.c_str(), W_ACCESS_READ, 0);
    std::string out;
    char buffer[4096];
    uint32_t got = 0;
    while (file && W_FileRead(file, buffer, sizeof buffer, &got) == W_OK && got) out.append(buffer, got);
    if (file) W_FileClose(file);
    return out;
  }
  // What an archive holds as the launch tests' program: natively a script that runs the child
  // (copies out of an archive are not executable, and a script is run by its interpreter); on
  // Windows the child itself.
  static std::string ProgramBytes() {
    const std::string child = KV_LAUNCH_CHILD;
    if (child.size() > 1 && child[1] == ':') return kvtest::ReadFile(child.substr(2));
    return "#!/bin/sh\nexec '" + child + "' \"$0\"\n";
  }
  static uint32_t TempFileCount() {
    uint32_t count = 0;
    W_ListCount(INST_TempFileList(), &count);
    return count;
  }

  std::string scratch_;
  std::string temp_;  // the temporary directory, with its final backslash
  std::string mark_;
};
