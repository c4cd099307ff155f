// The shell's tests: a clean machine, BigFile with a data archive the test writes, the GUI
// library without fonts, text slots set by hand, and a fresh application state each time.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "tests/app/fixture_files.h"

namespace shelltest {

using Files = std::vector<std::pair<std::string, std::string>>;

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes the files into a new archive and mounts it over what is mounted.
  void Mount(const Files& files);
  // The same with nothing else mounted.
  void Remount(const Files& files);
  // The system message boxes shown since SetUp, one "caption<TAB>text" line each.
  std::string Messages() const;
  // A main window of 640 x 284 without output, with a test font of the line height (block
  // glyphs for printable ASCII) as the environment's default font.
  void MakeMainWindow(int32_t lineHeight);

  std::string scratch_;
  int archives_ = 0;
  // A registry key of this test's own, removed at the end.
  std::string testKey_;
};

}  // namespace shelltest
