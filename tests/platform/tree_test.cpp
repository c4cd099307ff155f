// Work below a folder by handle: kinds, removal of each kind, keep lists, and links planted or
// swapped in on the way, which must never lead a removal outside its folder.
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <iterator>
#include <thread>
#include <utility>
#include <vector>

#include "kv_test_support.h"
#include "machine_fixture.h"
#include "platform/w_file.h"
#include "platform/w_tree.h"

namespace {

namespace fs = std::filesystem;

class TreeTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    host_ = scratch_ + "/files/";
    fs::create_directories(host_ + "root");
    fs::create_directories(host_ + "outside");
    kvtest::WriteFile(host_ + "outside/precious.txt", "the player's own");
  }
  void TearDown() override {
    if (tree_) W_TreeClose(tree_);
    MachineTest::TearDown();
  }
  void Open() {
    tree_ = W_TreeOpen(Path("root").c_str());
    ASSERT_NE(tree_, 0u);
  }
  void Write(const std::string& relative, const std::string& bytes = "x") {
    const fs::path path = host_ + "root/" + relative;
    fs::create_directories(path.parent_path());
    kvtest::WriteFile(path.string(), bytes);
  }
  bool InRoot(const std::string& relative) const {
    std::error_code error;
    return fs::symlink_status(host_ + "root/" + relative, error).type() != fs::file_type::not_found;
  }
  // root/relative as the program names it.
  std::string WindowsName(const std::string& relative) const {
    std::string name = Path("root\\" + relative);
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
  }
  void ExpectOutsideWhole() const {
    EXPECT_EQ(kvtest::ReadFile(host_ + "outside/precious.txt"), "the player's own");
  }
  // A link at root/relative to the outside folder; skips where this system makes none.
  bool LinkOutside(const std::string& relative) {
    return kvtest::MakeLink(host_ + "outside", host_ + "root/" + relative);
  }

  std::string host_;
  W_Handle tree_ = 0;
};

TEST_F(TreeTest, OpenRefusesWhatIsNoFolderOfItsOwn) {
  kvtest::WriteFile(host_ + "file.txt", "x");
  EXPECT_EQ(W_TreeOpen(Path("missing").c_str()), 0u);
  EXPECT_EQ(W_TreeOpen(Path("file.txt").c_str()), 0u);
  EXPECT_EQ(W_TreeOpen(nullptr), 0u);
  if (!kvtest::MakeLink(host_ + "outside", host_ + "linked")) GTEST_SKIP() << "this system makes no links here";
  EXPECT_EQ(W_TreeOpen(Path("linked").c_str()), 0u);
  const W_Handle tree = W_TreeOpen((Path("ROOT") + "\\").c_str());  // any case, final backslash
  EXPECT_NE(tree, 0u);
  W_TreeClose(tree);
}

TEST_F(TreeTest, KindsAndRemovalOfEachKind) {
  Write("data/a.txt");
  Write("data/ro.txt");
  W_SetFileAttributes((Path("root") + "\\data\\ro.txt").c_str(), W_ATTR_READONLY);
  fs::create_directories(host_ + "root/empty");
  Open();
  struct Case {
    const char* name;
    int kind;
    int what;
    W_Result result;
    bool gone;
  };
  const Case cases[] = {
      {"DATA\\A.TXT", W_TREE_FILE, W_TREE_REMOVE_EMPTY_FOLDER, W_ERR_PARAM, false},
      {"data", W_TREE_FOLDER, W_TREE_REMOVE_EMPTY_FOLDER, W_ERR_GENERAL, false},  // not empty
      {"DATA\\A.TXT", W_TREE_FILE, W_TREE_REMOVE_FILE, W_OK, true},
      {"data\\ro.txt", W_TREE_FILE, W_TREE_REMOVE_FILE, W_OK, true},
      {"data\\ro.txt", W_TREE_NOTHING, W_TREE_REMOVE_FILE, W_ERR_NOFILE, true},
      {"Empty", W_TREE_FOLDER, W_TREE_REMOVE_FILE, W_ERR_PARAM, false},
      {"Empty", W_TREE_FOLDER, W_TREE_REMOVE_LINK, W_ERR_PARAM, false},
      {"Empty", W_TREE_FOLDER, W_TREE_REMOVE_EMPTY_FOLDER, W_OK, true},
      {"missing\\deeper", W_TREE_NOTHING, W_TREE_REMOVE_FOLDER_TREE, W_ERR_NOFILE, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(W_TreeKind(tree_, c.name), c.kind);
    EXPECT_EQ(W_TreeRemove(tree_, c.name, c.what), c.result);
    EXPECT_EQ(W_TreeKind(tree_, c.name) == W_TREE_NOTHING, c.gone);
  }
  EXPECT_TRUE(InRoot("data"));
}

TEST_F(TreeTest, FolderTreeKeepsTheKeptFoldersAndTakesTheRest) {
  for (const char* name : {"a.txt", ".cfg", "Cfg/options.ini", "saves/slot1.sav", "maps/deep/er/m.map", ".data/x"})
    Write(name);
  // Read-only, a folder and a file in it go all the same.
  for (const char* name : {"maps\\deep", "maps\\deep\\er\\m.map"})
    ASSERT_EQ(W_SetFileAttributes((Path("root\\") + name).c_str(), W_ATTR_READONLY), W_OK);
  Open();
  const char* keep[] = {"CFG", "SAVES"};
  EXPECT_EQ(W_TreeRemove(tree_, "", W_TREE_REMOVE_FOLDER_TREE, keep, 2), W_ERR_GENERAL);
  EXPECT_EQ(kvtest::ReadFile(host_ + "root/Cfg/options.ini"), "x");
  EXPECT_EQ(kvtest::ReadFile(host_ + "root/saves/slot1.sav"), "x");
  for (const char* gone : {"a.txt", ".cfg", "maps"}) EXPECT_FALSE(InRoot(gone)) << gone;
  // A kept name keeps only at the top: below it, the same name is an ordinary folder.
  Write("maps/CFG/z.txt");
  EXPECT_EQ(W_TreeRemove(tree_, "", W_TREE_REMOVE_FOLDER_TREE, keep, 2), W_ERR_GENERAL);
  EXPECT_FALSE(InRoot("maps"));
  EXPECT_TRUE(InRoot("Cfg/options.ini"));
  EXPECT_EQ(W_TreeRemove(tree_, "", W_TREE_REMOVE_FOLDER_TREE), W_OK);
  EXPECT_FALSE(fs::exists(host_ + "root"));
}

// The keep flags, with a keep list, on a folder named below the tree (as an uninstall's folder
// is): what each set of flags leaves, at the top and deeper down. A link stands where a folder
// may, so the folder rules keep it; a file is kept only by being read-only.
TEST_F(TreeTest, KeepFlagsLeaveWhatTheyNameAtEveryLevel) {
  enum Kind { kFile, kReadOnly, kLink };
  const std::pair<const char*, Kind> layout[] = {
      {"a.txt", kFile},
      {".cfg", kFile},   // a dot file is no dot folder
      {"saves", kFile},  // a file named like a kept folder
      {"ro.txt", kReadOnly},
      {"Cfg", kLink},     // in place of a kept folder
      {".links", kLink},  // in place of a dot folder
      {"maps/m.map", kFile},
      {"maps/ro.map", kReadOnly},
      {"maps/.data/x", kFile},
      {"maps/cfg", kLink},  // a kept name keeps at the top only
  };
  const int both = W_TREE_KEEP_READ_ONLY | W_TREE_KEEP_DOT_FOLDERS;
  const std::pair<int, std::vector<std::string>> rows[] = {
      {both, {"ro.txt", "Cfg", ".links", "maps/ro.map", "maps/.data/x"}},
      {W_TREE_KEEP_READ_ONLY, {"ro.txt", "Cfg", "maps/ro.map"}},
      {W_TREE_KEEP_DOT_FOLDERS, {"Cfg", ".links", "maps/.data/x"}},
      {0, {"Cfg"}},
  };
  std::vector<std::string> readOnly;
  for (size_t r = 0; r < std::size(rows); ++r) {
    const std::string game = "game" + std::to_string(r) + "/";
    for (const auto& [entry, kind] : layout) {
      const std::string name = game + entry;
      if (kind == kLink) {
        fs::create_directories(fs::path(host_ + "root/" + name).parent_path());
        if (!LinkOutside(name)) GTEST_SKIP() << "this system makes no links here";
        continue;
      }
      Write(name);
      if (kind == kReadOnly) {
        readOnly.push_back(WindowsName(name));
        ASSERT_EQ(W_SetFileAttributes(readOnly.back().c_str(), W_ATTR_READONLY), W_OK);
      }
    }
  }
  Open();
  const char* keep[] = {"CFG", "SAVES"};
  for (size_t r = 0; r < std::size(rows); ++r) {
    const auto& [flags, stays] = rows[r];
    const std::string game = "game" + std::to_string(r);
    SCOPED_TRACE(game);
    EXPECT_EQ(W_TreeRemove(tree_, game.c_str(), W_TREE_REMOVE_FOLDER_TREE | flags, keep, 2), W_ERR_GENERAL);
    for (const auto& [entry, kind] : layout) {
      const bool kept = std::count(stays.begin(), stays.end(), entry) > 0;
      // Wine cannot remove a link without its target: one that is to go stays all the same.
      if (!kept && kind == kLink && kvtest::UnderWine()) continue;
      EXPECT_EQ(InRoot(game + "/" + entry), kept) << entry;
    }
    ExpectOutsideWhole();
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(host_ + "outside"), fs::directory_iterator()), 1);
  for (const std::string& name : readOnly) W_SetFileAttributes(name.c_str(), W_ATTR_NORMAL);  // for the clean-up
}

TEST_F(TreeTest, ALinkOnTheWayIsNeverFollowed) {
  Write("data/own.txt");
  if (!LinkOutside("data/maps") || !LinkOutside("Linked")) GTEST_SKIP() << "this system makes no links here";
  Open();
  EXPECT_EQ(W_TreeKind(tree_, "data\\maps"), W_TREE_LINK);
  EXPECT_EQ(W_TreeKind(tree_, "data\\maps\\precious.txt"), W_TREE_NOTHING);
  EXPECT_EQ(W_TreeOpenAt(tree_, "data\\maps"), 0u);
  EXPECT_EQ(W_TreeRemove(tree_, "data\\maps\\precious.txt", W_TREE_REMOVE_FILE), W_ERR_NOFILE);
  EXPECT_EQ(W_TreeRemove(tree_, "data\\maps", W_TREE_REMOVE_FOLDER_TREE), W_ERR_PARAM);
  EXPECT_EQ(W_TreeRemove(tree_, "data\\maps", W_TREE_REMOVE_EMPTY_FOLDER), W_ERR_PARAM);
  ExpectOutsideWhole();
  // Removed as a link, the link goes and what it leads to stays.
  if (!kvtest::UnderWine()) {
    EXPECT_EQ(W_TreeRemove(tree_, "DATA\\MAPS", W_TREE_REMOVE_LINK), W_OK);
    EXPECT_FALSE(InRoot("data/maps"));
  }
  // Inside a folder tree, links are removed as links, never entered.
  EXPECT_NE(W_TreeRemove(tree_, "", W_TREE_REMOVE_FOLDER_TREE), W_ERR_NOFILE);
  ExpectOutsideWhole();
  EXPECT_TRUE(fs::exists(host_ + "outside"));
  if (!kvtest::UnderWine()) {
    EXPECT_FALSE(fs::exists(host_ + "root"));
  }
}

// A link to a file outside. Wine opens the file itself through it, shows it as that file and
// would delete that file by it; the tree must see a link all the same.
TEST_F(TreeTest, ALinkToAFileIsNeverTakenForTheFile) {
  Write("own.txt");
  if (!kvtest::MakeHostLink(host_ + "outside/precious.txt", host_ + "root/note.txt"))
    GTEST_SKIP() << "this system makes no links here";
  Write("sub/data.bin", "12345");
  Open();
  EXPECT_EQ(W_TreeKind(tree_, "NOTE.TXT"), W_TREE_LINK);
  // Its size is none of the file's: only a file below the tree has one.
  const struct {
    const char* name;
    W_Result result;
    uint64_t size;
  } sizes[] = {{"note.txt", W_ERR_NOFILE, 0}, {"SUB\\Data.bin", W_OK, 5}, {"sub", W_ERR_NOFILE, 0},
               {"sub\\missing", W_ERR_NOFILE, 0}, {"", W_ERR_NOFILE, 0}};
  for (const auto& c : sizes) {
    uint64_t size = 0;
    EXPECT_EQ(W_TreeFileSize(tree_, c.name, &size), c.result) << c.name;
    EXPECT_EQ(size, c.size) << c.name;
  }
  EXPECT_EQ(W_TreeRemove(tree_, "note.txt", W_TREE_REMOVE_FILE), W_ERR_PARAM);
  EXPECT_EQ(W_TreeRemove(tree_, "note.txt\\inside", W_TREE_REMOVE_FILE), W_ERR_NOFILE);
  // Removed with its folder, the link goes as itself; Wine cannot delete it without its target.
  EXPECT_EQ(W_TreeRemove(tree_, "", W_TREE_REMOVE_FOLDER_TREE), kvtest::UnderWine() ? W_ERR_GENERAL : W_OK);
  ExpectOutsideWhole();
  EXPECT_FALSE(InRoot("own.txt"));
  EXPECT_EQ(InRoot("note.txt"), kvtest::UnderWine());
}

TEST_F(TreeTest, ASubTreeStaysWithItsFolderWhenTheNameIsSwapped) {
  Write("data/own.txt");
  // Where the swapped name leads, a file of the same name waits.
  kvtest::WriteFile(host_ + "outside/own.txt", "the player's own");
  Open();
  const W_Handle data = W_TreeOpenAt(tree_, "DATA");
  ASSERT_NE(data, 0u);
  // The name now leads elsewhere: the handle still works on the folder it opened.
  fs::rename(host_ + "root/data", host_ + "root/moved");
  if (!LinkOutside("data")) {
    W_TreeClose(data);
    GTEST_SKIP() << "this system makes no links here";
  }
  if (kvtest::UnderWine()) {
    // Wine deletes a file at its last close by a name it builds from the folder's name when the
    // tree was opened, and that name leads outside now: the file cannot go through this tree.
    EXPECT_EQ(W_TreeRemove(data, "own.txt", W_TREE_REMOVE_FILE), W_ERR_GENERAL);
  } else {
    EXPECT_EQ(W_TreeRemove(data, "own.txt", W_TREE_REMOVE_FILE), W_OK);
  }
  EXPECT_EQ(W_TreeRemove(data, "precious.txt", W_TREE_REMOVE_FILE), W_ERR_NOFILE);
  W_TreeClose(data);
  EXPECT_EQ(InRoot("moved/own.txt"), kvtest::UnderWine());
  ExpectOutsideWhole();
  EXPECT_EQ(kvtest::ReadFile(host_ + "outside/own.txt"), "the player's own");
}

// While a large tree is removed, a helper swaps its folders for links to a folder outside, one
// after the other, as an attacker racing the removal would. The removal must take only what is
// inside, whatever it meets.
TEST_F(TreeTest, FoldersSwappedForLinksDuringRemovalLeadNowhere) {
  // The probe link stays beside the root until the scratch folder goes: Wine cannot remove it.
  if (!kvtest::MakeLink(host_ + "outside", host_ + "probe")) GTEST_SKIP() << "this system makes no links here";
  const int folders = 40, filesEach = kvtest::UnderWine() ? 100 : 1000;
  const int runs = kvtest::UnderWine() ? 2 : 5;
  for (int run = 0; run < runs; ++run) {
    SCOPED_TRACE(run);
    for (int d = 0; d < folders; ++d) {
      const std::string folder = host_ + "root/big/d" + std::to_string(d) + "/";
      fs::create_directories(folder);
      for (int f = 0; f < filesEach; ++f) kvtest::WriteFile(folder + "f" + std::to_string(f), "x");
    }
    Open();
    std::atomic<bool> done{false};
    std::thread swapper([&] {
      for (int d = folders - 1; d >= 0 && !done; --d) {
        const std::string name = "big/d" + std::to_string(d);
        std::error_code error;
        fs::rename(host_ + "root/" + name, host_ + "root/swapped" + std::to_string(d), error);
        if (!error) LinkOutside(name);
      }
    });
    W_TreeRemove(tree_, "big", W_TREE_REMOVE_FOLDER_TREE);
    done = true;
    swapper.join();
    W_TreeClose(tree_);
    tree_ = 0;
    ExpectOutsideWhole();
    ASSERT_EQ(std::distance(fs::directory_iterator(host_ + "outside"), fs::directory_iterator()), 1);
    kvtest::RemoveTree(host_ + "root");
    fs::create_directories(host_ + "root");
  }
}

// Making below a tree writes where the name says and never through a link: not one on the way,
// not one standing under the name.
TEST_F(TreeTest, MakingNeverWritesThroughALink) {
  Write("data/old.txt", "old");
  Write("data/ro.txt", "ro");
  W_SetFileAttributes((Path("root") + "\\data\\ro.txt").c_str(), W_ATTR_READONLY);
  Open();
  const auto create = [&](const char* name, int onlyNew, const std::string& bytes) {
    const W_Handle file = W_TreeCreateFile(tree_, name, onlyNew);
    if (!file) return false;
    const bool written = W_FileWrite(file, bytes.data(), uint32_t(bytes.size())) == W_OK;
    return W_FileClose(file) && written;
  };
  EXPECT_TRUE(create("data\\new.exe", 1, "new"));
  EXPECT_EQ(kvtest::ReadFile(host_ + "root/data/new.exe"), "new");
  EXPECT_TRUE(create("DATA\\OLD.TXT", 0, "replaced"));  // any letter case, emptied first
  EXPECT_EQ(kvtest::ReadFile(host_ + "root/data/old.txt"), "replaced");
  EXPECT_FALSE(create("data\\old.txt", 1, "x"));  // only new: what stands there stays
  EXPECT_FALSE(create("data\\ro.txt", 0, "x"));
  EXPECT_FALSE(create("data", 0, "x"));
  EXPECT_FALSE(create("missing\\x.txt", 0, "x"));
  EXPECT_EQ(kvtest::ReadFile(host_ + "root/data/old.txt"), "replaced");
  EXPECT_EQ(kvtest::ReadFile(host_ + "root/data/ro.txt"), "ro");

  int exists = -1;
  EXPECT_EQ(W_TreeMakeFolder(tree_, "data\\maps", &exists), W_OK);
  EXPECT_EQ(exists, 0);
  EXPECT_EQ(W_TreeMakeFolder(tree_, "DATA\\MAPS", &exists), W_ERR_GENERAL);
  EXPECT_EQ(exists, 1);
  EXPECT_EQ(W_TreeMakeFolder(tree_, "data\\old.txt", &exists), W_ERR_GENERAL);
  EXPECT_EQ(exists, 0);
  EXPECT_EQ(W_TreeKind(tree_, "data\\maps"), W_TREE_FOLDER);

  const W_Handle read = W_TreeOpenFile(tree_, "data\\old.txt", W_ACCESS_READ);
  ASSERT_NE(read, 0u);
  char got[16] = "";
  uint32_t count = 0;
  EXPECT_EQ(W_FileRead(read, got, sizeof got, &count), W_OK);
  EXPECT_EQ(std::string(got, count), "replaced");
  W_FileClose(read);
  EXPECT_EQ(W_TreeOpenFile(tree_, "data\\ro.txt", W_ACCESS_READ | W_ACCESS_WRITE), 0u);
  // A writer made below a tree shares only reading, as W_FileCreate's does.
  const W_Handle writer = W_TreeCreateFile(tree_, "data\\shared.txt", 0);
  ASSERT_NE(writer, 0u);
  EXPECT_EQ(W_FileOpen((Path("root") + "\\data\\shared.txt").c_str(), W_ACCESS_WRITE, 0), 0u);
  W_FileClose(writer);

  if (!LinkOutside("data/linked") || !LinkOutside("linked")) GTEST_SKIP() << "this system makes no links here";
  // Links to files: Wine opens the file itself through a host link and shows it as that file.
  // One link leads to a file that is gone: making through it would make a file outside.
  kvtest::WriteFile(host_ + "outside/gone.txt", "x");
  const bool fileLinks = kvtest::MakeHostLink(host_ + "outside/precious.txt", host_ + "root/data/file.lnk") &&
                         kvtest::MakeHostLink(host_ + "outside/gone.txt", host_ + "root/data/dangling.txt");
  fs::remove(host_ + "outside/gone.txt");
  EXPECT_FALSE(create("linked\\precious.txt", 0, "overwritten"));
  EXPECT_FALSE(create("data\\linked\\new.txt", 0, "x"));
  EXPECT_EQ(W_TreeMakeFolder(tree_, "linked", &exists), W_ERR_GENERAL);
  EXPECT_EQ(exists, 0);
  EXPECT_EQ(W_TreeMakeFolder(tree_, "linked\\sub", &exists), W_ERR_GENERAL);
  EXPECT_EQ(W_TreeOpenFile(tree_, "linked\\precious.txt", W_ACCESS_READ), 0u);
  if (fileLinks) {
    EXPECT_FALSE(create("data\\file.lnk", 0, "overwritten"));
    EXPECT_FALSE(create("data\\file.lnk", 1, "overwritten"));
    EXPECT_EQ(W_TreeOpenFile(tree_, "data\\file.lnk", W_ACCESS_READ | W_ACCESS_WRITE), 0u);
    EXPECT_EQ(W_TreeOpenFile(tree_, "data\\file.lnk", W_ACCESS_READ), 0u);
    EXPECT_EQ(W_TreeMakeFolder(tree_, "data\\file.lnk", &exists), W_ERR_GENERAL);
    EXPECT_EQ(exists, 0);
    for (int onlyNew : {0, 1}) EXPECT_FALSE(create("data\\dangling.txt", onlyNew, "x"));
    EXPECT_EQ(W_TreeMakeFolder(tree_, "data\\dangling.txt", &exists), W_ERR_GENERAL);
  }
  ExpectOutsideWhole();
  EXPECT_EQ(std::distance(fs::directory_iterator(host_ + "outside"), fs::directory_iterator()), 1);
}


// Making keeps the folders it walks to. A removal of folders through the tree lets them go, so
// that they are gone when it returns and what is made after goes into the folders made anew; a
// kept folder renamed away, with a link in its place, never leads a file outside.
TEST_F(TreeTest, FoldersMadeIntoAreLetGoByARemovalAndNeverLeadThroughALink) {
  Open();
  const auto make = [&](const char* name) {
    const W_Handle file = W_TreeCreateFile(tree_, name, 1);
    return file && W_FileWrite(file, name, 1) == W_OK && W_FileClose(file);
  };
  for (const int what : {W_TREE_REMOVE_FOLDER_TREE, W_TREE_REMOVE_EMPTY_FOLDER}) {
    SCOPED_TRACE(what);
    ASSERT_EQ(W_TreeMakeFolder(tree_, "data", nullptr), W_OK);
    if (what == W_TREE_REMOVE_FOLDER_TREE) {
      ASSERT_EQ(W_TreeMakeFolder(tree_, "data\\maps", nullptr), W_OK);
      EXPECT_TRUE(make("data\\maps\\a.map"));
    }
    EXPECT_EQ(W_TreeRemove(tree_, "DATA", what), W_OK);
    EXPECT_FALSE(InRoot("data"));
    EXPECT_FALSE(make("data\\maps\\b.map"));
  }
  ASSERT_EQ(W_TreeMakeFolder(tree_, "data", nullptr), W_OK);
  ASSERT_EQ(W_TreeMakeFolder(tree_, "data\\maps", nullptr), W_OK);
  EXPECT_TRUE(make("data\\maps\\c.map"));
  EXPECT_TRUE(InRoot("data/maps/c.map"));

  fs::rename(host_ + "root/data", host_ + "root/moved");
  if (LinkOutside("data")) {
    // The handle kept for the folder may still make files in it where it went, never elsewhere.
    for (const std::string name : {"maps/d.map", "new.txt"}) {
      std::string relative = "data/" + name;
      std::replace(relative.begin(), relative.end(), '/', '\\');
      if (make(relative.c_str())) {
        EXPECT_TRUE(InRoot("moved/" + name)) << name;
      }
    }
    ExpectOutsideWhole();
    EXPECT_EQ(std::distance(fs::directory_iterator(host_ + "outside"), fs::directory_iterator()), 1);
  }
  // Once the tree's own folder is gone, nothing is made below it. Under Wine the link stays, and
  // so does the folder.
  const W_Result removed = W_TreeRemove(tree_, "", W_TREE_REMOVE_FOLDER_TREE);
  EXPECT_EQ(removed, InRoot("data") ? W_ERR_GENERAL : W_OK);
  if (removed == W_OK) {
    EXPECT_FALSE(fs::exists(host_ + "root"));
    EXPECT_FALSE(make("x.txt"));
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(host_ + "outside"), fs::directory_iterator()), 1);
}

}  // namespace
