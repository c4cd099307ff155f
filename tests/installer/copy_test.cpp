// The copy engine: disk names, file lists, the worker's copy into the installed tree, the record
// of what it made, and how it ends on refused names, damaged media, full disks and cancels.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "copy_fixture.h"
#include "bigfile/writer/bf_image.h"
#include "installer/inst_record.h"
#include "kv_test_support.h"
#include "platform/w_file.h"
#include "platform/w_tree.h"
#include "platform/w_string.h"
#include "platform/w_sync.h"
#include "textdb/ml_text.h"

namespace {

using Copy = CopyTest;

std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST_F(Copy, DiskNamesAreWrittenBehindTheStartDirectory) {
  const struct {
    int disk;
    const char* archive;
    const char* dir;
  } cases[] = {{1, "disk01.cbf", "disk01"}, {7, "disk07.cbf", "disk07"}, {12, "disk12.cbf", "disk12"},
               {123, "disk123.cbf", "disk123"}};
  for (const auto& c : cases) {
    char dir[16];
    ASSERT_EQ(INST_DiskNames(&disks_, c.disk, dir, sizeof dir), 1);
    EXPECT_EQ(std::string(startDir_), dir_ + c.archive);
    EXPECT_STREQ(dir, c.dir);
  }
  // A start directory with no room behind it keeps its own text.
  disks_.startDirCapacity = disks_.startDirLength + 5;
  char dir[16];
  EXPECT_EQ(INST_DiskNames(&disks_, 1, dir, sizeof dir), 0);
  EXPECT_EQ(std::string(startDir_), dir_);
}

TEST_F(Copy, DiskFileListNamesTargetsInLowerCase) {
  WriteDisk(2, {{"Sound\\Music\\Track1.ogg", "ogg!"}, {"Readme.TXT", "read me"}});
  WriteArchive("other.cbf", {{"Other\\Elsewhere.txt", "x"}});
  ASSERT_EQ(BF_LoadArchive(Path("disk02.cbf").c_str(), BF_MOUNT_NORMAL), 0);
  ASSERT_EQ(BF_LoadArchive(Path("other.cbf").c_str(), BF_MOUNT_NORMAL), 0);
  for (const char* dirName : {"disk02", "DISK02\\"}) {
    INST_FileList* list = nullptr;
    uint64_t total = 0;
    ASSERT_EQ(INST_BuildDiskFileList(dirName, &list, &total, nullptr), 1);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(total, 11u);
    uint32_t count = 0;
    W_ListCount(list, &count);
    ASSERT_EQ(count, 2u);
    const struct {
      const char *src, *dest;
      uint32_t size;
    } expected[] = {{"DISK02\\readme.txt", "readme.txt", 7}, {"DISK02\\sound\\music\\track1.ogg", "sound\\music\\track1.ogg", 4}};
    for (int32_t i = 0; i < 2; ++i) {
      uintptr_t key = 99, data = 0;
      ASSERT_EQ(W_ListGet(list, i, &key, &data), W_OK);
      const auto* item = reinterpret_cast<const INST_FileItem*>(data);
      EXPECT_EQ(key, uintptr_t(i));
      EXPECT_STREQ(item->srcName, expected[i].src);
      EXPECT_STREQ(item->destName, expected[i].dest);
      EXPECT_EQ(item->size, expected[i].size);
      EXPECT_EQ(item->archived, 1);  // no loose disk02 tree: the archive alone is looked at
      W_ListRelease(list, key);
    }
    W_ListDestroy(list, 1, 0);
  }
}

TEST_F(Copy, DisksLandInTheirTreeWithTheUninstallerOnDiskOneOnly) {
  const std::string maps = MixedBytes(65536, 1), edge = MixedBytes(65537, 2), intro = MixedBytes(200000, 3);
  WriteDisk(1, {{"Data\\Maps.cbf", maps}, {"Data\\Edge.bin", edge}, {"Sound\\Music\\Track1.ogg", "ogg"}, {"Empty.txt", ""}});
  BFW_Options plain;
  plain.revision = 0;
  plain.method = BF_STORE_PLAIN;
  WriteDisk(2, {{"Video\\Intro.bik", intro}}, plain);

  INST_CopyProgress p;
  ASSERT_EQ(RunDisk(1, &p), 1);
  EXPECT_EQ(p.state, INST_COPY_DONE);
  const uint32_t disk1 = uint32_t(maps.size() + edge.size() + 3 + program_.size() + dataArchive_.size());
  EXPECT_EQ(p.totalSize, disk1);
  EXPECT_EQ(p.totalDone, disk1);
  EXPECT_STREQ(p.currentName, "setup.cbf");  // the list ends with the uninstaller, then the data archive
  EXPECT_EQ(p.fileDone, dataArchive_.size());
  EXPECT_EQ(Installed("data\\maps.cbf"), maps);
  EXPECT_EQ(Installed("data\\edge.bin"), edge);
  EXPECT_EQ(Installed("sound\\music\\track1.ogg"), "ogg");
  EXPECT_EQ(Installed("empty.txt"), "");
  EXPECT_EQ(Installed("Uninstall.exe"), program_);
  EXPECT_EQ(Installed("setup.cbf"), dataArchive_);

  ASSERT_EQ(W_FileDelete(Target("Uninstall.exe").c_str()), W_OK);
  ASSERT_EQ(W_FileDelete(Target("setup.cbf").c_str()), W_OK);
  ASSERT_EQ(RunDisk(2, &p), 1);
  EXPECT_EQ(p.state, INST_COPY_DONE);
  EXPECT_EQ(p.totalSize, intro.size());
  EXPECT_STREQ(p.currentName, "video\\intro.bik");
  EXPECT_EQ(Installed("video\\intro.bik"), intro);
  EXPECT_FALSE(Exists(Target("Uninstall.exe")));
  EXPECT_FALSE(Exists(Target("setup.cbf")));
  // Disk 1's archive went when disk 2 came.
  EXPECT_EQ(disks_.mountedCount, 2);
  EXPECT_EQ(BF_UnloadArchive(Path("disk01.cbf").c_str()), -1);
  EXPECT_EQ(BF_FileExists("DISK02\\Video\\Intro.bik"), 1);

  INST_Record record;
  ASSERT_EQ(INST_ReadRecord(installDir_.c_str(), &record), INST_RECORD_READ);
  EXPECT_TRUE(record.rootMade);
  EXPECT_EQ(Sorted(record.dirs), (std::vector<std::string>{"data", "sound", "sound\\music", "video"}));
  EXPECT_EQ(Sorted(record.files),
            (std::vector<std::string>{"Uninstall.exe", "data\\edge.bin", "data\\maps.cbf", "empty.txt", "setup.cbf",
                                      "sound\\music\\track1.ogg", "video\\intro.bik"}));
  // The folders above the installation directory are not the installation's.
  for (const std::string& dir : record.dirs) EXPECT_EQ(dir.find("games"), std::string::npos);
}

TEST_F(Copy, LooseTreeBesideTheDiskWinsOverItsArchive) {
  WriteDisk(1, {{"A.txt", "archived a"}, {"B.txt", "archived b"}});
  MakeDir("DISK01");
  WriteDiskFile("DISK01\\a.TXT", "loose a");
  WriteDiskFile("DISK01\\c.txt", "loose c");
  INST_CopyProgress p{};
  ASSERT_EQ(RunDisk(1, &p), 1);
  EXPECT_EQ(p.state, INST_COPY_DONE);
  EXPECT_EQ(Installed("a.txt"), "loose a");
  EXPECT_EQ(Installed("b.txt"), "archived b");
  EXPECT_EQ(Installed("c.txt"), "loose c");
}

TEST_F(Copy, MissingDiskIsAskedForAgainAndThePreviousDiskUnmountedOnce) {
  WriteDisk(1, {{"a.txt", "a"}});
  ASSERT_EQ(RunDisk(1), 1);
  EXPECT_EQ(RunDisk(2), 0);
  EXPECT_EQ(disks_.mountedCount, 2);
  EXPECT_EQ(BF_UnloadArchive(Path("disk01.cbf").c_str()), -1);
  WriteDisk(2, {{"b.txt", "b"}});
  INST_CopyProgress p;
  ASSERT_EQ(RunDisk(2, &p), 1);
  EXPECT_EQ(disks_.mountedCount, 2);
  EXPECT_EQ(p.state, INST_COPY_DONE);
  EXPECT_EQ(Installed("b.txt"), "b");
}

// A disk whose archive holds nothing below its directory (packed without its top folder, or
// for another disk) would install nothing and still end well: it is refused as damaged, named by
// its archive, before anything of it is written.
TEST_F(Copy, DiskWithoutFilesForItsNumberIsRefusedAsDamaged) {
  // Disk 1 packed without its folder: not even the uninstaller is written.
  const std::string first = WriteArchive("disk01.cbf", {{"Data\\Maps.cbf", "maps"}});
  INST_CopyProgress p;
  ASSERT_EQ(RunDisk(1, &p), 1);
  EXPECT_EQ(p.state, INST_COPY_ERROR);
  EXPECT_EQ(p.failure, INST_COPY_FAIL_EMPTY);
  EXPECT_STREQ(p.currentName, "disk01.cbf");
  EXPECT_FALSE(Exists(installDir_));
  ASSERT_EQ(BF_UnloadArchive(first.c_str()), 0);

  WriteDisk(1, {{"a.txt", "a"}});
  ASSERT_EQ(RunDisk(1, &p), 1);
  ASSERT_EQ(p.state, INST_COPY_DONE);
  const std::vector<std::string> installed = Listing(installDir_);
  const struct {
    const char* name;
    std::vector<ArchiveFile> files;
  } cases[] = {
      {"another disk's folder", {{"Disk03\\elsewhere.txt", "x"}}},
      {"no top folder", {{"Data\\Maps.cbf", "maps"}, {"Readme.txt", "read me"}}},
      {"a file named like the folder", {{"Disk02", "not a folder"}}},
      {"no files at all", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteArchive("disk02.cbf", c.files);
    ASSERT_EQ(RunDisk(2, &p), 1);
    EXPECT_EQ(p.state, INST_COPY_ERROR);
    EXPECT_EQ(p.failure, INST_COPY_FAIL_EMPTY);
    EXPECT_STREQ(p.currentName, "disk02.cbf");
    EXPECT_EQ(Listing(installDir_), installed);
    ASSERT_EQ(BF_UnloadArchive(path.c_str()), 0);
  }
}

// Names that would leave the installation directory (or replace its record) refuse the whole
// disk before anything of it is written.
TEST_F(Copy, HostileNamesRefuseTheDiskBeforeAnythingIsWritten) {
  const char* hostile[] = {"..\\evil.txt",      "Data\\..\\..\\evil.txt", "C:evil.txt",      "Q:\\evil.txt",
                           "\\evil.txt",        "Data/../../evil.txt",  "CON",             "aux.txt",
                           "Data\\Lpt1.log",    "evil.txt ",            "Data\\...\\evil.txt", "file.txt:stream",
                           "Data\\\\evil.txt", "Install.LST",          "tab\there.txt"};
  const std::vector<std::string> before = Listing(dir_.substr(0, dir_.size() - 1));
  for (const char* name : hostile) {
    SCOPED_TRACE(name);
    // "Aaa.txt" sorts before every hostile name: it is not written either.
    const std::string path = WriteDisk(1, {{"Aaa.txt", "fine"}, {name, "evil"}});
    INST_CopyProgress p;
    ASSERT_EQ(RunDisk(1, &p), 1);
    EXPECT_EQ(p.state, INST_COPY_ERROR);
    EXPECT_EQ(p.failure, INST_COPY_FAIL_NAME);
    std::string lower = name;
    W_StrLower(lower.data());
    EXPECT_EQ(std::string(p.currentName), lower);
    EXPECT_FALSE(Exists(installDir_));
    EXPECT_FALSE(Exists(Path("games")));
    ASSERT_EQ(BF_UnloadArchive(path.c_str()), 0);
  }
  // The uninstaller's name comes from the medium as well.
  ML_SetString(407, "..\\Uninstall.exe");
  WriteDisk(1, {{"Aaa.txt", "fine"}});
  INST_CopyProgress p;
  ASSERT_EQ(RunDisk(1, &p), 1);
  EXPECT_EQ(p.state, INST_COPY_ERROR);
  EXPECT_EQ(p.failure, INST_COPY_FAIL_NAME);
  EXPECT_STREQ(p.currentName, "..\\Uninstall.exe");
  EXPECT_FALSE(Exists(Path("games")));
  std::vector<std::string> expected = before;
  expected.push_back("disk01.cbf");  // the one file the test itself added
  EXPECT_EQ(Listing(dir_.substr(0, dir_.size() - 1)), Sorted(expected));
}

// Names the search below a disk's directory would pass over, and names too long for a path
// below the installation directory, refuse the disk as the unsafe ones do: nothing is written.
TEST_F(Copy, NamesThatCannotBeInstalledRefuseTheDiskBeforeAnythingIsWritten) {
  // Fits the archive and BigFile, but below the installation directory the path is one byte
  // over the limit.
  const size_t room = W_MAX_PATH - 1 - (installDir_.size() + 1);
  const std::string deep = "Data\\" + std::string(room + 1 - 5, 'd');
  const struct {
    std::string name;  // below Disk01\ ("" is an entry of the folder itself)
    std::string reported;
    int32_t failure;
  } cases[] = {
      {"Data\\evil.", "data\\evil.", INST_COPY_FAIL_NAME},
      {"a..", "a..", INST_COPY_FAIL_NAME},
      {"Data\\", "data\\", INST_COPY_FAIL_NAME},
      {"", "disk01\\", INST_COPY_FAIL_NAME},
      {std::string(249, 'N'), std::string(249, 'n'), INST_COPY_FAIL_LONG_NAME},  // 256 with its folder
      {deep, "data\\" + std::string(deep.size() - 5, 'd'), INST_COPY_FAIL_LONG_NAME},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reported);
    // "Aaa.txt" sorts before every such name: it is not written either.
    const std::string path = WriteDisk(1, {{"Aaa.txt", "fine"}, {c.name, "lost"}});
    INST_CopyProgress p;
    ASSERT_EQ(RunDisk(1, &p), 1);
    EXPECT_EQ(p.state, INST_COPY_ERROR);
    EXPECT_EQ(p.failure, c.failure);
    EXPECT_EQ(std::string(p.currentName), c.reported);
    EXPECT_FALSE(Exists(installDir_));
    ASSERT_EQ(BF_UnloadArchive(path.c_str()), 0);
  }
  // One byte shorter, the path fits and the file is installed.
  const std::string fits = deep.substr(0, deep.size() - 1);
  WriteDisk(1, {{fits, "deep"}});
  INST_CopyProgress p;
  ASSERT_EQ(RunDisk(1, &p), 1);
  EXPECT_EQ(p.state, INST_COPY_DONE);
  std::string lower = fits;
  W_StrLower(lower.data());
  EXPECT_EQ(Installed(lower), "deep");
}

// A disk whose archive is there but does not mount is damaged, and says so naming its archive;
// only an absent archive is a missing disk, asked for again.
TEST_F(Copy, PresentButUnreadableDiskIsDamagedAndOnlyAnAbsentOneIsMissing) {
  WriteDisk(1, {{"a.txt", "a"}});
  ASSERT_EQ(RunDisk(1), 1);
  const std::vector<std::string> installed = Listing(installDir_);

  RawArchive good;
  good.entries = {{"DISK02\\B.TXT", BF_STORE_PLAIN, {'b'}, 1}};
  std::vector<uint8_t> truncated = good.Bytes();
  truncated.pop_back();
  RawArchive emptyName = good;
  emptyName.entries.push_back({"", BF_STORE_PLAIN, {'c'}, 1});
  RawArchive pastTheEnd;
  pastTheEnd.entries = {{"DISK02\\B.TXT", BF_STORE_PLAIN, {'b'}, 1000}};
  std::vector<uint8_t> largeDirectory = good.Bytes();
  BF_PutU32(largeDirectory.data() + 0x1C, uint32_t(largeDirectory.size()));
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;  // empty: a folder stands under the archive's name
  } cases[] = {
      {"cut short", truncated},
      {"an entry without a name", emptyName.Bytes()},
      {"a plain entry past the archive's end", pastTheEnd.Bytes()},
      {"a directory larger than the archive", largeDirectory},
      {"a folder under the archive's name", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.bytes.empty()) MakeDir("disk02.cbf");
    else WriteDiskBytes("disk02.cbf", c.bytes);
    INST_CopyProgress p;
    ASSERT_EQ(RunDisk(2, &p), 1);
    EXPECT_EQ(p.state, INST_COPY_ERROR);
    EXPECT_EQ(p.failure, INST_COPY_FAIL_DISK);
    EXPECT_STREQ(p.currentName, "disk02.cbf");
    EXPECT_EQ(Listing(installDir_), installed);
    if (c.bytes.empty()) ASSERT_EQ(W_DirRemove(Path("disk02.cbf").c_str()), W_OK);
    else ASSERT_EQ(W_FileDelete(Path("disk02.cbf").c_str()), W_OK);
  }
  EXPECT_EQ(RunDisk(2), 0);
  WriteDiskBytes("disk02.cbf", good.Bytes());
  INST_CopyProgress p;
  ASSERT_EQ(RunDisk(2, &p), 1);
  EXPECT_EQ(p.state, INST_COPY_DONE);
  EXPECT_EQ(Installed("b.txt"), "b");
}

// The file list carries 32-bit sizes: a disk holding a larger file is refused before anything is
// written, never installed cut to its low 32 bits. The archive format itself holds such a file.
TEST_F(Copy, FileOverFourGigabytesRefusesTheDiskBeforeAnythingIsWritten) {
  const uint64_t huge = (uint64_t(1) << 32) + 5;
  // In blocks the entry's size is all there is to it until the file is read.
  RawArchive blocks;
  blocks.entries = {{"DISK01\\A.TXT", BF_STORE_PLAIN, {'a'}, 1},
                    {"DISK01\\Movie.bik", BF_STORE_BLOCKS, RawChain({{kStreamAAA, 3}}), huge}};
  // Stored plain, the bytes must lie inside the archive: a sparse one, 4 GiB + 5 bytes of holes
  // between the header and the directory.
  RawArchive plain;
  plain.entries = {{"DISK01\\A.TXT", BF_STORE_PLAIN, {'a'}, 1}, {"DISK01\\Movie.bik", BF_STORE_PLAIN, {}, huge}};
  for (const RawArchive* raw : {&blocks, &plain}) {
    SCOPED_TRACE(raw == &blocks ? "blocks" : "plain");
    std::vector<uint8_t> bytes = raw->Bytes();
    if (raw == &plain) {
      const uint64_t directory = BF_GetU64(bytes.data() + 0x14);
      BF_PutU64(bytes.data() + 0x08, bytes.size() + huge);
      BF_PutU64(bytes.data() + 0x14, directory + huge);
      const W_Handle file = W_FileCreate(Path("disk01.cbf").c_str());
      ASSERT_NE(file, 0u);
      ASSERT_EQ(W_FileWrite(file, bytes.data(), uint32_t(directory)), W_OK);
      ASSERT_EQ(W_FileSeek(file, int64_t(directory + huge), W_SEEK_BEGIN), directory + huge);
      ASSERT_EQ(W_FileWrite(file, bytes.data() + directory, uint32_t(bytes.size() - directory)), W_OK);
      W_FileClose(file);
    } else {
      WriteDiskBytes("disk01.cbf", bytes);
    }
    INST_CopyProgress p;
    ASSERT_EQ(RunDisk(1, &p), 1);
    EXPECT_EQ(p.state, INST_COPY_ERROR);
    EXPECT_EQ(p.failure, INST_COPY_FAIL_TOO_LARGE);
    EXPECT_STREQ(p.currentName, "movie.bik");
    EXPECT_FALSE(Exists(installDir_));
    ASSERT_EQ(BF_UnloadArchive(Path("disk01.cbf").c_str()), 0);
    ASSERT_EQ(W_FileDelete(Path("disk01.cbf").c_str()), W_OK);
  }
}

TEST_F(Copy, DamagedBlockEndsTheCopyNamingTheFile) {
  RawArchive raw;
  RawBlock broken{kStreamAAA, 3};
  broken.magic = 0;
  raw.entries = {{"DISK01\\A.TXT", BF_STORE_PLAIN, {'h', 'e', 'l', 'l', 'o'}, 5},
                 {"DISK01\\Data\\B.DAT", BF_STORE_BLOCKS, RawChain({{kStreamAAA, 3}, broken}), 6}};
  WriteDiskBytes("disk01.cbf", raw.Bytes());
  INST_CopyProgress p;
  ASSERT_EQ(RunDisk(1, &p), 1);
  EXPECT_EQ(p.state, INST_COPY_ERROR);
  EXPECT_EQ(p.failure, INST_COPY_FAIL_READ);
  EXPECT_STREQ(p.currentName, "data\\b.dat");
  EXPECT_EQ(p.totalDone, 5u);
  EXPECT_EQ(Installed("a.txt"), "hello");
  EXPECT_FALSE(Exists(Target("data\\b.dat")));  // no file stands there as if it had arrived
  EXPECT_FALSE(Exists(Target("Uninstall.exe")));
}

// A zstd disk (revision 2, with and without a dictionary) installs the same bytes as an LZW one:
// its blocks go to the lanes as streams and are expanded there; a frame that does not expand to
// its block ends the copy naming the file, and nothing of it is left.
TEST_F(Copy, ZstdDiskInstallsThroughTheLanesAndADamagedFrameEndsTheCopy) {
  const std::vector<ArchiveFile> files = {{"Data\\Maps.cbf", MixedBytes(65536, 1)}, {"Data\\Edge.bin", MixedBytes(65537, 2)},
                                          {"Video\\Intro.bik", MixedBytes(400000, 3)}, {"Empty.txt", ""},
                                          {"Text\\a.txt", MixedBytes(3000, 4)}};
  std::vector<BFW_Input> samples;
  for (int i = 0; i < 100; ++i) samples.push_back({reinterpret_cast<const uint8_t*>(files[2].bytes.data()) + 4000 * i, 4000});
  for (const bool withDictionary : {false, true}) {
    SCOPED_TRACE(withDictionary);
    BFW_Options options;
    options.revision = 2;
    options.method = BF_STORE_ZSTD;
    if (withDictionary) options.zstdDictionary = BFW_TrainZstdDictionary(samples);
    ASSERT_EQ(options.zstdDictionary.empty(), !withDictionary);
    WriteDisk(1, files, options);
    INST_CopyProgress p;
    ASSERT_EQ(RunDisk(1, &p), 1);
    EXPECT_EQ(p.state, INST_COPY_DONE);
    for (const ArchiveFile& f : files) {
      std::string lower = f.name;
      for (char& c : lower) c = char(std::tolower(uint8_t(c)));
      EXPECT_EQ(Installed(lower), f.bytes) << f.name;
    }
    BF_UnloadArchive(Path("disk01.cbf").c_str());
  }

  RawArchive raw;
  raw.revision = 2;
  const std::string first = "first block";
  const std::vector<uint8_t> reserved =
      ZstdFrame(100, {{ZstdFrameBlock::kReserved, std::vector<uint8_t>(100, 'x'), 100}});
  raw.entries = {{"DISK01\\A.TXT", BF_STORE_ZSTD, RawChain({{ZstdRawFrame("hello"), 5}}), 5},
                 {"DISK01\\Data\\B.DAT", BF_STORE_ZSTD,
                  RawChain({{ZstdRawFrame(first), uint32_t(first.size())}, {reserved, 100}}), first.size() + 100}};
  WriteDiskBytes("disk01.cbf", raw.Bytes());
  INST_CopyProgress p;
  ASSERT_EQ(RunDisk(1, &p), 1);
  EXPECT_EQ(p.state, INST_COPY_ERROR);
  EXPECT_EQ(p.failure, INST_COPY_FAIL_READ);
  EXPECT_STREQ(p.currentName, "data\\b.dat");
  EXPECT_EQ(Installed("a.txt"), "hello");
  EXPECT_FALSE(Exists(Target("data\\b.dat")));
}

// A changed byte that still expands to the file's full length is found by the archive's checksum
// alone, in a stored, a masked and a block file; the same bytes without the marker install as
// they always did.
TEST_F(Copy, ChecksumMismatchEndsTheCopyNamingTheFile) {
  struct Case {
    uint32_t revision;
    uint32_t method;
  };
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i % 97) + "\n";
  for (const Case c : {Case{0, BF_STORE_PLAIN}, Case{1, BF_STORE_MASKED}, Case{1, BF_STORE_BLOCKS}}) {
    SCOPED_TRACE(c.method);
    BFW_Options options;
    options.revision = c.revision;
    options.method = c.method;
    BFW_MemorySink sink;
    BFW_ArchiveWriter writer(&sink, options);
    ASSERT_EQ(writer.Begin(), W_OK);
    for (const ArchiveFile& f : {ArchiveFile{"Disk01\\a.txt", "hello"}, ArchiveFile{"Disk01\\Data\\b.txt", text}}) {
      BFW_FileInfo info;
      info.name = f.name;
      ASSERT_EQ(writer.AddFile(info, reinterpret_cast<const uint8_t*>(f.bytes.data()), f.bytes.size()), W_OK);
    }
    ASSERT_EQ(writer.Finish(), W_OK);
    std::vector<uint8_t> bytes = sink.bytes;
    BFW_Image image;
    ASSERT_EQ(BFW_OpenImage(bytes.data(), bytes.size(), &image), W_OK);
    const BF_EntryInfo* target = nullptr;
    for (const BF_EntryInfo& e : image.entries)
      if (std::string(e.name, e.nameLength) == "Disk01\\Data\\b.txt") target = &e;
    ASSERT_NE(target, nullptr);
    ASSERT_EQ(target->method, c.method);
    // In a block the stream's first byte is its first code on its own: the block still expands
    // to its full length, only with another first byte.
    const size_t at = target->dataOffset + (c.method == BF_STORE_BLOCKS ? BF_BLOCK_HEADER_SIZE : 3);
    bytes[at] ^= 0x01;
    WriteDiskBytes("disk01.cbf", bytes);

    INST_CopyProgress p;
    ASSERT_EQ(RunDisk(1, &p), 1);
    EXPECT_EQ(p.state, INST_COPY_ERROR);
    EXPECT_EQ(p.failure, INST_COPY_FAIL_CHECKSUM);
    EXPECT_STREQ(p.currentName, "data\\b.txt");
    EXPECT_FALSE(Exists(Target("data\\b.txt")));
    BF_UnloadArchive(Path("disk01.cbf").c_str());

    for (size_t i = 0x20; i < 0x28; ++i) bytes[i] = 0;  // the marker gone: nothing to check against
    WriteDiskBytes("disk01.cbf", bytes);
    ASSERT_EQ(RunDisk(1, &p), 1);
    EXPECT_EQ(p.state, INST_COPY_DONE);
    EXPECT_EQ(Installed("data\\b.txt").size(), text.size());
    BF_UnloadArchive(Path("disk01.cbf").c_str());
  }
}

std::atomic<int64_t> g_budget{0};
W_Result Budget(W_Handle, uint32_t bytes) {
  return g_budget.fetch_sub(bytes) >= int64_t(bytes) ? W_OK : W_ERR_NOTDONE;
}

TEST_F(Copy, FullDiskEndsTheCopyNamingTheFileThatDidNotFit) {
  const std::string a = MixedBytes(1000, 4), b = MixedBytes(100000, 5);
  WriteDisk(1, {{"a.bin", a}, {"b.bin", b}});
  g_budget = 50000;
  INST_CopyProgress p;
  ASSERT_EQ(RunDiskWith(Budget, 1, &p), 1);
  EXPECT_EQ(p.state, INST_COPY_ERROR);
  EXPECT_EQ(p.failure, INST_COPY_FAIL_WRITE);
  EXPECT_STREQ(p.currentName, "b.bin");
  EXPECT_EQ(p.totalDone, a.size());
  EXPECT_EQ(Installed("a.bin"), a);
  EXPECT_FALSE(Exists(Target("b.bin")));
}

TEST_F(Copy, CancelStopsWithinOneChunkAndKeepsTheRunningState) {
  const std::string big = MixedBytes(40 * INST_COPY_CHUNK + 17, 6);
  WriteDisk(1, {{"Big.bin", big}, {"Zz.txt", "after"}});
  INST_CopyProgress p;
  ASSERT_EQ(RunDiskWith(CancelDuringChunk(3), 1, &p), 1);
  EXPECT_EQ(p.state, INST_COPY_RUNNING);
  EXPECT_EQ(p.fileDone, 3 * INST_COPY_CHUNK);
  EXPECT_EQ(p.totalDone, 3 * INST_COPY_CHUNK);
  EXPECT_EQ(Installed("big.bin"), big.substr(0, 3 * INST_COPY_CHUNK));
  EXPECT_FALSE(Exists(Target("zz.txt")));
  EXPECT_FALSE(Exists(Target("Uninstall.exe")));
  ExpectRecordListsWrittenAndNothingAhead({"big.bin"});
}

// The writer runs behind the reader: a hook that holds up every write lets the reader fill the
// ring, so each stop below meets chunks already read ahead.
struct ChunkHook {
  enum Action { kNone, kFail, kCancel };
  static inline std::atomic<int> count{0}, actAt{0}, action{kNone}, delayMs{0};
  static W_WriteHook Set(Action a, int at, int delay) {
    count = 0;
    actAt = at;
    action = a;
    delayMs = delay;
    return Hook;
  }
  static W_Result Hook(W_Handle, uint32_t bytes) {
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs.load()));
    if (bytes != INST_COPY_CHUNK || ++count != actAt) return W_OK;  // counts full chunks only
    if (action == kCancel) INST_CopyCancel.store(1);
    return action == kFail ? W_ERR_NOTDONE : W_OK;
  }
};

// a.bin, then big.bin of five chunks, then c.bin: big.bin's chunks are written 1 to 5.
struct ThreeFiles {
  std::string a = MixedBytes(1000, 11), big = MixedBytes(5 * INST_COPY_CHUNK, 12), c = MixedBytes(3000, 13);
  std::vector<ArchiveFile> Files() const { return {{"a.bin", a}, {"big.bin", big}, {"c.bin", c}}; }
};

TEST_F(Copy, WriteFailureOrCancelWithChunksInFlightStopsAtThatChunk) {
  const ThreeFiles f;
  WriteDisk(1, f.Files());
  const struct {
    ChunkHook::Action action;
    int at;                 // big.bin's chunk during whose write it happens
    int32_t state, failure;
    size_t bigChunks;       // of big.bin written and counted
    bool bigStays;
  } cases[] = {
      {ChunkHook::kFail, 1, INST_COPY_ERROR, INST_COPY_FAIL_WRITE, 0, false},
      {ChunkHook::kFail, 3, INST_COPY_ERROR, INST_COPY_FAIL_WRITE, 2, false},
      {ChunkHook::kFail, 5, INST_COPY_ERROR, INST_COPY_FAIL_WRITE, 4, false},
      {ChunkHook::kCancel, 3, INST_COPY_RUNNING, INST_COPY_FAIL_NONE, 3, true},
      // Cancelled in big.bin's last chunk: it is whole, and c.bin, read ahead already, untouched.
      {ChunkHook::kCancel, 5, INST_COPY_RUNNING, INST_COPY_FAIL_NONE, 5, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at);
    INST_CopyCancel.store(0);
    BF_UnloadArchive(Path("disk01.cbf").c_str());
    // c.bin stands there from before: only its own turn may replace it.
    INST_MakeDirectories((installDir_ + "\\").c_str(), nullptr);
    const W_Handle theirs = W_FileCreate(Target("c.bin").c_str());
    ASSERT_NE(theirs, 0u);
    ASSERT_EQ(W_FileWrite(theirs, "theirs", 6), W_OK);
    W_FileClose(theirs);
    INST_CopyProgress p;
    ASSERT_EQ(RunDiskWith(ChunkHook::Set(c.action, c.at, 5), 1, &p), 1);
    EXPECT_EQ(p.state, c.state);
    EXPECT_EQ(p.failure, c.failure);
    EXPECT_STREQ(p.currentName, "big.bin");
    EXPECT_EQ(p.totalDone, f.a.size() + c.bigChunks * INST_COPY_CHUNK);
    EXPECT_EQ(p.fileDone, c.bigChunks * INST_COPY_CHUNK);
    EXPECT_EQ(Installed("a.bin"), f.a);
    EXPECT_EQ(Installed("big.bin"), c.bigStays ? f.big.substr(0, c.bigChunks * INST_COPY_CHUNK) : "<missing>");
    EXPECT_EQ(Installed("c.bin"), "theirs");
    EXPECT_FALSE(Exists(Target("Uninstall.exe")));
    ExpectRecordListsWrittenAndNothingAhead({"a.bin", "big.bin"});
    DeleteInstalledFiles();
  }
}

// big.bin goes bad in its third block, after two chunks of it were written: it is removed, and
// only what was written counts.
TEST_F(Copy, FileThatGoesBadAfterSomeOfItWasWrittenIsRemoved) {
  const ThreeFiles f;
  const std::string image = WriteDisk(1, f.Files());
  std::vector<uint8_t> bytes;
  {
    const W_Handle file = W_FileOpen(image.c_str(), W_ACCESS_READ, 0);
    ASSERT_NE(file, 0u);
    bytes.resize(size_t(W_FileGetSize(file)));
    uint32_t got = 0;
    ASSERT_EQ(W_FileRead(file, bytes.data(), uint32_t(bytes.size()), &got), W_OK);
    W_FileClose(file);
  }
  BFW_Image parsed;
  ASSERT_EQ(BFW_OpenImage(bytes.data(), bytes.size(), &parsed), W_OK);
  size_t block = 0;
  for (const BF_EntryInfo& e : parsed.entries)
    if (std::string(e.name, e.nameLength) == "Disk01\\big.bin") block = size_t(e.dataOffset);
  ASSERT_NE(block, 0u);
  for (int i = 0; i < 2; ++i) block += BF_BLOCK_HEADER_SIZE + BF_GetU32(&bytes[block + 4]);

  const struct {
    size_t at;      // in the third block
    uint32_t flip;  // xor-ed into the 32-bit word there
    int32_t failure;
    size_t bigChunks;
  } cases[] = {
      {0, 1, INST_COPY_FAIL_READ, 2},                         // its magic
      {BF_BLOCK_HEADER_SIZE, 1, INST_COPY_FAIL_CHECKSUM, 4},  // its first code: found only at the end
      // Its length one short (65535): a sound header whose stream gives more than it says.
      {8, 0x0001FFFF, INST_COPY_FAIL_READ, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at);
    std::vector<uint8_t> damaged = bytes;
    BF_PutU32(&damaged[block + c.at], BF_GetU32(&damaged[block + c.at]) ^ c.flip);
    WriteDiskBytes("disk01.cbf", damaged);
    INST_CopyProgress p;
    ASSERT_EQ(RunDiskWith(ChunkHook::Set(ChunkHook::kNone, 0, 5), 1, &p), 1);
    EXPECT_EQ(p.state, INST_COPY_ERROR);
    EXPECT_EQ(p.failure, c.failure);
    EXPECT_STREQ(p.currentName, "big.bin");
    EXPECT_EQ(p.totalDone, f.a.size() + c.bigChunks * INST_COPY_CHUNK);
    EXPECT_EQ(Installed("a.bin"), f.a);
    EXPECT_FALSE(Exists(Target("big.bin")));
    EXPECT_FALSE(Exists(Target("c.bin")));
    DeleteInstalledFiles();
    ASSERT_EQ(BF_UnloadArchive(Path("disk01.cbf").c_str()), 0);
  }
}

// The page reads the end state without waiting for the thread: by then every file is closed.
TEST_F(Copy, EndStateComesOnlyOnceEveryFileIsClosed) {
  const ThreeFiles f;
  WriteDisk(1, f.Files());
  for (const ChunkHook::Action action : {ChunkHook::kNone, ChunkHook::kFail}) {
    SCOPED_TRACE(action);
    W_SetWriteHook(ChunkHook::Set(action, 5, 10));
    ASSERT_EQ(INST_StartDiskCopy(&disks_, 1, &progress_, started_, mutex_), 1);
    INST_CopyProgress p = Progress();
    for (int waited = 0; p.state == INST_COPY_RUNNING && waited < 60000; ++waited) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      p = Progress();
    }
    EXPECT_EQ(p.state, action == ChunkHook::kNone ? INST_COPY_DONE : INST_COPY_ERROR);
    DeleteInstalledFiles();
    INST_JoinCopyThread();
    W_SetWriteHook(nullptr);
    ASSERT_EQ(BF_UnloadArchive(Path("disk01.cbf").c_str()), 0);
  }
}

// The worker on its own: a source that does not open and a target that cannot be made end it
// with the file's name; the list it was given is freed either way.
TEST_F(Copy, WorkerNamesASourceOrTargetThatFails) {
  ASSERT_EQ(W_DirCreate(Path("games").c_str(), nullptr), W_OK);
  ASSERT_EQ(W_DirCreate(installDir_.c_str(), nullptr), W_OK);
  ASSERT_EQ(W_DirCreate(Target("taken").c_str(), nullptr), W_OK);
  WriteDiskFile("here.txt", "here");
  const struct {
    const char *src, *dest;
    int32_t failure;
  } cases[] = {{"Nowhere\\gone.txt", "gone.txt", INST_COPY_FAIL_SOURCE},
               {"here.txt", "taken", INST_COPY_FAIL_TARGET}};
  for (const auto& c : cases) {
    INST_FileList* list = INST_CreateFileList();
    ASSERT_EQ(INST_AddFileItem(list, c.src, c.dest, 4), W_OK);
    RunWorker(list);
    const INST_CopyProgress p = Progress();
    EXPECT_EQ(p.state, INST_COPY_ERROR);
    EXPECT_EQ(p.failure, c.failure);
    EXPECT_STREQ(p.currentName, c.dest);
  }
  EXPECT_FALSE(Exists(Target("gone.txt")));
}

// A list that names one target twice, in another case: the later file stands, as when each file
// is made in its turn (the worker makes the second one only once the first is written).
TEST_F(Copy, TargetNamedTwiceEndsWithTheLaterFile) {
  WriteDiskFile("first.txt", "first");
  WriteDiskFile("second.txt", "second!");
  INST_FileList* list = INST_CreateFileList();
  ASSERT_EQ(INST_AddFileItem(list, "first.txt", "same.txt", 5), W_OK);
  ASSERT_EQ(INST_AddFileItem(list, "second.txt", "SAME.TXT", 7), W_OK);
  RunWorker(list);
  EXPECT_EQ(Progress().state, INST_COPY_DONE);
  std::vector<std::string> names = Listing(installDir_);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{INST_RECORD_NAME, "same.txt"}));
  EXPECT_EQ(Installed("same.txt"), "second!");
}

// A later disk continues the record; where there is none yet it starts one, which must still be
// safe to add to from the worker and the lanes at once.
TEST_F(Copy, RecordContinuedWhereNoneExistsStartsOneWithItsLock) {
  ASSERT_TRUE(INST_MakeDirectories((installDir_ + "\\").c_str(), nullptr));
  INST_RecordWriter record;
  ASSERT_TRUE(INST_RecordOpen(&record, installDir_.c_str(), false));
  EXPECT_NE(record.lock, 0u);
  EXPECT_TRUE(INST_RecordAdd(&record, 'F', Target("a.txt").c_str()));
  INST_RecordClose(&record);
  INST_Record read;
  ASSERT_EQ(INST_ReadRecord(installDir_.c_str(), &read), INST_RECORD_READ);
  EXPECT_EQ(read.files, std::vector<std::string>{"a.txt"});
}

// A link standing in an existing installation folder, where the copy would write a file, a
// folder or the record, or in place of the folder itself, ends the copy naming it; nothing behind
// the link is written, truncated or made.
TEST_F(Copy, ALinkInTheWayEndsTheCopyAndNothingBehindItIsTouched) {
  const std::string host = scratch_ + "/";
  MakeDir("outside");
  WriteDiskFile("outside\\korvanta.exe", "the player's");
  WriteDiskFile("outside\\record.txt", "the player's");
  const struct {
    const char* name;
    const char* link;    // below the scratch folder
    const char* target;  // below the scratch folder
    const char* named;   // what the failure names
  } cases[] = {
      {"a folder on the way", "games/Korvanta/Data", "outside", "data\\maps.cbf"},
      {"a folder deeper on the way", "games/Korvanta/Sound/Music", "outside", "sound\\music\\track.ogg"},
      {"a file", "games/Korvanta/Korvanta.exe", "outside/korvanta.exe", "korvanta.exe"},
      {"the record", "games/Korvanta/install.lst", "outside/record.txt", "install.lst"},
      {"the installation folder", "games/Korvanta", "outside", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BF_UnloadArchive(Path("disk01.cbf").c_str());
    std::filesystem::create_directories(host + "games/Korvanta/Sound");
    if (std::string(c.link) == "games/Korvanta") kvtest::RemoveTree(host + c.link);
    if (!kvtest::MakeHostLink(host + c.target, host + c.link)) GTEST_SKIP() << "this system makes no links here";
    WriteDisk(1, {{"Korvanta.exe", "game"}, {"Data\\Maps.cbf", "maps"}, {"Sound\\Music\\Track.ogg", "ogg"}});
    INST_CopyProgress p;
    ASSERT_EQ(RunDisk(1, &p), 1);
    EXPECT_EQ(p.state, INST_COPY_ERROR);
    EXPECT_EQ(p.failure, INST_COPY_FAIL_LINK);
    if (*c.named) {
      EXPECT_STREQ(p.currentName, c.named);
    }
    EXPECT_EQ(Listing(Path("outside")), (std::vector<std::string>{"korvanta.exe", "record.txt"}));
    EXPECT_EQ(ReadAll(Path("outside\\korvanta.exe")), "the player's");
    EXPECT_EQ(ReadAll(Path("outside\\record.txt")), "the player's");
    kvtest::RemoveTree(host + "games");  // the link with it, through the host under Wine
  }
}

TEST_F(Copy, CreateFileBelowMakesOnlyWhatIsMissing) {
  ASSERT_EQ(W_DirCreate(Path("games").c_str(), nullptr), W_OK);
  ASSERT_EQ(W_DirCreate(installDir_.c_str(), nullptr), W_OK);
  INST_RecordWriter record;
  ASSERT_TRUE(INST_RecordOpen(&record, installDir_.c_str(), true));
  const W_Handle root = W_TreeOpen(installDir_.c_str());
  ASSERT_NE(root, 0u);
  const W_Handle file = INST_CreateFileBelow(root, "sound\\music\\track1.ogg", &record);
  ASSERT_NE(file, 0u);
  W_FileClose(file);
  const W_Handle again = INST_CreateFileBelow(root, "sound\\music\\track2.ogg", &record);
  ASSERT_NE(again, 0u);
  W_FileClose(again);
  // The deepest folder exists, so the first attempt failed for another reason: no second one.
  int32_t failure = INST_COPY_FAIL_NONE;
  EXPECT_EQ(INST_CreateFileBelow(root, "sound\\music", &record, false, &failure), 0u);
  EXPECT_EQ(failure, INST_COPY_FAIL_TARGET);
  EXPECT_EQ(INST_CreateFileBelow(root, "", &record), 0u);
  W_TreeClose(root);
  INST_RecordClose(&record);
  INST_Record read;
  ASSERT_EQ(INST_ReadRecord(installDir_.c_str(), &read), INST_RECORD_READ);
  EXPECT_FALSE(read.rootMade);
  EXPECT_EQ(read.dirs, (std::vector<std::string>{"sound", "sound\\music"}));
  EXPECT_TRUE(read.files.empty());
}

}  // namespace
