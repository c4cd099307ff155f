// The POSIX backend's own promises: the machine folder's drives, case-insensitive names, handles
// that refuse the wrong kind, and the registry file's exact text.
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstring>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../crash_fixture.h"
#include "platform/posix/registry_file.h"
#include "platform/w_crash.h"
#include "platform/w_file.h"
#include "platform/w_registry.h"
#include "platform/w_sync.h"
#include "platform/w_system.h"

namespace {

class PosixBackend : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    std::filesystem::create_directories(DriveC());
  }
  std::string Machine() const { return scratch_ + "/machine"; }
  std::string DriveC() const { return Machine() + "/drive_c"; }
  std::string RegistryFile() const { return Machine() + "/system.reg"; }
};

using PosixCrash = CrashRecordTest;

bool HostExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

TEST_F(PosixBackend, PathsNeverLeaveTheirDrive) {
  struct Case {
    const char* path;
    const char* full;
  } cases[] = {
      {"C:\\..\\..\\x", "C:\\x"},
      {"c:/a/../../../b/./c", "C:\\b\\c"},
      {"C:\\a\\b.\\c. ", "C:\\a\\b\\c"},
      {"Z:\\..\\tmp", "Z:\\tmp"},
      {"C:\\dir\\", "C:\\dir\\"},
  };
  for (const auto& c : cases) {
    char full[W_MAX_PATH];
    ASSERT_GT(W_GetFullPath(full, sizeof full, c.path), 0) << c.path;
    EXPECT_STREQ(c.full, full) << c.path;
  }
  const W_Handle file = W_FileCreate("C:\\..\\..\\escape.txt");
  ASSERT_NE(0u, file);
  W_FileClose(file);
  EXPECT_TRUE(HostExists(DriveC() + "/escape.txt"));
  EXPECT_FALSE(HostExists(scratch_ + "/escape.txt"));
  // Unknown drives, UNC names and names Windows forbids reach nothing.
  for (const char* bad : {"D:\\x.txt", "\\\\server\\share\\x.txt", "C:\\a<b", "C:\\a|b", "C:\\a\"b"})
    EXPECT_EQ(0u, W_FileCreate(bad)) << bad;
  char full[W_MAX_PATH];
  EXPECT_EQ(0, W_GetFullPath(full, sizeof full, ("C:\\" + std::string(300, 'x')).c_str()));
}

TEST_F(PosixBackend, TheMachineHasItsTwoFixedDrives) {
  char roots[16];
  ASSERT_EQ(8, W_GetLogicalDriveStrings(roots, sizeof roots));
  EXPECT_EQ(0, std::memcmp(roots, "C:\\\0Z:\\\0\0", 9));
  EXPECT_EQ(0, W_GetLogicalDriveStrings(roots, 8));
  for (const char* root : {"C:\\", "c:", "Z:/", "z:\\"}) EXPECT_EQ(W_DRIVE_FIXED, W_GetDriveType(root)) << root;
  for (const char* root : {"D:\\", "C:\\x", "C", "", "Z:\\\\"}) EXPECT_EQ(W_DRIVE_NO_ROOT_DIR, W_GetDriveType(root)) << root;
  EXPECT_EQ(W_DRIVE_NO_ROOT_DIR, W_GetDriveType(nullptr));

  // The free room of C: is that of the file system holding the machine's drive_c.
  struct statvfs fs;
  ASSERT_EQ(0, statvfs(DriveC().c_str(), &fs));
  W_DiskSpace space{};
  ASSERT_EQ(W_OK, W_GetDiskFreeSpace("C:\\", &space));
  const uint64_t free = uint64_t(space.freeClusters) * space.sectorsPerCluster * space.bytesPerSector;
  const uint64_t expected = uint64_t(std::min<fsblkcnt_t>(fs.f_bavail, 0xFFFFFFFFu)) * fs.f_frsize;
  // Others write to the same disk meanwhile.
  EXPECT_NEAR(double(free >> 20), double(expected >> 20), 256.0);
  EXPECT_EQ(W_ERR_PARAM, W_GetDiskFreeSpace("D:\\", &space));
}

TEST_F(PosixBackend, WideSearchGivesHostNamesAsUtf16) {
  std::filesystem::create_directories(DriveC() + "/d/\xc3\xa9t\xc3\xa9");
  std::filesystem::create_directories(DriveC() + "/d/\xe6\x97\xa5");
  W_FindDataW data{};
  const W_Handle find = W_FindFirstW(u"C:\\D\\*.*", &data);
  ASSERT_NE(0u, find);
  std::vector<std::u16string> names;
  do {
    names.push_back(data.name);
    EXPECT_TRUE(data.attributes & W_ATTR_DIRECTORY);
  } while (W_FindNextW(find, &data));
  W_FindClose(find);
  EXPECT_EQ((std::vector<std::u16string>{u".", u"..", u"\u00e9t\u00e9", u"\u65e5"}), names);
}

TEST_F(PosixBackend, NamesAreFoundWithoutRegardToCase) {
  ASSERT_EQ(0, mkdir((DriveC() + "/Games").c_str(), 0755));
  kvtest::WriteFile(DriveC() + "/Games/Setup.CBF", "data");
  const W_Handle file = W_FileOpen("C:\\GAMES\\setup.cbf", W_ACCESS_READ, 0);
  ASSERT_NE(0u, file);
  W_FileClose(file);
  // With its folder named exactly, a file named in another case is still that file: a create
  // empties it rather than making a second one.
  const W_Handle replaced = W_FileCreate("C:\\Games\\SETUP.cbf");
  ASSERT_NE(0u, replaced);
  W_FileClose(replaced);
  EXPECT_EQ("", kvtest::ReadFile(DriveC() + "/Games/Setup.CBF"));
  EXPECT_FALSE(HostExists(DriveC() + "/Games/SETUP.cbf"));
  // New names go into the existing folder under the case they were given.
  const W_Handle created = W_FileCreate("c:\\games\\NEW.txt");
  ASSERT_NE(0u, created);
  W_FileClose(created);
  EXPECT_TRUE(HostExists(DriveC() + "/Games/NEW.txt"));
  EXPECT_EQ(W_OK, W_FileDelete("C:\\gAmEs\\new.TXT"));
  // The drive root lists no "." and "..".
  W_FindData data{};
  const W_Handle find = W_FindFirst("C:\\*", &data);
  ASSERT_NE(0u, find);
  EXPECT_STREQ("Games", data.name);
  EXPECT_EQ(0, W_FindNext(find, &data));
  W_FindClose(find);
}

// Folder listings are kept between look-ups: what this process makes is known at once in any case,
// and what others make or remove behind its back is seen on the next look-up.
TEST_F(PosixBackend, KeptFolderNamesFollowChangesFromEitherSide) {
  ASSERT_EQ(W_OK, W_DirCreate("C:\\Data", nullptr));
  for (const char* name : {"C:\\Data\\First.bin", "C:\\DATA\\Second.bin"}) W_FileClose(W_FileCreate(name));
  const W_Handle second = W_FileOpen("C:\\data\\SECOND.BIN", W_ACCESS_READ, 0);
  EXPECT_NE(0u, second);
  W_FileClose(second);

  kvtest::WriteFile(DriveC() + "/Data/third.BIN", "theirs");
  std::filesystem::remove(DriveC() + "/Data/First.bin");
  EXPECT_EQ(0u, W_FileOpen("C:\\Data\\FIRST.bin", W_ACCESS_READ, 0));
  const W_Handle third = W_FileCreate("C:\\Data\\Third.bin");
  ASSERT_NE(0u, third);
  W_FileClose(third);
  EXPECT_EQ("", kvtest::ReadFile(DriveC() + "/Data/third.BIN"));  // emptied, not a second file
  EXPECT_FALSE(HostExists(DriveC() + "/Data/Third.bin"));
  // A name made behind the back as written is there for the next making, new or not.
  kvtest::WriteFile(DriveC() + "/Data/Fourth.bin", "theirs");
  EXPECT_EQ(0u, W_FileCreateNew("C:\\Data\\Fourth.bin"));
  EXPECT_EQ("theirs", kvtest::ReadFile(DriveC() + "/Data/Fourth.bin"));
  const W_Handle fourth = W_FileCreate("C:\\Data\\Fourth.bin");
  ASSERT_NE(0u, fourth);
  W_FileClose(fourth);
  EXPECT_EQ("", kvtest::ReadFile(DriveC() + "/Data/Fourth.bin"));

  // A folder removed and made again under another case is listed afresh.
  std::filesystem::remove_all(DriveC() + "/Data");
  ASSERT_EQ(0, mkdir((DriveC() + "/data").c_str(), 0755));
  kvtest::WriteFile(DriveC() + "/data/SECOND.bin", "new");
  const W_Handle again = W_FileOpen("C:\\Data\\second.bin", W_ACCESS_READ, 0);
  EXPECT_NE(0u, again);
  W_FileClose(again);
}

TEST_F(PosixBackend, ReadOnlyFilesAreKeptAsOnWindows) {
  // Linux would let the owner (and root anyone) replace the file; Windows refuses.
  const W_Handle file = W_FileCreate("C:\\ro.txt");
  ASSERT_NE(0u, file);
  ASSERT_EQ(W_OK, W_FileWrite(file, "x", 1));
  W_FileClose(file);
  ASSERT_EQ(W_OK, W_SetFileAttributes("C:\\ro.txt", W_ATTR_READONLY));
  EXPECT_EQ(0u, W_FileCreate("C:\\ro.txt"));
  EXPECT_EQ(0u, W_FileOpen("C:\\ro.txt", W_ACCESS_READ | W_ACCESS_WRITE, 0));
  EXPECT_EQ(W_ERR_GENERAL, W_FileDelete("C:\\ro.txt"));
  EXPECT_EQ("x", kvtest::ReadFile(DriveC() + "/ro.txt"));
  ASSERT_EQ(W_OK, W_SetFileAttributes("C:\\ro.txt", W_ATTR_NORMAL));
  EXPECT_EQ(W_OK, W_FileDelete("C:\\ro.txt"));
}

TEST_F(PosixBackend, ProgramsAreCreatedSoTheHostCanStartThem) {
  const struct {
    const char* name;
    bool executable;
  } cases[] = {{"C:\\Uninstall.exe", true}, {"C:\\GAME.EXE", true}, {"C:\\tool.Com", true},
               {"C:\\readme.txt", false}, {"C:\\exe", false}, {"C:\\archive.exe.txt", false}};
  for (const auto& c : cases) {
    const W_Handle file = W_FileCreate(c.name);
    ASSERT_NE(0u, file) << c.name;
    W_FileClose(file);
    std::string host = DriveC() + "/" + (c.name + 3);
    struct stat st;
    ASSERT_EQ(0, stat(host.c_str(), &st)) << host;
    EXPECT_EQ(c.executable, (st.st_mode & S_IXUSR) != 0) << c.name;
  }
}

TEST_F(PosixBackend, RegistryTakesKeyNamesUpTo255Characters) {
  const std::string base = "SOFTWARE\\";
  const W_Handle longest = W_RegCreateKey((base + std::string(255, 'k')).c_str());
  EXPECT_NE(0u, longest);
  W_RegCloseKey(longest);
  EXPECT_EQ(0u, W_RegCreateKey((base + std::string(256, 'k')).c_str()));
  EXPECT_EQ(0u, W_RegCreateKey("SOFTWARE\\\\x"));
  EXPECT_EQ(0u, W_RegCreateKey("\\SOFTWARE"));
  const W_Handle key = W_RegCreateKey("SOFTWARE\\");
  ASSERT_NE(0u, key);
  EXPECT_EQ(W_ERR_GENERAL, W_RegSetDword(key, "tab\tname", 1));
  W_RegCloseKey(key);
}

// A key path of `depth` one-letter components.
std::string DeepPath(size_t depth) {
  std::string path = "p";
  for (size_t i = 1; i < depth; ++i) path += "\\p";
  return path;
}

TEST_F(PosixBackend, RegistryRefusesKeysDeeperOrLongerThanWindowsAllows) {
  // Components of 255 characters up to the longest path a key can have.
  std::string longest;
  while (longest.size() + 256 < kv_posix::REG_MAX_KEY_PATH) longest += std::string(255, 'n') + "\\";
  longest += std::string(kv_posix::REG_MAX_KEY_PATH - longest.size(), 'n');
  const struct {
    std::string path;
    bool taken;
  } cases[] = {
      {DeepPath(512), true},
      {DeepPath(513), false},
      {longest, true},
      {longest + "n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.size());
    const W_Handle key = W_RegCreateKey(c.path.c_str());
    EXPECT_EQ(c.taken, key != 0);
    W_RegCloseKey(key);
    EXPECT_EQ(c.taken, W_RegDeleteTree(c.path.substr(0, c.path.find('\\')).c_str()) == W_OK);
  }
}

TEST_F(PosixBackend, RegistryFileOfDeepKeysIsWrittenBackNoLarger) {
  // One line implies 511 parents; writing them all out would make the file grow with the
  // square of the depth.
  const std::string deep = "[HKEY_LOCAL_MACHINE\\" + DeepPath(512) + "]\r\n\r\n";
  kvtest::WriteFile(RegistryFile(), "REGEDIT4\r\n\r\n" + deep);
  const W_Handle key = W_RegCreateKey("SOFTWARE\\New");
  ASSERT_NE(0u, key);
  W_RegCloseKey(key);
  const std::string written = kvtest::ReadFile(RegistryFile());
  EXPECT_EQ("REGEDIT4\r\n\r\n" + deep +
                "[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\New]\r\n\r\n",
            written);
  // The implied parents exist, and one left without subkeys is written out again.
  const W_Handle middle = W_RegOpenKey(DeepPath(300).c_str());
  EXPECT_NE(0u, middle);
  W_RegCloseKey(middle);
  ASSERT_EQ(W_OK, W_RegDeleteTree(DeepPath(301).c_str()));
  EXPECT_NE(std::string::npos,
            kvtest::ReadFile(RegistryFile()).find("[HKEY_LOCAL_MACHINE\\" + DeepPath(300) + "]"));
}

TEST_F(PosixBackend, RegistryChangedBehindTheProcessIsReadAgain) {
  const std::string path = testKey_;
  const W_Handle key = W_RegCreateKey(path.c_str());
  ASSERT_NE(0u, key);
  ASSERT_EQ(W_OK, W_RegSetString(key, "Text", "aaa"));
  char text[8] = {};
  ASSERT_EQ(W_OK, W_RegGetValue(key, "Text", text, sizeof text));
  // The same size and, often enough, the same time stamp: only the content tells.
  std::string file = kvtest::ReadFile(RegistryFile());
  file.replace(file.find("\"aaa\""), 5, "\"bbb\"");
  kvtest::WriteFile(RegistryFile(), file);
  ASSERT_EQ(W_OK, W_RegGetValue(key, "Text", text, sizeof text));
  EXPECT_STREQ("bbb", text);
  // Another process's rewrite.
  ASSERT_EQ(0, kvtest::RunProcess(KV_PLATFORM_CHILD, {"regwrite", path, "v", "1"}));
  uint32_t number = 7;
  EXPECT_EQ(W_OK, W_RegGetValue(key, "v0", &number, sizeof number));
  EXPECT_EQ(0u, number);
  W_RegCloseKey(key);
}

// The changes of a transaction are stored once, at its end, all together: another process sees
// none of them before, and a transaction that changed nothing stores nothing.
TEST_F(PosixBackend, RegistryTransactionStoresItsChangesOnceAtItsEnd) {
  const std::string path = testKey_;
  W_RegTransaction* transaction = new W_RegTransaction;
  const W_Handle key = W_RegCreateKey(path.c_str());
  ASSERT_NE(0u, key);
  {
    W_RegTransaction nested;  // only the outermost end stores
    ASSERT_EQ(W_OK, W_RegSetString(key, "Text", "one"));
  }
  ASSERT_EQ(W_OK, W_RegSetDword(key, "Number", 7));
  char text[8] = {};
  ASSERT_EQ(W_OK, W_RegGetValue(key, "Text", text, sizeof text));  // seen inside
  EXPECT_STREQ("one", text);
  EXPECT_EQ(std::string::npos, kvtest::ReadFile(RegistryFile()).find("\"Text\""));
  delete transaction;
  const std::string stored = kvtest::ReadFile(RegistryFile());
  EXPECT_NE(std::string::npos, stored.find("\"Text\"=\"one\"")) << stored;
  EXPECT_NE(std::string::npos, stored.find("\"Number\"=dword:00000007")) << stored;
  EXPECT_EQ(0, kvtest::RunProcess(KV_PLATFORM_CHILD, {"regread", path, "Text", "one"}));
  // Another process waits for the end of a transaction, and its change then comes after it.
  W_RegBeginTransaction();
  ASSERT_EQ(W_OK, W_RegSetString(key, "Text", "two"));
  std::thread other([&] { EXPECT_EQ(0, kvtest::RunProcess(KV_PLATFORM_CHILD, {"regwrite", path, "Text", "1"})); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(std::string::npos, kvtest::ReadFile(RegistryFile()).find("\"Text0\"="));
  EXPECT_EQ(W_OK, W_RegEndTransaction());
  other.join();
  uint32_t number = 9;
  EXPECT_EQ(W_OK, W_RegGetValue(key, "Text0", &number, sizeof number));
  EXPECT_EQ(0u, number);
  ASSERT_EQ(W_OK, W_RegGetValue(key, "Text", text, sizeof text));
  EXPECT_STREQ("two", text);
  W_RegCloseKey(key);
  struct stat before {}, after {};
  ASSERT_EQ(0, stat(RegistryFile().c_str(), &before));
  W_RegBeginTransaction();
  EXPECT_EQ(0u, W_RegOpenKey((path + "\\Missing").c_str()));
  EXPECT_EQ(W_OK, W_RegEndTransaction());
  ASSERT_EQ(0, stat(RegistryFile().c_str(), &after));
  EXPECT_EQ(before.st_ino, after.st_ino);  // not replaced
}

TEST_F(PosixBackend, HandlesRefuseTheWrongKindAndStaleValues) {
  const W_Handle mutex = W_MutexCreate(0);
  const W_Handle event = W_EventCreate(0);
  ASSERT_NE(0u, mutex);
  ASSERT_NE(0u, event);
  EXPECT_EQ(W_ERR_NOTDONE, W_EventClose(mutex));
  EXPECT_EQ(W_ERR_NOTDONE, W_EventWait(mutex, 0));
  EXPECT_EQ(W_ERR_NOTDONE, W_MutexLock(event, 0));
  EXPECT_EQ(0, W_FileClose(event));
  EXPECT_NE(0, W_RegCloseKey(mutex));
  EXPECT_EQ(W_ERR_NOTDONE, W_ThreadWait(event, 0));
  EXPECT_EQ(W_ERR_NOTDONE, W_FindClose(event));
  // Both still work after the refused calls.
  EXPECT_EQ(W_OK, W_MutexLock(mutex, 0));
  EXPECT_EQ(W_OK, W_MutexUnlock(mutex));
  EXPECT_EQ(W_OK, W_EventSet(event, 1));
  EXPECT_EQ(W_OK, W_MutexClose(mutex));
  EXPECT_EQ(W_OK, W_EventClose(event));
  // Closed handles and made-up numbers are refused.
  for (W_Handle stale : {mutex, event, W_Handle{12345}, W_Handle{4}}) {
    EXPECT_EQ(W_ERR_NOTDONE, W_MutexClose(stale));
    EXPECT_EQ(W_ERR_NOTDONE, W_EventSet(stale, 1));
    EXPECT_EQ(W_ERR_NOTDONE, W_FileWrite(stale, "x", 1));
  }
}

// The registry file, laid out by hand in the REGEDIT4 text of registry exports.
const char kHandMadeRegistry[] =
    "REGEDIT4\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvorin]\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvorin\\KV_Install]\r\n"
    "\"Message\"=\"Deleting file list\"\r\n"
    "\"Exception time\"=\"2004-03-05   07:08:09\"\r\n"
    "\"Exception code\"=dword:c0000005\r\n"
    "\"Quoted\"=\"a \\\"b\\\" C:\\\\x\"\r\n"
    "\"Raw\"=hex:01,02,\\\r\n"
    "  ff\r\n"
    "\r\n";

TEST_F(PosixBackend, RegistryFileIsReadAndWrittenAsRegedit4Text) {
  kvtest::WriteFile(RegistryFile(), kHandMadeRegistry);
  const W_Handle key = W_RegOpenKey("software\\halvorin\\kv_install");
  ASSERT_NE(0u, key);
  char text[64] = {};
  ASSERT_EQ(W_OK, W_RegGetValue(key, "Message", text, sizeof text));
  EXPECT_STREQ("Deleting file list", text);
  ASSERT_EQ(W_OK, W_RegGetValue(key, "Quoted", text, sizeof text));
  EXPECT_STREQ("a \"b\" C:\\x", text);
  uint8_t code[4] = {};
  ASSERT_EQ(W_OK, W_RegGetValue(key, "Exception code", code, sizeof code));
  EXPECT_EQ(0x05, code[0]);  // little-endian
  EXPECT_EQ(0xC0, code[3]);
  uint32_t size = 0;
  ASSERT_EQ(W_OK, W_RegGetValueSize(key, "Raw", &size));
  EXPECT_EQ(3u, size);
  // Writing one value leaves the rest of the text as it was.
  ASSERT_EQ(W_OK, W_RegSetDword(key, "Exception code", 0x1b));
  W_RegCloseKey(key);
  std::string expected = kHandMadeRegistry;
  expected.replace(expected.find("dword:c0000005"), 14, "dword:0000001b");
  expected.replace(expected.find("hex:01,02,\\\r\n  ff"), 17, "hex:01,02,ff");
  EXPECT_EQ(expected, kvtest::ReadFile(RegistryFile()));
  EXPECT_FALSE(HostExists(RegistryFile() + ".tmp"));
}

TEST_F(PosixBackend, DamagedRegistryFileKeepsItsValidPart) {
  const std::string good =
      "REGEDIT4\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Good]\n"
      "\"Kept\"=\"yes\"\n";
  const struct {
    const char* what;
    std::string tail;
  } damages[] = {
      {"garbage line", "this is not a registry line\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Lost]\n"},
      {"cut-off value", "\"Cut\"=\"abc"},
      {"short dword", "\"Cut\"=dword:0000\n"},
      {"other root", "[HKEY_CURRENT_USER\\Software]\n"},
      {"binary zeros", std::string("\"Cut\"=\"a\0b\"\n", 12)},
  };
  for (const auto& d : damages) {
    SCOPED_TRACE(d.what);
    const std::string damaged = good + d.tail;
    kvtest::WriteFile(RegistryFile(), damaged);
    const W_Handle key = W_RegOpenKey("SOFTWARE\\Good");
    ASSERT_NE(0u, key);
    char text[16] = {};
    EXPECT_EQ(W_OK, W_RegGetValue(key, "Kept", text, sizeof text));
    EXPECT_STREQ("yes", text);
    EXPECT_EQ(W_ERR_GENERAL, W_RegGetValue(key, "Cut", text, sizeof text));
    EXPECT_EQ(0u, W_RegOpenKey("SOFTWARE\\Lost"));
    // The next write keeps the valid keys, and the damaged text is kept beside the file.
    ASSERT_EQ(W_OK, W_RegSetDword(key, "New", 1));
    W_RegCloseKey(key);
    EXPECT_EQ(damaged, kvtest::ReadFile(RegistryFile() + ".damaged"));
    kv_posix::RegHive hive;
    ASSERT_EQ(W_OK, kv_posix::RegParse(kvtest::ReadFile(RegistryFile()), &hive, nullptr));
    ASSERT_NE(nullptr, hive.FindKey("SOFTWARE\\Good"));
    EXPECT_EQ(2u, hive.FindKey("SOFTWARE\\Good")->Values().size());
  }
}

TEST(RegistryParser, LinesAreCheckedStrictly) {
  const struct {
    std::string text;
    W_Result result;
    size_t badLine;
    size_t keys;
  } cases[] = {
      {"", W_OK, 0, 0},
      {"REGEDIT4\n", W_OK, 0, 0},
      {"REGEDIT5\n", W_ERR_GENERAL, 1, 0},
      {"REGEDIT4\n\"a\"=\"b\"\n", W_ERR_GENERAL, 2, 0},  // value before any key
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A\\B]\n; comment\n@=\"d\"\n", W_OK, 0, 2},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A\\\\B]\n", W_ERR_GENERAL, 2, 0},  // empty component
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=\"bad \\q escape\"\n", W_ERR_GENERAL, 3, 1},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=hex(7):61,00,00\n", W_OK, 0, 1},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=hex:6\n", W_ERR_GENERAL, 3, 1},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=hex:61,\\\n", W_ERR_GENERAL, 4, 1},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=dword:fffffffff\n", W_ERR_GENERAL, 3, 1},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\" + std::string(256, 'k') + "]\n", W_ERR_GENERAL, 2, 0},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\" + DeepPath(512) + "]\n", W_OK, 0, 512},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\" + DeepPath(513) + "]\n", W_ERR_GENERAL, 2, 0},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\" + DeepPath(16000) + "]\n", W_ERR_GENERAL, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    kv_posix::RegHive hive;
    size_t badLine = 0;
    EXPECT_EQ(c.result, kv_posix::RegParse(c.text, &hive, &badLine));
    if (c.result != W_OK) {
      EXPECT_EQ(c.badLine, badLine);
    }
    EXPECT_EQ(c.keys, hive.KeyCount());
  }
  // Values the quoted form cannot carry go out as hex and come back unchanged.
  kv_posix::RegHive hive;
  hive.MakeKey("K").SetValue({"lines", kv_posix::REG_TYPE_SZ, std::string("a\nb\0", 4)});
  hive.MakeKey("K").SetValue({"multi", kv_posix::REG_TYPE_MULTI_SZ, std::string("x\0\0", 3)});
  const std::string text = kv_posix::RegFormat(hive);
  EXPECT_NE(std::string::npos, text.find("\"lines\"=hex(1):61,0a,62,00\r\n"));
  EXPECT_NE(std::string::npos, text.find("\"multi\"=hex(7):78,00,00\r\n"));
  kv_posix::RegHive back;
  ASSERT_EQ(W_OK, kv_posix::RegParse(text, &back, nullptr));
  EXPECT_EQ(text, kv_posix::RegFormat(back));
}

TEST_F(PosixBackend, RestartDeletionListsEachFileAsAPair) {
  ASSERT_EQ(W_OK, W_DeleteAtRestart("C:\\Games\\setup.cbf"));
  ASSERT_EQ(W_OK, W_DeleteAtRestart("C:\\Games\\"));
  const W_Handle key = W_RegOpenKey("SYSTEM\\CurrentControlSet\\Control\\Session Manager");
  ASSERT_NE(0u, key);
  char data[128] = {};
  uint32_t size = 0;
  ASSERT_EQ(W_OK, W_RegGetValueSize(key, "PendingFileRenameOperations", &size));
  ASSERT_EQ(W_OK, W_RegGetValue(key, "PendingFileRenameOperations", data, sizeof data));
  W_RegCloseKey(key);
  const std::string expected("\\??\\C:\\Games\\setup.cbf\0\0\\??\\C:\\Games\\\0\0\0", 40);
  EXPECT_EQ(expected, std::string(data, size));
}

// Faults Windows reports differently or not through the filter: a stack overflow (caught here on
// the signal stack) and abort().
TEST_F(PosixCrash, OverflowAndAbortOnAnyThreadLeaveTheRecordInEveryBuild) {
  const struct {
    const char* mode;
    uint32_t code;
    int signal;
  } faults[] = {
      {"overflow", W_EXCEPTION_STACK_OVERFLOW, 11},
      {"overflow-thread", W_EXCEPTION_STACK_OVERFLOW, 11},
      {"abort", W_EXCEPTION_FATAL_APP_EXIT, 6},
      {"abort-thread", W_EXCEPTION_FATAL_APP_EXIT, 6},
  };
  for (const std::string& program : PlatformChildren()) {
    for (const auto& f : faults) {
      SCOPED_TRACE(program + " " + f.mode);
      ExpectRecordAfter(program, f.mode, {"Start", "Setup_done()"}, "Setup done()", f.code,
                        f.signal);
    }
  }
}

// A fault inside a registry transaction loses what the transaction changed, as a crash before its
// end must, and still leaves the crash record.
TEST_F(PosixCrash, AFaultInsideARegistryTransactionStoresTheRecordAndNothingElse) {
  for (const std::string& program : PlatformChildren()) {
    SCOPED_TRACE(program);
    ExpectRecordAfter(program, "abort-transaction", {"Start"}, "Start", W_EXCEPTION_FATAL_APP_EXIT, 6);
    EXPECT_EQ(0u, W_RegOpenKey((testKey_ + "\\Unfinished").c_str()));
  }
}

TEST(PosixSystem, TheNatHelperNeverExistsHere) { EXPECT_EQ(0, INST_HasNatHelper()); }

}  // namespace
