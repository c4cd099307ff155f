/*
 * Sets up a medium in the scratch folder, runs disk copies from it to their end and inspects the
 * installed tree. SetUp writes the program and data archive and fills the disk set; a test then
 * adds disk archives and starts a copy through the disk entry point or directly on the worker.
 * Both ways wait for the worker to finish before the results are looked at. The write hook, the
 * cancel flag and the texts outlive a single test, so TearDown resets them.
 */
#include "copy_fixture.h"

#include <algorithm>
#include <atomic>

#include "installer/inst_record.h"
#include "platform/w_file.h"
#include "platform/w_string.h"
#include "platform/w_sync.h"
#include "textdb/ml_text.h"

void CopyTest::SetUp() {
  BigFileTest::SetUp();
  ASSERT_TRUE(Start());
  ML_SetString(407, "Uninstall.exe");
  WriteDiskFile("setup.exe", program_);
  WriteDiskFile("setup-copy.cbf", dataArchive_);
  programPath_ = Path("setup.exe");
  dataArchivePath_ = Path("setup-copy.cbf");
  installDir_ = Path("games\\Korvanta");
  W_StrCopyN(startDir_, sizeof startDir_, dir_.c_str());
  // The set points into the fixture's own strings, so these are filled first and must not be
  // reassigned while it is in use.
  disks_ = INST_DiskSet{startDir_, sizeof startDir_, W_StrLen(startDir_), programPath_.c_str(),
                        dataArchivePath_.c_str(), installDir_.c_str(), 1};
  mutex_ = W_MutexCreate(0);
  started_ = W_EventCreate(0);
  ASSERT_NE(mutex_, 0u);
  ASSERT_NE(started_, 0u);
}

void CopyTest::TearDown() {
  // A test that stopped early may leave the worker running, and it still uses the mutex and the
  // event closed below.
  INST_JoinCopyThread();
  W_SetWriteHook(nullptr);
  INST_CopyCancel.store(0);
  W_MutexClose(mutex_);
  W_EventClose(started_);
  ML_Free();
  BigFileTest::TearDown();
}

std::string CopyTest::WriteDisk(int disk, const std::vector<ArchiveFile>& files, const BFW_Options& options) {
  char name[32], dir[32];
  W_Format(name, sizeof name, "disk%02d.cbf", disk);
  W_Format(dir, sizeof dir, "Disk%02d\\", disk);
  std::vector<ArchiveFile> placed;
  for (const ArchiveFile& f : files) placed.push_back({dir + f.name, f.bytes});
  return WriteArchive(name, placed, options);
}

// The return value only tells whether a copy was started: 0 for an absent disk, but 1 for a
// damaged one, whose failure is in the progress fields.
int CopyTest::RunDisk(int disk, INST_CopyProgress* result) {
  const int started = INST_StartDiskCopy(&disks_, disk, &progress_, started_, mutex_);
  INST_JoinCopyThread();
  if (result) *result = Progress();
  return started;
}

int CopyTest::RunDiskWith(W_WriteHook hook, int disk, INST_CopyProgress* result) {
  W_SetWriteHook(hook);
  const int started = RunDisk(disk, result);
  // RunDisk has already joined the worker, so the hook covers the whole copy and none of the
  // test's later writes.
  W_SetWriteHook(nullptr);
  return started;
}

namespace {
std::atomic<int> g_chunks{0}, g_cancelChunk{0};
W_Result CancelHook(W_Handle, uint32_t bytes) {
  // Shorter writes are not counted. With n = 3 the third full chunk sets the flag, and W_OK still
  // lets that chunk be written.
  if (bytes == INST_COPY_CHUNK && ++g_chunks == g_cancelChunk) INST_CopyCancel.store(1);
  return W_OK;
}
}  // namespace

W_WriteHook CopyTest::CancelDuringChunk(int n) {
  g_chunks = 0;
  g_cancelChunk = n;
  return CancelHook;
}

INST_CopyProgress CopyTest::Progress() const {
  INST_CopyProgress out;
  INST_ReadProgress(mutex_, &progress_, &out);
  return out;
}

std::string CopyTest::Installed(const std::string& relative) const {
  const W_Handle file = W_FileOpen(Target(relative).c_str(), W_ACCESS_READ, 0);
  // The marker keeps an absent file apart from an empty one, which gives "".
  if (!file) return "<missing>";
  std::string out;
  char buffer[65536];
  uint32_t got = 0;
  while (W_FileRead(file, buffer, sizeof buffer, &got) == W_OK && got) out.append(buffer, got);
  W_FileClose(file);
  return out;
}

bool CopyTest::Exists(const std::string& path) { return W_GetFileAttributes(path.c_str()) != W_INVALID_ATTRIBUTES; }

void CopyTest::RunWorker(INST_FileList* list) {
  // The worker gets a pointer to this local, which stays valid because the thread is waited for
  // below.
  INST_CopyParams params{started_, mutex_, installDir_.c_str(), list, progress_.currentName,
                         &progress_.state, &progress_.fileSize, &progress_.fileDone, &progress_.totalSize,
                         &progress_.totalDone, &progress_.failure, 2, nullptr};
  W_EventSet(started_, 0);
  const W_Handle thread = W_ThreadCreate(INST_CopyThread, &params);
  ASSERT_NE(thread, 0u);
  EXPECT_EQ(W_EventWait(started_, W_INFINITE), W_OK);
  EXPECT_EQ(W_ThreadWait(thread, W_INFINITE), W_OK);
  uint32_t code = 0;
  EXPECT_EQ(W_ThreadExitCode(thread, &code), W_OK);
  // The code is 1 even for a copy that ends in an error; the outcome is in progress_.state.
  EXPECT_EQ(code, 1u);
  W_ThreadClose(thread);
}

void CopyTest::ExpectRecordListsWrittenAndNothingAhead(const std::vector<std::string>& written) const {
  INST_Record record;
  ASSERT_EQ(INST_ReadRecord(installDir_.c_str(), &record), INST_RECORD_READ);
  const auto listed = [&](const std::string& name) {
    return std::find(record.files.begin(), record.files.end(), name) != record.files.end();
  };
  for (const std::string& name : written) EXPECT_TRUE(listed(name)) << name;
  for (const std::string& name : record.files) {
    // A file that stood there before the copy and was not replaced must therefore not be listed
    // either.
    if (std::find(written.begin(), written.end(), name) == written.end()) {
      EXPECT_FALSE(Exists(Target(name))) << name;
    }
  }
}

void CopyTest::DeleteInstalledFiles() const {
  for (const std::string& name : Listing(installDir_)) {
    const std::string path = installDir_ + "\\" + name;
    // Folders stay, and so do the files inside them, as Listing does not descend.
    if (!(W_GetFileAttributes(path.c_str()) & W_ATTR_DIRECTORY)) {
      EXPECT_EQ(W_FileDelete(path.c_str()), W_OK) << name;
    }
  }
}

std::vector<std::string> CopyTest::Listing(const std::string& folder) {
  std::vector<std::string> names;
  W_FindData data{};
  const W_Handle find = W_FindFirst((folder + "\\*.*").c_str(), &data);
  // W_FindFirst already delivers the first entry, so the body runs before W_FindNext; without a
  // search handle the list stays empty.
  for (int more = find != 0; more; more = W_FindNext(find, &data)) {
    const std::string name = data.name;
    if (name != "." && name != "..") names.push_back(name);
  }
  if (find) W_FindClose(find);
  std::sort(names.begin(), names.end());
  return names;
}
