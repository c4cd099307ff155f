// Mounting: the order of the mount list decides which archive a name comes from, refused
// archives leave nothing behind, names compare in upper case.
#include <algorithm>

#include "bf_fixture.h"
#include "bigfile/bf_internal.h"

namespace {

class Mount : public BigFileTest {
 protected:
  // An archive holding SHARED.TXT with the given text and a file of its own, <tag>.TXT.
  std::string Tagged(const std::string& tag, uint64_t key = 0) {
    BFW_Options options;
    options.orderKey = key;
    return WriteArchive(tag + ".cbf", {{"shared.txt", tag}, {tag + ".txt", tag + " only"}}, options);
  }
  static std::string Shared() { return ReadAll("SHARED.TXT"); }
};

TEST_F(Mount, NothingWorksBeforeStart) {
  const std::string a = Tagged("a");
  EXPECT_EQ(BF_LoadArchive(a.c_str(), BF_MOUNT_NORMAL), BF_ERR_NOT_INIT);
  EXPECT_EQ(BF_UnloadArchive(a.c_str()), BF_ERR_NOT_INIT);
  EXPECT_EQ(BF_Open("shared.txt", 0), 0u);
  BF_FindData find;
  EXPECT_EQ(BF_FindFirst("*.*", 1, &find), nullptr);
}

TEST_F(Mount, EarlierArchiveWinsAndModeFirstGoesAhead) {
  ASSERT_TRUE(Start());
  const std::string a = Tagged("a"), b = Tagged("b"), c = Tagged("c");
  ASSERT_EQ(BF_LoadArchive(a.c_str(), BF_MOUNT_NORMAL), 0);
  ASSERT_EQ(BF_LoadArchive(b.c_str(), BF_MOUNT_NORMAL), 0);
  EXPECT_EQ(Shared(), "a");
  EXPECT_EQ(ReadAll("B.TXT"), "b only");
  ASSERT_EQ(BF_LoadArchive(c.c_str(), BF_MOUNT_FIRST), 0);
  EXPECT_EQ(Shared(), "c");
  ASSERT_EQ(BF_UnloadArchive(c.c_str()), 0);
  EXPECT_EQ(Shared(), "a");
  ASSERT_EQ(BF_UnloadArchive(a.c_str()), 0);
  EXPECT_EQ(Shared(), "b");
  EXPECT_EQ(ReadAll("A.TXT"), "<missing>");
}

// Mode 2 keeps the list in descending key order, an equal key going before the archive already
// there; unmounting the winner each time shows the order.
TEST_F(Mount, ByKeyPlacesDescendingAndEqualKeyFirst) {
  ASSERT_TRUE(Start());
  const std::string k5 = Tagged("k5", 5), k9 = Tagged("k9", 9), k7 = Tagged("k7", 7), k9b = Tagged("k9b", 9);
  for (const std::string& path : {k5, k9, k7, k9b}) ASSERT_EQ(BF_LoadArchive(path.c_str(), BF_MOUNT_BY_KEY), 0);
  for (const char* expected : {"k9b", "k9", "k7", "k5"}) {
    EXPECT_EQ(Shared(), expected);
    ASSERT_EQ(BF_UnloadArchive(Path(std::string(expected) + ".cbf").c_str()), 0);
  }
  EXPECT_EQ(Shared(), "<missing>");
}

// Mode 3 appends without a rebuild; a later mode 2 archive goes before the first mode 3 one.
TEST_F(Mount, LastAppendsAndByKeyGoesBeforeIt) {
  ASSERT_TRUE(Start());
  const std::string a = Tagged("a"), b = Tagged("b"), d = Tagged("d", 0);
  ASSERT_EQ(BF_LoadArchive(a.c_str(), BF_MOUNT_NORMAL), 0);
  ASSERT_EQ(BF_LoadArchive(b.c_str(), BF_MOUNT_LAST), 0);
  EXPECT_EQ(Shared(), "a");
  EXPECT_EQ(ReadAll("B.TXT"), "b only");
  ASSERT_EQ(BF_LoadArchive(d.c_str(), BF_MOUNT_BY_KEY), 0);  // list: a, d, b
  ASSERT_EQ(BF_UnloadArchive(a.c_str()), 0);
  EXPECT_EQ(Shared(), "d");
  ASSERT_EQ(BF_UnloadArchive(d.c_str()), 0);
  EXPECT_EQ(Shared(), "b");
}

TEST_F(Mount, UnmountingWhatIsNotMountedChangesNothing) {
  ASSERT_TRUE(Start());
  const std::string a = Tagged("a"), b = Tagged("b");
  ASSERT_EQ(BF_LoadArchive(a.c_str(), BF_MOUNT_NORMAL), 0);
  EXPECT_EQ(BF_UnloadArchive(b.c_str()), -1);
  EXPECT_EQ(BF_UnloadArchive(Path("none.cbf").c_str()), -1);
  EXPECT_EQ(Shared(), "a");
  // The full path decides, in any letter case and relative to the current directory.
  EXPECT_EQ(BF_UnloadArchive("A.CBF"), 0);
  EXPECT_EQ(Shared(), "<missing>");
  EXPECT_EQ(BF_UnloadArchive(a.c_str()), -1);
}

// Damaged or foreign archives are refused whole; what was mounted before stays as it was.
TEST_F(Mount, RefusedArchivesLeaveNothingBehind) {
  ASSERT_TRUE(Start());
  const std::string good = Tagged("good");
  ASSERT_EQ(BF_LoadArchive(good.c_str(), BF_MOUNT_NORMAL), 0);

  RawArchive base;
  base.entries = {{"SHARED.TXT", BF_STORE_PLAIN, {'x'}, 1}, {"BAD.TXT", BF_STORE_PLAIN, {'y'}, 1}};
  struct Case {
    const char* label;
    std::vector<uint8_t> bytes;
    int expected;
  };
  std::vector<Case> cases;
  auto with = [&](auto change) {
    RawArchive raw = base;
    change(raw);
    return raw.Bytes();
  };
  cases.push_back({"size one more", with([](RawArchive& r) { r.totalSizeDelta = 1; }), BF_ERR_FORMAT});
  cases.push_back({"size one less", with([](RawArchive& r) { r.totalSizeDelta = -1; }), BF_ERR_FORMAT});
  cases.push_back({"entry count past the bytes", with([](RawArchive& r) { r.entryCountDelta = 1; }), BF_ERR_FORMAT});
  cases.push_back({"revision 3", with([](RawArchive& r) { r.revision = 3; }), BF_ERR_FORMAT});
  cases.push_back({"empty name", with([](RawArchive& r) { r.entries.push_back({"", BF_STORE_PLAIN, {}, 0}); }),
                   BF_ERR_DIRECTORY});
  cases.push_back({"data past the end", with([](RawArchive& r) { r.entries[1].size = 1000; }), BF_ERR_FORMAT});
  std::vector<uint8_t> magic = base.Bytes();
  magic[0] = 'b';
  cases.push_back({"magic", magic, BF_ERR_FORMAT});
  cases.push_back({"short header", std::vector<uint8_t>(magic.begin(), magic.begin() + 51), BF_ERR_FORMAT});

  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].label);
    const std::string name = "bad" + std::to_string(i) + ".cbf";
    WriteDiskBytes(name, cases[i].bytes);
    for (int mode : {BF_MOUNT_NORMAL, BF_MOUNT_FIRST, BF_MOUNT_BY_KEY, BF_MOUNT_LAST})
      EXPECT_EQ(BF_LoadArchive(Path(name).c_str(), mode), cases[i].expected) << "mode " << mode;
    EXPECT_EQ(ReadAll("BAD.TXT"), "<missing>");
    EXPECT_EQ(Shared(), "good");
    EXPECT_EQ(BF_UnloadArchive(Path(name).c_str()), -1);
  }
  EXPECT_EQ(BF_LoadArchive(Path("missing.cbf").c_str(), BF_MOUNT_NORMAL), -1);
  EXPECT_EQ(BF_LoadArchive(Path("missing.cbf").c_str(), BF_MOUNT_FIRST), -1);
  EXPECT_EQ(Shared(), "good");
}

// A refused rebuild, in every mode that rebuilds: two archives whose names fill more than half
// of the directory arena each cannot be mounted together. The one that would not fit is not in
// the list (a second try fails the same way, and it cannot be unmounted), and every name reads
// from the archive it came from before.
TEST_F(Mount, RefusedRebuildLeavesListAndDirectoryAsTheyWere) {
  ASSERT_TRUE(Start());
  auto huge = [&](const std::string& tag) {
    RawArchive raw;
    raw.entries = {{tag + ".txt", BF_STORE_PLAIN, {'h'}, 1},
                   {std::string(BF_ARENA_RESERVE / 2 + 0x10000, 'N') + tag, BF_STORE_PLAIN, {}, 0}};
    WriteDiskBytes(tag + ".cbf", raw.Bytes());
    return Path(tag + ".cbf");
  };
  const std::string a = Tagged("a"), big1 = huge("big1"), big2 = huge("big2");
  ASSERT_EQ(BF_LoadArchive(a.c_str(), BF_MOUNT_NORMAL), 0);
  ASSERT_EQ(BF_LoadArchive(big1.c_str(), BF_MOUNT_NORMAL), 0);
  auto expectBefore = [&] {
    EXPECT_EQ(Shared(), "a");
    EXPECT_EQ(ReadAll("A.TXT"), "a only");
    EXPECT_EQ(ReadAll("BIG1.TXT"), "h");
    EXPECT_EQ(ReadAll("BIG2.TXT"), "<missing>");
  };
  for (int mode : {BF_MOUNT_FIRST, BF_MOUNT_FIRST, BF_MOUNT_BY_KEY, BF_MOUNT_NORMAL}) {
    SCOPED_TRACE(testing::Message() << "mode " << mode);
    EXPECT_EQ(BF_LoadArchive(big2.c_str(), mode), BF_ERR_DIRECTORY);
    expectBefore();
  }
  EXPECT_EQ(BF_UnloadArchive(big2.c_str()), -1);
  // The list is a, big1: without big1, big2 fits, and goes first.
  ASSERT_EQ(BF_UnloadArchive(big1.c_str()), 0);
  ASSERT_EQ(BF_LoadArchive(big2.c_str(), BF_MOUNT_FIRST), 0);
  EXPECT_EQ(ReadAll("BIG2.TXT"), "h");
  EXPECT_EQ(ReadAll("BIG1.TXT"), "<missing>");
  EXPECT_EQ(Shared(), "a");
}

// An unmount whose rebuild fails (another archive changed on disk meanwhile) keeps the archive
// mounted and the directory as it was; once the other archive reads again, it goes.
TEST_F(Mount, RefusedUnmountKeepsTheArchive) {
  ASSERT_TRUE(Start());
  const std::string a = Tagged("a"), b = Tagged("b");
  ASSERT_EQ(BF_LoadArchive(a.c_str(), BF_MOUNT_NORMAL), 0);
  ASSERT_EQ(BF_LoadArchive(b.c_str(), BF_MOUNT_NORMAL), 0);
  const std::string intact = ReadAll("B.CBF");
  WriteDiskFile("b.cbf", "no longer an archive");
  EXPECT_EQ(BF_UnloadArchive(a.c_str()), BF_ERR_FORMAT);
  EXPECT_EQ(ReadAll("A.TXT"), "a only");
  EXPECT_EQ(BF_FileExists("B.TXT"), 1);
  WriteDiskFile("b.cbf", intact);
  EXPECT_EQ(BF_UnloadArchive(a.c_str()), 0);
  EXPECT_EQ(ReadAll("A.TXT"), "<missing>");
  EXPECT_EQ(Shared(), "b");
  EXPECT_EQ(BF_UnloadArchive(a.c_str()), -1);
}

TEST_F(Mount, RequiredVersionRefusesTheOtherRevision) {
  ASSERT_TRUE(Start(1, 1, 0, nullptr, nullptr, BF_VERSION_REV1));
  BFW_Options rev0;
  rev0.revision = 0;
  const std::string old = WriteArchive("old.cbf", {{"a.txt", "old"}}, rev0);
  const std::string current = WriteArchive("new.cbf", {{"a.txt", "new"}});
  EXPECT_EQ(BF_LoadArchive(old.c_str(), BF_MOUNT_NORMAL), BF_ERR_FORMAT);
  EXPECT_EQ(BF_LoadArchive(current.c_str(), BF_MOUNT_NORMAL), 0);
  EXPECT_EQ(ReadAll("a.txt"), "new");
}

// Names are one name in any letter case; "/" is no separator. Laid out byte by byte in
// revision 1, where a stored method 0 reads as masked.
TEST_F(Mount, NamesCompareInUpperCaseOnlyAndRevisionOnePlainIsMasked) {
  ASSERT_TRUE(Start(0, 0));
  RawArchive raw;
  raw.revision = 1;
  auto masked = [](const std::string& text) {
    std::vector<uint8_t> out;
    const uint8_t s = uint8_t(text.size());
    for (char c : text) out.push_back(uint8_t((uint8_t(c) ^ s) - s + BF_CONTENT_MASK));
    return out;
  };
  raw.entries = {{"Dir\\File.txt", BF_STORE_PLAIN, masked("backslash"), 9},
                 {"dir/file.txt", BF_STORE_MASKED, masked("forward slash"), 13},
                 {"DIR\\FILE.TXT", BF_STORE_MASKED, masked("same name again"), 15}};
  WriteDiskBytes("names.cbf", raw.Bytes());
  ASSERT_EQ(BF_LoadArchive(Path("names.cbf").c_str(), BF_MOUNT_NORMAL), 0);
  EXPECT_EQ(ReadAll("dir\\file.TXT"), "backslash");
  EXPECT_EQ(ReadAll("DIR/FILE.TXT"), "forward slash");
  BF_FindData find;
  std::vector<std::string> names;
  for (const char* n = BF_FindFirst("*.*", 1, &find); n; n = BF_FindNext(&find)) names.push_back(n);
  EXPECT_EQ(names, (std::vector<std::string>{"DIR/FILE.TXT", "DIR\\FILE.TXT"}));
}

TEST_F(Mount, StartAndEndAreCounted) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Start(0, 0));  // only counts
  const std::string a = Tagged("a");
  ASSERT_EQ(BF_LoadArchive(a.c_str(), BF_MOUNT_NORMAL), 0);
  BF_Exit();
  EXPECT_EQ(Shared(), "a");
  BF_Exit();
  EXPECT_EQ(BF_LoadArchive(a.c_str(), BF_MOUNT_NORMAL), BF_ERR_NOT_INIT);
  BF_Exit();  // not started: nothing
}

TEST_F(Mount, CompareNames) {
  EXPECT_EQ(BF_CompareNames("A", "B"), -1);
  EXPECT_EQ(BF_CompareNames("AB", "A"), 1);
  EXPECT_EQ(BF_CompareNames("A", "A"), 0);
  EXPECT_EQ(BF_CompareNames("\xE9", "Z"), 1);  // unsigned bytes
  EXPECT_EQ(BF_CompareNames(nullptr, ""), 0);
  EXPECT_EQ(BF_CompareNames(nullptr, "A"), -1);
}

// Many names in no order, several archives: every name is found, from the right archive.
TEST_F(Mount, ManyUnsortedNamesAcrossArchives) {
  ASSERT_TRUE(Start(0, 0));
  std::vector<ArchiveFile> first, second;
  for (int i = 0; i < 3000; ++i) {
    const std::string name = "f" + std::to_string((i * 7919) % 3000) + ".dat";
    (i % 2 ? first : second).push_back({name, name});
  }
  first.push_back({"shared.dat", "first"});
  second.push_back({"SHARED.DAT", "second"});
  ASSERT_EQ(BF_LoadArchive(WriteArchive("one.cbf", first).c_str(), BF_MOUNT_NORMAL), 0);
  ASSERT_EQ(BF_LoadArchive(WriteArchive("two.cbf", second).c_str(), BF_MOUNT_NORMAL), 0);
  for (int i = 0; i < 3000; i += 37) {
    const std::string name = "F" + std::to_string(i) + ".DAT";
    EXPECT_EQ(BF_GetFileSize(name.c_str()), name.size()) << name;
  }
  EXPECT_EQ(ReadAll("shared.dat"), "first");
  BF_FindData find;
  int count = 0;
  std::string previous;
  for (const char* n = BF_FindFirst("*.*", 1, &find); n; n = BF_FindNext(&find), ++count) {
    EXPECT_LT(BF_CompareNames(previous.c_str(), n), 0);
    previous = n;
  }
  EXPECT_EQ(count, 3001);
}

// The names sorted at a mount share long beginnings, end inside one another and differ past the
// first bytes where they start to differ, and bytes above 127 sort after the letters: the
// directory lists them in byte order all the same, each with its own file.
TEST_F(Mount, NamesAlikeFarIntoThemSortInByteOrder) {
  ASSERT_TRUE(Start(0, 0));
  const std::string common = "DATA\\MAPS\\REGION";
  std::vector<std::string> names = {common, common + "7", common + "\xE9T\xE9"};
  for (const std::string& tail : {std::string("1\\TILE"), std::string("1\\TILE_LONGER_THAN_SIXTEEN_"), std::string("12")})
    for (int i = 0; i < 40; ++i) names.push_back(common + tail + std::to_string((i * 17) % 40));
  std::vector<ArchiveFile> files;
  for (const std::string& name : names) files.push_back({name, name});
  ASSERT_EQ(BF_LoadArchive(WriteArchive("alike.cbf", files).c_str(), BF_MOUNT_NORMAL), 0);
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return BF_CompareNames(a.c_str(), b.c_str()) < 0;
  });
  BF_FindData find;
  size_t at = 0;
  for (const char* n = BF_FindFirst("*.*", 1, &find); n; n = BF_FindNext(&find), ++at) {
    ASSERT_LT(at, names.size());
    EXPECT_EQ(std::string(n), names[at]);
    EXPECT_EQ(ReadAll(n), names[at]);
  }
  EXPECT_EQ(at, names.size());
}

}  // namespace
