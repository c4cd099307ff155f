// The copy engine's tests: a medium (the scratch folder, which is also the current directory)
// with disk archives written by the project's writer, the running program and the data archive
// beside them, and an installation directory below it that does not exist yet.
#pragma once

#include <string>
#include <vector>

#include "tests/bigfile/bf_fixture.h"
#include "installer/inst_copy.h"
#include "platform/w_file.h"

class CopyTest : public BigFileTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // diskNN.cbf with the files below its directory (names given without "DiskNN\").
  std::string WriteDisk(int disk, const std::vector<ArchiveFile>& files, const BFW_Options& options = BFW_Options{});
  // INST_StartDiskCopy, then the wait for the worker; the progress fields as it left them.
  int RunDisk(int disk, INST_CopyProgress* result = nullptr);
  INST_CopyProgress Progress() const;
  // RunDisk with a write hook in place for the copy.
  int RunDiskWith(W_WriteHook hook, int disk, INST_CopyProgress* result);
  // A write hook that sets INST_CopyCancel while the n-th 64 KB chunk is written.
  static W_WriteHook CancelDuringChunk(int n);

  // A path below the installation directory, and what the file there holds ("<missing>").
  std::string Target(const std::string& relative) const { return installDir_ + "\\" + relative; }
  std::string Installed(const std::string& relative) const;
  static bool Exists(const std::string& path);
  // Runs the copy's worker thread on its own over `list` (as disk 2: no uninstaller), the way a
  // disk's copy starts it, and waits for its end; the worker frees the list.
  void RunWorker(INST_FileList* list);
  // The record lists each of `written`; any other file it lists was made ahead of its turn by a
  // copy that stopped, and must be gone again.
  void ExpectRecordListsWrittenAndNothingAhead(const std::vector<std::string>& written) const;
  // Deletes every file in the installation directory (the record too), expecting each to go: a
  // handle the copy left open would keep its file.
  void DeleteInstalledFiles() const;
  // The names in a folder (Windows path), "." and ".." left out, sorted.
  static std::vector<std::string> Listing(const std::string& folder);

  std::string installDir_;  // Windows path, without a final backslash
  std::string program_ = "program bytes";
  std::string dataArchive_ = "data archive bytes";
  char startDir_[W_MAX_PATH] = "";
  std::string programPath_, dataArchivePath_;
  INST_DiskSet disks_{};
  INST_CopyProgress progress_{};
  W_Handle mutex_ = 0;
  W_Handle started_ = 0;
};
