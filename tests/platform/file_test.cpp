// Files, directories, attributes, search and paths, through Windows paths on both backends.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kv_test_support.h"
#include "machine_fixture.h"
#include "platform/w_file.h"
#include "platform/w_string.h"
#include "platform/w_sync.h"
#include "share_ops.h"

namespace {

using FileTest = MachineTest;

bool WriteAll(const std::string& path, const std::string& bytes) {
  const W_Handle file = W_FileCreate(path.c_str());
  if (!file) return false;
  const W_Result r = W_FileWrite(file, bytes.data(), static_cast<uint32_t>(bytes.size()));
  return W_FileClose(file) && r == W_OK;
}

std::string ReadAll(const std::string& path) {
  const W_Handle file = W_FileOpen(path.c_str(), W_ACCESS_READ, W_OPEN_SEQUENTIAL);
  if (!file) return "<no file>";
  std::string out;
  char buffer[7];  // small on purpose: several reads
  uint32_t got = 0;
  while (W_FileRead(file, buffer, sizeof buffer, &got) == W_OK && got) out.append(buffer, got);
  W_FileClose(file);
  return out;
}

TEST_F(FileTest, WriteReadSeekAndSize) {
  const std::string path = Path("data.bin");
  ASSERT_TRUE(WriteAll(path, "0123456789abcdef"));
  EXPECT_EQ("0123456789abcdef", ReadAll(path));
  const W_Handle file = W_FileOpen(path.c_str(), W_ACCESS_READ, 0);
  ASSERT_NE(0u, file);
  EXPECT_EQ(16u, W_FileGetSize(file));
  EXPECT_EQ(10u, W_FileSeek(file, 10, W_SEEK_BEGIN));
  EXPECT_EQ(12u, W_FileSeek(file, 2, W_SEEK_CURRENT));
  EXPECT_EQ(13u, W_FileSeek(file, -3, W_SEEK_END));
  char buffer[8] = {};
  uint32_t got = 0;
  ASSERT_EQ(W_OK, W_FileRead(file, buffer, sizeof buffer, &got));
  EXPECT_EQ("def", std::string(buffer, got));
  ASSERT_EQ(W_OK, W_FileRead(file, buffer, sizeof buffer, &got));
  EXPECT_EQ(0u, got);  // end of file
  // Positions past 4 GB are 64-bit.
  EXPECT_EQ(0x123456789ull, W_FileSeek(file, 0x123456789ll, W_SEEK_BEGIN));
  EXPECT_EQ(W_INVALID_SIZE, W_FileSeek(file, 0, 7));
  EXPECT_EQ(W_INVALID_SIZE, W_FileSeek(file, -1, W_SEEK_BEGIN));
  // Positioned reads go by their offset alone, wherever the position stands; at or past the end
  // they give nothing.
  const struct {
    uint64_t offset;
    const char* expected;
  } reads[] = {{4, "456789ab"}, {0, "01234567"}, {13, "def"}, {16, ""}, {0x123456789ull, ""}};
  for (const auto& r : reads) {
    got = 99;
    ASSERT_EQ(W_OK, W_FileReadAt(file, r.offset, buffer, sizeof buffer, &got)) << r.offset;
    EXPECT_EQ(r.expected, std::string(buffer, got)) << r.offset;
  }
  EXPECT_EQ(W_ERR_NOTDONE, W_FileReadAt(0, 0, buffer, sizeof buffer, &got));
  EXPECT_EQ(0u, got);
  EXPECT_NE(0, W_FileClose(file));
  EXPECT_EQ(0, W_FileClose(0));
  EXPECT_EQ(W_INVALID_SIZE, W_FileGetSize(0));
}

TEST_F(FileTest, CreateTruncatesAndEmptyWriteSucceeds) {
  const std::string path = Path("t.txt");
  ASSERT_TRUE(WriteAll(path, "long old content"));
  const W_Handle file = W_FileCreate(path.c_str());
  ASSERT_NE(0u, file);
  EXPECT_EQ(W_OK, W_FileWrite(file, "x", 0));
  EXPECT_EQ(W_OK, W_FileWrite(file, "new", 3));
  // Others may read the file while it is being written.
  EXPECT_EQ("new", ReadAll(path));
  W_FileClose(file);
  EXPECT_EQ(W_ERR_NOTDONE, W_FileWrite(0, "x", 1));
}

// Making only a new file leaves whatever stands under the name, in any letter case, as it is.
TEST_F(FileTest, CreateNewMakesOnlyWhatIsNotThere) {
  const std::string fresh = Path("Fresh.txt");
  const W_Handle file = W_FileCreateNew(fresh.c_str());
  ASSERT_NE(0u, file);
  EXPECT_EQ(W_OK, W_FileWrite(file, "new", 3));
  // Like a file made over an old one, it lets others only read it meanwhile.
  EXPECT_EQ(0u, W_FileCreate(fresh.c_str()));
  EXPECT_EQ("new", ReadAll(fresh));
  W_FileClose(file);
  ASSERT_TRUE(WriteAll(Path("old.txt"), "old"));
  ASSERT_EQ(W_OK, W_DirCreate(Path("dir").c_str(), nullptr));
  for (const char* taken : {"Fresh.txt", "FRESH.TXT", "old.txt", "OLD.txt", "dir", "DIR"}) {
    EXPECT_EQ(0u, W_FileCreateNew(Path(taken).c_str())) << taken;
  }
  EXPECT_EQ("new", ReadAll(fresh));
  EXPECT_EQ("old", ReadAll(Path("old.txt")));
  EXPECT_EQ(W_ATTR_DIRECTORY, W_GetFileAttributes(Path("dir").c_str()) & W_ATTR_DIRECTORY);
  EXPECT_EQ(0u, W_FileCreateNew(Path("no_dir\\x.txt").c_str()));
  EXPECT_EQ(0u, W_FileCreateNew(nullptr));
}

TEST_F(FileTest, DeleteResults) {
  ASSERT_TRUE(WriteAll(Path("gone.txt"), "x"));
  ASSERT_TRUE(WriteAll(Path("ro.txt"), "x"));
  ASSERT_EQ(W_OK, W_SetFileAttributes(Path("ro.txt").c_str(), W_ATTR_READONLY));
  ASSERT_EQ(W_OK, W_DirCreate(Path("dir").c_str(), nullptr));
  const std::string tooLong = root_ + std::string(300, 'n');
  struct Case {
    std::string name;
    W_Result result;
  } cases[] = {
      {Path("gone.txt"), W_OK},
      {Path("gone.txt"), W_ERR_NOFILE},
      {Path("missing.txt"), W_ERR_NOFILE},
      {Path("no_dir\\missing.txt"), W_ERR_GENERAL},
      {Path("ro.txt"), W_ERR_GENERAL},
      {Path("dir"), W_ERR_GENERAL},
      {tooLong, W_ERR_GENERAL},
  };
  for (const auto& c : cases) EXPECT_EQ(c.result, W_FileDelete(c.name.c_str())) << c.name;
  EXPECT_EQ(W_ERR_GENERAL, W_FileDelete(nullptr));
  ASSERT_EQ(W_OK, W_SetFileAttributes(Path("ro.txt").c_str(), W_ATTR_NORMAL));
  EXPECT_EQ(W_OK, W_FileDelete(Path("ro.txt").c_str()));
}

// The results of the operations on their paths, tried in this process or in a child process.
std::vector<W_Result> AttemptAll(bool otherProcess, const std::vector<std::string>& ops,
                                 const std::vector<std::string>& paths, const std::string& program,
                                 const std::string& resultsPath) {
  std::string text;
  if (otherProcess) {
    std::vector<std::string> args = {"files", resultsPath};
    for (size_t i = 0; i < ops.size(); ++i) args.insert(args.end(), {ops[i], paths[i]});
    if (kvtest::RunProcess(program, args) != 0) return {};
    text = ReadAll(resultsPath);
    W_FileDelete(resultsPath.c_str());
  } else {
    text = kvshare::AttemptAll(ops, paths);
  }
  std::vector<W_Result> results;
  std::istringstream in(text);
  for (W_Result r; in >> r;) results.push_back(r);
  return results;
}

// Windows sharing: W_FileCreate lets others only read, W_FileOpen lets others read and write, and
// no handle lets others delete. The first operation of each case holds a file of its own open
// while the second is tried, in this process and in another one; the holder's data must survive
// every refusal.
TEST_F(FileTest, SharingOfOpenFilesWithinAndAcrossProcesses) {
  const struct {
    const char* first;
    const char* second;
    W_Result result;
  } cases[] = {
      {"create", "create", W_ERR_GENERAL}, {"create", "write", W_ERR_GENERAL},
      {"create", "read", W_OK},            {"create", "delete", W_ERR_GENERAL},
      {"read", "delete", W_ERR_GENERAL},   {"read", "create", W_OK},
      {"read", "write", W_OK},             {"read", "read", W_OK},
      {"write", "create", W_ERR_GENERAL},  {"write", "write", W_OK},
      {"write", "delete", W_ERR_GENERAL},
  };
  const size_t count = std::size(cases);
  for (const bool otherProcess : {false, true}) {
    std::vector<std::string> ops, paths, labels;
    std::vector<W_Handle> held;
    for (const auto& c : cases) {
      labels.push_back(std::string(c.first) + " then " + c.second + (otherProcess ? " (child)" : ""));
      paths.push_back(Path("shared" + std::to_string(held.size()) + ".bin"));
      ops.push_back(c.second);
      const bool creates = std::string(c.first) == "create";
      if (!creates) {
        ASSERT_TRUE(WriteAll(paths.back(), "first")) << labels.back();
      }
      held.push_back(kvshare::Open(c.first, paths.back().c_str()));
      ASSERT_NE(0u, held.back()) << labels.back();
      if (creates) {
        ASSERT_EQ(W_OK, W_FileWrite(held.back(), "first", 5)) << labels.back();
      }
    }
    const std::vector<W_Result> results = AttemptAll(otherProcess, ops, paths, KV_PLATFORM_CHILD, Path("results"));
    ASSERT_EQ(count, results.size());
    for (size_t i = 0; i < count; ++i) {
      EXPECT_EQ(cases[i].result, results[i]) << labels[i];
      // The holder still works, and only a create that was let in emptied the file.
      const bool emptied = ops[i] == "create" && results[i] == W_OK;
      EXPECT_EQ(emptied ? 0u : 5u, W_FileSeek(held[i], 0, W_SEEK_END)) << labels[i];
      EXPECT_NE(0, W_FileClose(held[i])) << labels[i];
      EXPECT_EQ(emptied ? "" : "first", ReadAll(paths[i])) << labels[i];
      // Closed everywhere, the file can go.
      EXPECT_EQ(W_OK, W_FileDelete(paths[i].c_str())) << labels[i];
    }
  }
}

// A running program's file can be read, but neither written, replaced nor deleted, by itself or
// others; once it has ended, it can go.
TEST_F(FileTest, RunningProgramIsInUse) {
  const std::string copy = scratch_ + "/running.exe";
  std::error_code ec;
  ASSERT_TRUE(std::filesystem::copy_file(KV_PLATFORM_CHILD, copy, ec)) << ec.message();
  const std::string name = WindowsPath(copy);
  const std::vector<std::string> ops = {"read", "write", "create", "delete"};
  const std::vector<W_Result> results = AttemptAll(true, ops, std::vector<std::string>(4, name), copy, Path("results"));
  EXPECT_EQ((std::vector<W_Result>{W_OK, W_ERR_GENERAL, W_ERR_GENERAL, W_ERR_GENERAL}), results);
  EXPECT_EQ(W_OK, W_FileDelete(name.c_str()));
}

struct CreateRace {
  std::string path;
  W_Handle pause = 0;  // never set: waiting on it holds the file a little while
  std::atomic<int> holders{0};
  std::atomic<int> most{0};
  std::atomic<int> wins{0};
};

uint32_t CreateRepeatedly(void* raw) {
  auto* race = static_cast<CreateRace*>(raw);
  for (int i = 0; i < 100; ++i) {
    const W_Handle file = W_FileCreate(race->path.c_str());
    if (!file) continue;
    const int now = ++race->holders;
    int most = race->most.load();
    while (now > most && !race->most.compare_exchange_weak(most, now)) {
    }
    ++race->wins;
    W_EventWait(race->pause, 1);
    --race->holders;
    W_FileClose(file);
  }
  return 0;
}

// Creates racing on one name never hold the file twice at once: the sharing check and the taking
// of the file are one step.
TEST_F(FileTest, RacingCreatesNeverBothHoldTheFile) {
  CreateRace race;
  race.path = Path("raced.bin");
  race.pause = W_EventCreate(0);
  ASSERT_NE(0u, race.pause);
  W_Handle threads[3];
  for (W_Handle& thread : threads) thread = W_ThreadCreate(CreateRepeatedly, &race);
  for (W_Handle thread : threads) {
    ASSERT_NE(0u, thread);
    EXPECT_EQ(W_OK, W_ThreadWait(thread, W_INFINITE));
    W_ThreadClose(thread);
  }
  W_EventClose(race.pause);
  EXPECT_EQ(1, race.most.load());
  EXPECT_GT(race.wins.load(), 0);
}

// A delete racing with a writer of the same name never takes the file from under its handle:
// while one is open (the generation odd, and the same before and after) the delete fails and
// the name stays.
struct DeleteRace {
  std::string path;
  W_Handle pause = 0;  // never set: waiting on it holds the file a little while
  std::atomic<int> generation{0};
  std::atomic<bool> writing{true};
  std::atomic<int> taken{0}, written{0};
};

uint32_t WriteRepeatedly(void* raw) {
  auto* race = static_cast<DeleteRace*>(raw);
  for (int i = 0; i < 200; ++i) {
    const W_Handle file = W_FileCreate(race->path.c_str());
    if (!file) continue;
    ++race->generation;
    ++race->taken;
    if (W_FileWrite(file, "held", 4) == W_OK) ++race->written;
    W_EventWait(race->pause, 1);
    ++race->generation;
    W_FileClose(file);
  }
  race->writing = false;
  return 0;
}

TEST_F(FileTest, ADeleteNeverTakesAFileFromAnOpenHandle) {
  DeleteRace race;
  race.path = Path("deleted.bin");
  race.pause = W_EventCreate(0);
  ASSERT_NE(0u, race.pause);
  const W_Handle writer = W_ThreadCreate(WriteRepeatedly, &race);
  ASSERT_NE(0u, writer);
  int deleted = 0;
  while (race.writing) {
    const int before = race.generation.load();
    const W_Result result = W_FileDelete(race.path.c_str());
    if (result == W_OK) ++deleted;
    EXPECT_FALSE(result == W_OK && before % 2 == 1 && race.generation.load() == before) << "deleted while held";
    // Nor has a file that is held lost its name (a delete that slipped in between its open and
    // its share check).
    const int held = race.generation.load();
    const bool named = W_GetFileAttributes(race.path.c_str()) != W_INVALID_ATTRIBUTES;
    EXPECT_FALSE(!named && held % 2 == 1 && race.generation.load() == held) << "a held file without its name";
  }
  EXPECT_EQ(W_OK, W_ThreadWait(writer, W_INFINITE));
  W_ThreadClose(writer);
  W_EventClose(race.pause);
  EXPECT_GT(race.taken.load(), 0);
  EXPECT_EQ(race.taken.load(), race.written.load());  // every writer wrote into the file it got
  EXPECT_GT(deleted, 0);
}

TEST_F(FileTest, DirectoriesAndAttributes) {
  int exists = -1;
  EXPECT_EQ(W_OK, W_DirCreate(Path("d").c_str(), &exists));
  EXPECT_EQ(0, exists);
  EXPECT_EQ(W_ERR_GENERAL, W_DirCreate(Path("d").c_str(), &exists));
  EXPECT_EQ(1, exists);
  EXPECT_EQ(W_ERR_GENERAL, W_DirCreate(Path("x\\y").c_str(), &exists));  // no parent
  EXPECT_EQ(0, exists);
  ASSERT_TRUE(WriteAll(Path("d\\f.txt"), "12345"));
  EXPECT_EQ(W_ERR_GENERAL, W_DirRemove(Path("d").c_str()));  // not empty

  const uint32_t dirAttributes = W_GetFileAttributes(Path("d").c_str());
  ASSERT_NE(W_INVALID_ATTRIBUTES, dirAttributes);
  EXPECT_TRUE(dirAttributes & W_ATTR_DIRECTORY);
  const uint32_t fileAttributes = W_GetFileAttributes(Path("d\\f.txt").c_str());
  ASSERT_NE(W_INVALID_ATTRIBUTES, fileAttributes);
  EXPECT_FALSE(fileAttributes & (W_ATTR_DIRECTORY | W_ATTR_READONLY));
  EXPECT_EQ(W_INVALID_ATTRIBUTES, W_GetFileAttributes(Path("nope").c_str()));
  EXPECT_EQ(W_ERR_GENERAL, W_SetFileAttributes(Path("nope").c_str(), W_ATTR_NORMAL));

  ASSERT_EQ(W_OK, W_SetFileAttributes(Path("d\\f.txt").c_str(), W_ATTR_READONLY));
  uint32_t attributes = 0;
  uint64_t written = 0;
  ASSERT_EQ(W_OK, W_GetFileInfo(Path("d\\f.txt").c_str(), &attributes, &written));
  EXPECT_TRUE(attributes & W_ATTR_READONLY);
  EXPECT_GT(written, 132223104000000000ull);  // after 2020-01-01, in 100 ns units since 1601
  EXPECT_EQ(W_ERR_GENERAL, W_GetFileInfo(Path("nope").c_str(), &attributes, &written));
  W_SetFileAttributes(Path("d\\f.txt").c_str(), W_ATTR_NORMAL);

  ASSERT_EQ(W_OK, W_FileDelete(Path("d\\f.txt").c_str()));
  EXPECT_EQ(W_OK, W_DirRemove(Path("d").c_str()));
  EXPECT_EQ(W_ERR_GENERAL, W_DirRemove(Path("d").c_str()));
}

std::set<std::string> Listing(const std::string& pattern, bool withDots = false) {
  std::set<std::string> names;
  W_FindData data{};
  const W_Handle find = W_FindFirst(pattern.c_str(), &data);
  if (!find) return names;
  do {
    const std::string name = data.name;
    if (withDots || (name != "." && name != "..")) names.insert(name);
  } while (W_FindNext(find, &data));
  EXPECT_EQ(W_OK, W_FindClose(find));
  return names;
}

// A link is a name of its own: its attributes are the link's (W_ATTR_REPARSE_POINT, with the
// directory bit for a directory link, never the target's read-only bit), and removing it leaves
// what it leads to alone.
TEST_F(FileTest, LinksAreReportedAndRemovedAsThemselves) {
  ASSERT_EQ(W_OK, W_DirCreate(Path("target").c_str(), nullptr));
  ASSERT_TRUE(WriteAll(Path("target\\kept.txt"), "kept"));
  ASSERT_EQ(W_OK, W_SetFileAttributes(Path("target\\kept.txt").c_str(), W_ATTR_READONLY));
  ASSERT_TRUE(WriteAll(Path("plain.txt"), "plain"));
  const std::string files = scratch_ + "/files/";
  if (!kvtest::MakeLink(files + "target", files + "dirlink")) GTEST_SKIP() << "this system makes no links here";
  const bool fileLinks = kvtest::MakeLink(files + "target/kept.txt", files + "filelink");

  std::map<std::string, uint32_t> found;
  W_FindData data{};
  const W_Handle find = W_FindFirst(Path("*").c_str(), &data);
  ASSERT_NE(0u, find);
  do found[data.name] = data.attributes;
  while (W_FindNext(find, &data));
  W_FindClose(find);
  const uint32_t shown = W_ATTR_REPARSE_POINT | W_ATTR_DIRECTORY | W_ATTR_READONLY;
  const struct {
    const char* name;
    uint32_t attributes;  // of those shown
  } cases[] = {{"plain.txt", 0},
               {"target", W_ATTR_DIRECTORY},
               {"dirlink", W_ATTR_REPARSE_POINT | W_ATTR_DIRECTORY},
               {"filelink", W_ATTR_REPARSE_POINT}};
  for (const auto& c : cases) {
    if (!fileLinks && std::string(c.name) == "filelink") continue;
    SCOPED_TRACE(c.name);
    ASSERT_EQ(1u, found.count(c.name));
    EXPECT_EQ(c.attributes, found[c.name] & shown);
    EXPECT_EQ(c.attributes, W_GetFileAttributes(Path(c.name).c_str()) & shown);
    uint32_t attributes = 0;
    ASSERT_EQ(W_OK, W_GetFileInfo(Path(c.name).c_str(), &attributes, nullptr));
    EXPECT_EQ(c.attributes, attributes & shown);
  }

  if (kvtest::UnderWine()) GTEST_SKIP() << "Wine cannot remove a host link to a directory";
  // A directory link is a directory: W_DirRemove takes it, full as its target is.
  EXPECT_EQ(W_ERR_GENERAL, W_FileDelete(Path("dirlink").c_str()));
  EXPECT_EQ(W_OK, W_DirRemove(Path("dirlink").c_str()));
  EXPECT_EQ(W_INVALID_ATTRIBUTES, W_GetFileAttributes(Path("dirlink").c_str()));
  if (fileLinks) {
    EXPECT_EQ(W_ERR_GENERAL, W_DirRemove(Path("filelink").c_str()));
    EXPECT_EQ(W_OK, W_FileDelete(Path("filelink").c_str()));  // the target is read-only, the link is not
    EXPECT_EQ(W_INVALID_ATTRIBUTES, W_GetFileAttributes(Path("filelink").c_str()));
  }
  EXPECT_EQ("kept", ReadAll(Path("target\\kept.txt")));
  EXPECT_EQ(W_ATTR_READONLY, W_GetFileAttributes(Path("target\\kept.txt").c_str()) & shown);
}

TEST_F(FileTest, FindFollowsTheWindowsWildcardRules) {
  for (const char* name : {"a.txt", "B.TXT", "abc", "abc.def.txt", "readme", "x.tx"})
    ASSERT_TRUE(WriteAll(Path(name), name));
  ASSERT_EQ(W_OK, W_DirCreate(Path("sub").c_str(), nullptr));
  ASSERT_TRUE(WriteAll(Path("sub\\inner.txt"), "1234"));
  using Names = std::set<std::string>;
  const Names all = {"a.txt", "B.TXT", "abc", "abc.def.txt", "readme", "x.tx", "sub"};
  struct Case {
    const char* pattern;
    Names names;
  } cases[] = {
      {"*.txt", {"a.txt", "B.TXT", "abc.def.txt"}},
      {"*.TXT", {"a.txt", "B.TXT", "abc.def.txt"}},
      {"*.*", all},
      {"*", all},
      {"a*", {"a.txt", "abc", "abc.def.txt"}},
      {"abc.*", {"abc", "abc.def.txt"}},
      {"?.txt", {"a.txt", "B.TXT"}},
      {"*.t?t", {"a.txt", "B.TXT", "abc.def.txt"}},
      {"*.tx?", {"a.txt", "B.TXT", "abc.def.txt"}},
      {"x.tx*", {"x.tx"}},
      {"README", {"readme"}},
      {"sub\\*.txt", {"inner.txt"}},
      {"nothing*", {}},
      {"no_dir\\*", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.names, Listing(Path(c.pattern))) << c.pattern;

  W_FindData data{};
  EXPECT_EQ(0u, W_FindFirst(root_.c_str(), &data));  // no name part
  EXPECT_EQ(0u, W_FindFirst(nullptr, &data));
  // A subdirectory lists "." and ".."; the entry data is filled in.
  EXPECT_EQ((Names{".", "..", "inner.txt"}), Listing(Path("sub\\*"), true));
  const W_Handle find = W_FindFirst(Path("sub\\inner.*").c_str(), &data);
  ASSERT_NE(0u, find);
  EXPECT_EQ(4u, data.size);
  EXPECT_FALSE(data.attributes & W_ATTR_DIRECTORY);
  EXPECT_EQ(0, W_FindNext(find, &data));
  W_FindClose(find);
  ASSERT_NE(0u, (W_FindFirst(Path("su?").c_str(), &data)));
  EXPECT_TRUE(data.attributes & W_ATTR_DIRECTORY);
}

TEST_F(FileTest, WideSearchFindsWhatTheNarrowOneFinds) {
  for (const char* name : {"Beta.txt", "alpha", "gamma.dat"}) ASSERT_TRUE(WriteAll(Path(name), name));
  ASSERT_EQ(W_OK, W_DirCreate(Path("Sub").c_str(), nullptr));
  std::vector<W_WChar> pattern(W_MAX_PATH);
  ASSERT_GT(W_StrToWStr(pattern.data(), Path("*.*").c_str()), 0);

  std::vector<std::string> narrow, wide;
  W_FindData n{};
  W_FindDataW w{};
  const W_Handle nf = W_FindFirst(Path("*.*").c_str(), &n);
  const W_Handle wf = W_FindFirstW(pattern.data(), &w);
  ASSERT_NE(0u, nf);
  ASSERT_NE(0u, wf);
  do {
    narrow.push_back(n.name + std::string(n.attributes & W_ATTR_DIRECTORY ? "/" : "") + std::to_string(n.size));
  } while (W_FindNext(nf, &n));
  do {
    char name[W_MAX_PATH];
    W_WStrToStr(name, w.name);
    wide.push_back(name + std::string(w.attributes & W_ATTR_DIRECTORY ? "/" : "") + std::to_string(w.size));
  } while (W_FindNextW(wf, &w));
  EXPECT_EQ(W_OK, W_FindClose(nf));
  EXPECT_EQ(W_OK, W_FindClose(wf));
  EXPECT_EQ(narrow, wide);
  EXPECT_NE(std::find(wide.begin(), wide.end(), "Sub/0"), wide.end());
  EXPECT_NE(std::find(wide.begin(), wide.end(), "gamma.dat9"), wide.end());

  W_FindDataW none{};
  EXPECT_EQ(0u, W_FindFirstW(nullptr, &none));
  ASSERT_GT(W_StrToWStr(pattern.data(), Path("missing\\*").c_str()), 0);
  EXPECT_EQ(0u, W_FindFirstW(pattern.data(), &none));
}

// The drive list names each drive's root once; the drive of the scratch folder is among them, is
// fixed and has room; a root that is no drive is told apart.
TEST_F(FileTest, DrivesAreListedWithTheirTypeAndFreeRoom) {
  char roots[128];
  const int length = W_GetLogicalDriveStrings(roots, sizeof roots);
  ASSERT_GT(length, 0);
  std::vector<std::string> drives;
  for (const char* r = roots; *r; r += std::strlen(r) + 1) {
    ASSERT_EQ(3u, std::strlen(r)) << r;
    EXPECT_EQ(":\\", std::string(r + 1)) << r;
    drives.push_back(r);
  }
  EXPECT_EQ(length, int(4 * drives.size()));
  EXPECT_EQ(0, W_GetLogicalDriveStrings(roots, 4)) << "a list that does not fit";

  const std::string own = root_.substr(0, 3);
  EXPECT_NE(std::find(drives.begin(), drives.end(), own), drives.end()) << own;
  EXPECT_EQ(W_DRIVE_FIXED, W_GetDriveType(own.c_str()));
  W_DiskSpace space{};
  ASSERT_EQ(W_OK, W_GetDiskFreeSpace(own.c_str(), &space));
  EXPECT_GT(space.bytesPerSector, 0u);
  EXPECT_GT(space.sectorsPerCluster, 0u);
  EXPECT_GT(space.freeClusters, 0u);
  EXPECT_GE(space.totalClusters, space.freeClusters);

  // A letter no machine here has.
  EXPECT_EQ(W_DRIVE_NO_ROOT_DIR, W_GetDriveType("Q:\\"));
  EXPECT_NE(W_OK, W_GetDiskFreeSpace("Q:\\", &space));
}

TEST_F(FileTest, CurrentDirectoryAndFullPaths) {
  char saved[W_MAX_PATH];
  ASSERT_GT(W_GetCurrentDirectory(saved, sizeof saved), 0);
  ASSERT_EQ(W_OK, W_DirCreate(Path("cwd").c_str(), nullptr));
  ASSERT_EQ(W_OK, W_SetCurrentDirectory(Path("cwd").c_str()));
  char cwd[W_MAX_PATH];
  const int length = W_GetCurrentDirectory(cwd, sizeof cwd);
  ASSERT_GT(length, 0);
  EXPECT_EQ(Path("cwd"), std::string(cwd));
  char small[4];
  EXPECT_EQ(0, W_GetCurrentDirectory(small, sizeof small));

  // Relative names are taken against the current directory.
  ASSERT_TRUE(WriteAll("rel.txt", "r"));
  EXPECT_EQ("r", ReadAll(Path("cwd\\rel.txt")));
  char full[W_MAX_PATH];
  ASSERT_GT(W_GetFullPath(full, sizeof full, "x\\..\\.\\y.txt"), 0);
  EXPECT_EQ(Path("cwd\\y.txt"), std::string(full));
  ASSERT_GT(W_GetFullPath(full, sizeof full, "..\\z"), 0);
  EXPECT_EQ(Path("z"), std::string(full));
  EXPECT_EQ(0, W_GetFullPath(small, sizeof small, "..\\z"));
  EXPECT_EQ(0, W_GetFullPath(full, sizeof full, ""));

  // The wide forms give the same paths.
  W_WChar wide[W_MAX_PATH];
  ASSERT_EQ(length, W_GetCurrentDirectoryW(wide, W_MAX_PATH));
  char narrowed[W_MAX_PATH];
  W_WStrToStr(narrowed, wide);
  EXPECT_EQ(std::string(cwd), narrowed);
  ASSERT_GT(W_GetFullPathW(wide, W_MAX_PATH, u"rel.txt"), 0);
  const W_Handle file = W_FileOpenW(wide, W_ACCESS_READ, 0);
  EXPECT_NE(0u, file);
  W_FileClose(file);
  ASSERT_EQ(W_OK, W_SetCurrentDirectoryW(u".."));
  W_GetCurrentDirectory(cwd, sizeof cwd);
  EXPECT_EQ(root_.substr(0, root_.size() - 1), std::string(cwd));
  EXPECT_EQ(W_ERR_GENERAL, W_SetCurrentDirectory(Path("missing").c_str()));

  ASSERT_EQ(W_OK, W_SetCurrentDirectory(saved));
}

TEST(FileNames, OemConversionRoundTripsAndIsBounded) {
  char narrow[16];
  EXPECT_EQ(9, W_WideToOem(narrow, sizeof narrow, u"SETUP.CBF"));
  EXPECT_STREQ("SETUP.CBF", narrow);
  W_WChar wide[16];
  EXPECT_EQ(9, W_OemToWide(wide, 16, narrow));
  EXPECT_EQ(0, W_WStrCompare(wide, u"SETUP.CBF"));
  EXPECT_EQ(-1, W_WideToOem(narrow, 4, u"SETUP.CBF"));
  EXPECT_STREQ("", narrow);
  EXPECT_EQ(-1, W_OemToWide(wide, 4, "SETUP.CBF"));
}

}  // namespace
