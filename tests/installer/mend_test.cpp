// Checking an installation against its record and the copies that mend it: the sums the copy
// records, the check of each file by handle, and a plan that copies only what is not whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bigfile/bf_crc.h"
#include "copy_fixture.h"
#include "installer/inst_record.h"
#include "installer/inst_verify.h"
#include "kv_test_support.h"
#include "platform/w_tree.h"

namespace {

uint32_t Crc(const std::string& bytes) { return BF_Crc32(0, bytes.data(), bytes.size()); }

class Mend : public CopyTest {
 protected:
  INST_Record Record() const {
    INST_Record record;
    EXPECT_EQ(INST_ReadRecord(installDir_.c_str(), &record), INST_RECORD_READ);
    return record;
  }
  // Both disks installed, as a finished copy leaves them before the registration.
  void InstallBoth() {
    WriteDisk(1, {{"Korvanta.exe", game_}, {"CFG\\Options.cfg", "volume=7"}, {"Empty.txt", ""}});
    WriteDisk(2, {{"Data\\Maps.cbf", maps_}, {"SAVES\\Readme.txt", "saves"}}, plain_);
    ASSERT_EQ(RunDisk(1), 1);
    ASSERT_EQ(Progress().state, INST_COPY_DONE);
    ASSERT_EQ(RunDisk(2), 1);
    ASSERT_EQ(Progress().state, INST_COPY_DONE);
  }
  void Write(const std::string& relative, const std::string& bytes) const {
    const W_Handle file = W_FileCreate(Target(relative).c_str());
    ASSERT_NE(file, 0u);
    ASSERT_EQ(W_FileWrite(file, bytes.data(), uint32_t(bytes.size())), W_OK);
    W_FileClose(file);
  }

  const std::string game_ = MixedBytes(150000, 3);  // more than two chunks
  const std::string maps_ = MixedBytes(70000, 4);
  // A disk without checksums: the sums are taken all the same.
  BFW_Options plain_ = [] {
    BFW_Options options;
    options.checksums = false;
    return options;
  }();
};

// Every file that arrived whole has its disk, size and CRC in the record, whether or not its disk
// carries checksums; the record is of version 2 and not yet ended.
TEST_F(Mend, TheCopyRecordsEachWholeFilesDiskSizeAndChecksum) {
  InstallBoth();
  const INST_Record record = Record();
  EXPECT_EQ(record.version, 2);
  EXPECT_FALSE(record.ended);
  const struct {
    const char* name;
    int disk;
    std::string bytes;
  } files[] = {{"korvanta.exe", 1, game_},          {"cfg\\options.cfg", 1, "volume=7"},
               {"empty.txt", 1, ""},                {"Uninstall.exe", 1, program_},
               {"setup.cbf", 1, dataArchive_},      {"data\\maps.cbf", 2, maps_},
               {"saves\\readme.txt", 2, "saves"}};
  EXPECT_EQ(record.sums.size(), std::size(files));
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    const INST_FileSum* sum = INST_FindSum(record, f.name);
    ASSERT_NE(sum, nullptr);
    EXPECT_EQ(sum->name, f.name);
    EXPECT_EQ(sum->disk, f.disk);
    EXPECT_EQ(sum->size, f.bytes.size());
    EXPECT_EQ(sum->crc, Crc(f.bytes));
  }
  EXPECT_EQ(INST_IsUnfinished(installDir_.c_str()), 1);
}

// The check names each file that is not whole, by what happened to it; the player's folders are
// left out, and a link in place of a file or folder counts as missing, whatever lies behind it.
TEST_F(Mend, VerifyNamesWhatIsMissingOrChangedButNotThePlayersFiles) {
  InstallBoth();
  std::vector<INST_Damage> damage;
  EXPECT_EQ(INST_VerifyInstallation(installDir_.c_str(), &damage), INST_VERIFY_WHOLE);
  EXPECT_TRUE(damage.empty());

  ASSERT_EQ(W_FileDelete(Target("korvanta.exe").c_str()), W_OK);
  Write("empty.txt", "x");                                  // another size
  Write("data\\maps.cbf", std::string(maps_.size(), 'm'));  // the same size, other bytes
  Write("cfg\\options.cfg", "volume=11");                   // the player's
  ASSERT_EQ(W_FileDelete(Target("saves\\readme.txt").c_str()), W_OK);
  ASSERT_EQ(W_FileDelete(Target("setup.cbf").c_str()), W_OK);
  ASSERT_EQ(W_DirCreate(Target("setup.cbf").c_str(), nullptr), W_OK);  // a folder in its place
  EXPECT_EQ(INST_VerifyInstallation(installDir_.c_str(), &damage), INST_VERIFY_DAMAGED);
  std::vector<std::string> named;
  for (const INST_Damage& d : damage) named.push_back(d.name + (d.state == INST_FILE_MISSING ? " missing" : " changed"));
  EXPECT_EQ(named, (std::vector<std::string>{"data\\maps.cbf changed", "empty.txt changed", "korvanta.exe missing",
                                             "setup.cbf missing"}));
  EXPECT_EQ(damage[0].disk, 2);

  // A link where the folder was, to a folder holding the right bytes: not read through.
  const std::string host = scratch_ + "/";
  MakeDir("outside");
  WriteDiskFile("outside\\maps.cbf", maps_);
  kvtest::RemoveTree(host + "games/Korvanta/data");
  if (!kvtest::MakeHostLink(host + "outside", host + "games/Korvanta/data")) GTEST_SKIP() << "no links here";
  EXPECT_EQ(INST_VerifyInstallation(installDir_.c_str(), &damage), INST_VERIFY_DAMAGED);
  ASSERT_FALSE(damage.empty());
  EXPECT_EQ(damage[0].name, "data\\maps.cbf");
  EXPECT_EQ(damage[0].state, INST_FILE_MISSING);
  EXPECT_TRUE(kvtest::RemoveLink(host + "games/Korvanta/data"));
}

// Without a record there is nothing to check against; a folder removal may not work in is not
// looked at.
TEST_F(Mend, VerifyNeedsARecordAndAFolderItMayWorkIn) {
  std::vector<INST_Damage> damage;
  EXPECT_EQ(INST_VerifyInstallation(installDir_.c_str(), &damage), INST_VERIFY_NO_FOLDER);
  ASSERT_EQ(W_DirCreate(Path("games").c_str(), nullptr), W_OK);
  ASSERT_EQ(W_DirCreate(installDir_.c_str(), nullptr), W_OK);
  EXPECT_EQ(INST_VerifyInstallation(installDir_.c_str(), &damage), INST_VERIFY_NO_RECORD);
  EXPECT_EQ(INST_VerifyInstallation("C:\\", &damage), INST_VERIFY_NO_FOLDER);
  EXPECT_EQ(INST_IsUnfinished(installDir_.c_str()), 0);
}

// The plan copies what has no sum, what is missing or changed, and what the disk now holds other
// bytes for; a repair leaves the player's files alone. What it keeps is not even opened for
// writing: those files are read-only here, and the copy would fail on one.
TEST_F(Mend, APlanCopiesOnlyWhatIsNotWhole) {
  InstallBoth();
  ASSERT_EQ(W_FileDelete(Target("korvanta.exe").c_str()), W_OK);
  Write("data\\maps.cbf", "damaged");
  Write("cfg\\options.cfg", "volume=11");
  for (const char* kept : {"empty.txt", "Uninstall.exe", "setup.cbf", "saves\\readme.txt"})
    ASSERT_EQ(W_SetFileAttributes(Target(kept).c_str(), W_ATTR_READONLY), W_OK) << kept;
  INST_Record record = Record();
  for (const bool repair : {true, false}) {
    SCOPED_TRACE(repair ? "repair" : "resume");
    const INST_CopyPlan plan{&record, repair};
    BF_UnloadArchive(Path("disk02.cbf").c_str());
    disks_.plan = &plan;
    disks_.mountedCount = 1;
    ASSERT_EQ(RunDisk(1), 1);
    EXPECT_EQ(Progress().state, INST_COPY_DONE);
    EXPECT_EQ(Progress().totalDone, Progress().totalSize);
    ASSERT_EQ(RunDisk(2), 1);
    EXPECT_EQ(Progress().state, INST_COPY_DONE);
    disks_.plan = nullptr;
    EXPECT_EQ(Installed("korvanta.exe"), game_);
    EXPECT_EQ(Installed("data\\maps.cbf"), maps_);
    EXPECT_EQ(Installed("cfg\\options.cfg"), repair ? "volume=11" : "volume=7");
    record = Record();  // added to, never started anew
    EXPECT_EQ(record.sums.size(), 7u);
    EXPECT_EQ(INST_FindSum(record, "korvanta.exe")->crc, Crc(game_));
  }

  const W_OwnedTree root(W_TreeOpen(installDir_.c_str()));
  INST_FileItem item{const_cast<char*>("x"), const_cast<char*>("data\\maps.cbf"), uint32_t(maps_.size()), 1};
  const INST_CopyPlan plan{&record, false};
  const uint32_t same = Crc(maps_), other = same ^ 1;
  EXPECT_FALSE(INST_PlanCopies(plan, root.get(), item, nullptr));
  EXPECT_FALSE(INST_PlanCopies(plan, root.get(), item, &same));
  EXPECT_TRUE(INST_PlanCopies(plan, root.get(), item, &other));  // the disk holds another file now
  item.size += 1;
  EXPECT_TRUE(INST_PlanCopies(plan, root.get(), item, nullptr));
  item.destName = const_cast<char*>("new.txt");
  EXPECT_TRUE(INST_PlanCopies(plan, root.get(), item, nullptr));
  for (const char* kept : {"empty.txt", "Uninstall.exe", "setup.cbf", "saves\\readme.txt"})
    W_SetFileAttributes(Target(kept).c_str(), 0);
}

TEST(MendNames, PlayerFilesAreThoseInTheTopLevelCfgAndSavesFolders) {
  for (const char* name : {"CFG\\options.cfg", "cfg\\a\\b.txt", "Saves\\slot1.sav", "SAVES\\x"})
    EXPECT_EQ(INST_IsPlayerFile(name), 1) << name;
  for (const char* name : {"cfg", "saves", "cfg.txt", "data\\cfg\\a", "cfgx\\a", "savesx\\a", ""})
    EXPECT_EQ(INST_IsPlayerFile(name), 0) << name;
}

}  // namespace
