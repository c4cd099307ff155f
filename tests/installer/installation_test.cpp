// Registration and removal: the Uninstall entry, links, product key and version record that an
// installation leaves, and a removal that deletes what the installation made and nothing else.
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "copy_fixture.h"
#include "installer/inst_installation.h"
#include "installer/inst_record.h"
#include "installer/inst_temp.h"
#include "kv_test_support.h"
#ifndef _WIN32
#include "syscall_count.h"
#endif
#include "platform/w_file.h"
#include "platform/w_registry.h"
#include "platform/w_shell.h"
#include "platform/w_string.h"
#include "platform/w_system.h"
#include "textdb/ml_text.h"

namespace {

TEST(InstallText, IsSetUnlessEmptyOrNone) {
  for (const char* text : {"", "none", "NONE", "NoNe"}) EXPECT_EQ(INST_TextIsSet(text), 0) << text;
  EXPECT_EQ(INST_TextIsSet(nullptr), 0);
  for (const char* text : {"NONE2", "N", "NON", " none", "x.exe"}) EXPECT_EQ(INST_TextIsSet(text), 1) << text;
}

class Installation : public CopyTest {
 protected:
  void SetUp() override {
    CopyTest::SetUp();
    ASSERT_EQ(W_ComInit(), W_OK);  // the shell's link object needs it, as the program starts it
    // Wine's registry and folders are shared by every run: names of this run only.
    unique_ = scratch_.substr(scratch_.find_last_of("/\\") + 1);
    name_ = "Korvanta " + unique_;
    folder_ = "Halvorin " + unique_;
    editionKey_ = "SOFTWARE\\Halvorin Tests\\" + unique_;
    mainProgram_ = installDir_ + "\\Korvanta.exe";
    const std::pair<unsigned, std::string> texts[] = {
        {400, "Korvanta.exe"}, {401, name_},        {402, "Korvanta Display"}, {405, folder_},
        {408, "Uninstall Korvanta"}, {409, "manual.pdf"}, {410, "Manual"},  {411, "Media\\Manual.ico"},
        {413, "Install Dir"},  {414, ""},           {420, "Korvanta 1.0"},  {421, "0"},
        {422, "4.2.27"},       {423, "3"},          {424, "7"},             {425, "0"},
        {426, "Patch 1"}};
    for (const auto& [slot, text] : texts) ML_SetString(slot, text.c_str());
    MakeDir("Media");
    WriteDiskFile("Media\\Manual.ico", "icon");
    installation_ = INST_Installation{installDir_.c_str(), mainProgram_.c_str(), editionKey_.c_str(), 1, 1, 2, 0};
  }
  void TearDown() override {
    W_RegDeleteTree(editionKey_.c_str());
    W_RegDeleteTree(EntryKey().c_str());
    char path[W_MAX_PATH];
    if (INST_ProgramsPath(folder_.c_str(), path, sizeof path)) INST_DeleteTree(path, 1, nullptr, 0);
    if (INST_DesktopPath((name_ + ".lnk").c_str(), path, sizeof path)) W_FileDelete(path);
    W_ComExit();
    CopyTest::TearDown();
  }

  // Copies disk 1 (with the uninstaller and the data archive) and registers the installation.
  void Install(const std::vector<ArchiveFile>& files) {
    BF_UnloadArchive(Path("disk01.cbf").c_str());  // an earlier installation's disk
    WriteDisk(1, files);
    INST_CopyProgress p;
    ASSERT_EQ(RunDisk(1, &p), 1);
    ASSERT_EQ(p.state, INST_COPY_DONE);
    EXPECT_EQ(INST_Register(&installation_), 1);
  }
  // The installation goes to `dir` instead of the fixture's folder.
  void InstallInto(const std::string& dir) {
    installDir_ = dir;
    mainProgram_ = installDir_ + "\\Korvanta.exe";
    disks_.installDir = installDir_.c_str();
    installation_.installDir = installDir_.c_str();
    installation_.mainProgram = mainProgram_.c_str();
  }
  // A file the game itself writes later.
  void Put(const std::string& relative, const std::string& bytes) {
    const size_t cut = relative.find_last_of('\\');
    if (cut != std::string::npos) W_DirCreate(Target(relative.substr(0, cut)).c_str(), nullptr);
    const W_Handle file = W_FileCreate(Target(relative).c_str());
    ASSERT_NE(file, 0u) << relative;
    W_FileWrite(file, bytes.data(), uint32_t(bytes.size()));
    W_FileClose(file);
  }

  std::string EntryKey() const { return std::string(INST_UNINSTALL_KEY) + name_; }
  static bool KeyExists(const std::string& key) {
    const W_Handle handle = W_RegOpenKey(key.c_str());
    if (handle) W_RegCloseKey(handle);
    return handle != 0;
  }
  static std::string RegString(const std::string& key, const char* value) {
    const W_Handle handle = W_RegOpenKey(key.c_str());
    char buffer[W_MAX_PATH] = "<missing>";
    if (handle && W_RegGetValue(handle, value, buffer, sizeof buffer) != W_OK) W_StrCopy(buffer, "<missing>");
    if (handle) W_RegCloseKey(handle);
    return buffer;
  }
  static uint32_t RegDword(const std::string& key, const char* value) {
    const W_Handle handle = W_RegOpenKey(key.c_str());
    uint32_t out = 0xDEADBEEF;
    if (handle) W_RegGetValue(handle, value, &out, sizeof out);
    if (handle) W_RegCloseKey(handle);
    return out;
  }
  // The restart deletions of this run, in order, upper-cased.
  std::vector<std::string> PendingRestart() const {
    const W_Handle key = W_RegOpenKey("SYSTEM\\CurrentControlSet\\Control\\Session Manager");
    uint32_t size = 0;
    std::string data;
    if (key && W_RegGetValueSize(key, "PendingFileRenameOperations", &size) == W_OK) {
      data.resize(size);
      W_RegGetValue(key, "PendingFileRenameOperations", data.data(), size);
    }
    if (key) W_RegCloseKey(key);
    std::string mine = unique_ + "\\";
    W_StrUpper(mine.data());
    std::vector<std::string> out;
    for (size_t start = 0; start < data.size();) {
      const size_t end = std::min(data.find('\0', start), data.size());
      std::string entry = data.substr(start, end - start);
      W_StrUpper(entry.data());
      if (entry.find(mine) != std::string::npos) out.push_back(entry.substr(entry.find(mine) + mine.size()));
      start = end + 1;
    }
    return out;
  }
  std::string ProgramsEntry(const std::string& name) const {
    char path[W_MAX_PATH] = "";
    INST_ProgramsPath((folder_ + "\\" + name).c_str(), path, sizeof path);
    return path;
  }
  std::string DesktopLink() const {
    char path[W_MAX_PATH] = "";
    INST_DesktopPath((name_ + ".lnk").c_str(), path, sizeof path);
    return path;
  }
  // Under Wine, the registry as its own tool reads it: reg.exe's exit code for the key (and value).
  static int RegQuery(const std::string& key, const char* value = nullptr) {
    std::vector<std::string> args = {"query", "\"HKLM\\" + key + "\""};
    if (value) args.insert(args.end(), {"/v", std::string("\"") + value + "\""});
    return kvtest::RunProcess("C:\\windows\\system32\\reg.exe", args);
  }
  static bool UnderWine() { return W_GetFileAttributes("C:\\windows\\system32\\reg.exe") != W_INVALID_ATTRIBUTES; }
  // Whether drive C: is the test's own machine folder, where a wrong removal cannot reach a real
  // drive or the folders every run shares.
  bool NativeMachine() const {
    kvtest::WriteFile(scratch_ + "/machine/drive_c/marker.txt", "m");
    return W_GetFileAttributes("C:\\marker.txt") != W_INVALID_ATTRIBUTES;
  }
  // The native machine's registry file.
  std::string RegistryFile() const { return kvtest::ReadFile(scratch_ + "/machine/system.reg"); }

  std::string unique_, name_, folder_, editionKey_, mainProgram_;
  INST_Installation installation_{};
};

TEST_F(Installation, RegisterLeavesEntryLinksProductKeyAndVersionRecord) {
  Install({{"Korvanta.exe", "game"}, {"Data\\Maps.cbf", "maps"}});
  EXPECT_EQ(RegString(EntryKey(), "DisplayName"), "Korvanta Display");
  EXPECT_EQ(RegString(EntryKey(), "UninstallString"), "\"" + installDir_ + "\\Uninstall.exe\"");
  EXPECT_EQ(RegString(editionKey_, "Install Dir"), installDir_);
  const std::string version = editionKey_ + "\\Version Info";
  EXPECT_EQ(RegString(version, "Main version name"), "Korvanta 1.0");
  EXPECT_EQ(RegDword(version, "Main version"), 0u);
  EXPECT_EQ(RegDword(version, "Main version time"), 0x1B266u);
  EXPECT_EQ(RegDword(version, "Patch version time"), 0x1B266u);
  EXPECT_EQ(RegString(version, "Patch version name"), "<missing>");  // patch version 0
  EXPECT_EQ(RegDword(version, "Marketing line"), 3u);
  EXPECT_EQ(RegDword(version, "Distribution"), 7u);  // no distribution code: text 424
  EXPECT_EQ(RegDword(version, "Language"), 2u);

  EXPECT_TRUE(Exists(DesktopLink()));
  EXPECT_TRUE(Exists(ProgramsEntry(name_ + ".lnk")));
  EXPECT_TRUE(Exists(ProgramsEntry("Uninstall Korvanta.lnk")));
  EXPECT_TRUE(Exists(ProgramsEntry("Manual.lnk")));
  EXPECT_EQ(Installed("Manual.ico"), "icon");
  INST_Record record;
  ASSERT_EQ(INST_ReadRecord(installDir_.c_str(), &record), INST_RECORD_READ);
  EXPECT_NE(std::find(record.files.begin(), record.files.end(), "Manual.ico"), record.files.end());

  if (UnderWine()) {
    EXPECT_EQ(RegQuery(EntryKey(), "UninstallString"), 0);
    EXPECT_EQ(RegQuery(editionKey_ + "\\Version Info", "Language"), 0);
  } else {
    const std::string file = RegistryFile();
    EXPECT_NE(file.find("[HKEY_LOCAL_MACHINE\\" + EntryKey() + "]"), std::string::npos);
    EXPECT_NE(file.find("\"DisplayName\"=\"Korvanta Display\""), std::string::npos);
    EXPECT_NE(file.find("\"Language\"=dword:00000002"), std::string::npos);
  }
}

#ifndef _WIN32
// The machine's registry file is stored once for the whole registration, however many keys and
// values it writes: one temporary file, one fsync, one rename.
TEST_F(Installation, RegistrationStoresTheRegistryFileOnce) {
  BF_UnloadArchive(Path("disk01.cbf").c_str());
  WriteDisk(1, {{"Korvanta.exe", "game"}, {"Data\\Maps.cbf", "maps"}});
  INST_CopyProgress p;
  ASSERT_EQ(RunDisk(1, &p), 1);
  const kvtest::SyscallCount count = kvtest::CountSyscalls([] {}, [&] { INST_Register(&installation_); });
  if (!count.traceable) GTEST_SKIP() << "this system lets no process trace another";
  ASSERT_TRUE(count.ok);
  EXPECT_EQ(count.byName.count("rename") ? count.byName.at("rename") : 0, 1) << count.Describe();
  EXPECT_EQ(count.byName.count("fsync") ? count.byName.at("fsync") : 0, 1) << count.Describe();
}
#endif

TEST_F(Installation, ExtraLinksFollowTheirTexts) {
  ML_SetString(411, "NoNe");
  ML_SetString(414, "");
  ML_SetString(441, "Media\\Manual.ico");
  ML_SetString(442, "Handbook");
  ML_SetString(440, "The handbook");
  Install({{"Korvanta.exe", "game"}});
  EXPECT_FALSE(Exists(ProgramsEntry("Manual.lnk")));
  EXPECT_TRUE(Exists(ProgramsEntry("Handbook.lnk")));
  EXPECT_TRUE(Exists(ProgramsEntry("Uninstall Korvanta.lnk")));

  ML_SetString(414, "Editor");
  ML_SetString(415, "Tools\\Editor.exe");
  ML_SetString(430, "Lang Five");
  ML_SetString(431, "C:\\readme.txt");
  installation_.languageNumber = 5;
  installation_.desktopLink = 0;
  W_FileDelete(DesktopLink().c_str());
  EXPECT_EQ(INST_Register(&installation_), 1);
  EXPECT_TRUE(Exists(ProgramsEntry("Editor.lnk")));
  EXPECT_TRUE(Exists(ProgramsEntry("Lang Five.lnk")));
  EXPECT_FALSE(Exists(DesktopLink()));

  // Link names from the medium stay in their folder.
  ML_SetString(442, "..\\Escaped");
  EXPECT_EQ(INST_Register(&installation_), 1);
  EXPECT_FALSE(Exists(ProgramsEntry("..\\Escaped.lnk")));
}

TEST_F(Installation, UninstallWithoutKeepingRemovesAllItMade) {
  Install({{"Korvanta.exe", "game"}, {"Data\\Maps.cbf", "maps"}, {"Cfg\\Default.cfg", "cfg"}});
  Put("cfg\\user.cfg", "written by the game");
  Put("Saves\\slot1.sav", "saved");
  ASSERT_EQ(W_SetFileAttributes(Target("data\\maps.cbf").c_str(), W_ATTR_READONLY), W_OK);
  INST_Uninstall(&installation_, 0, 0);
  EXPECT_FALSE(Exists(installDir_));
  EXPECT_FALSE(Exists(Path("games")));  // made on the way above the installation, and left empty
  EXPECT_FALSE(KeyExists(EntryKey()));
  EXPECT_FALSE(KeyExists(editionKey_));
  EXPECT_FALSE(Exists(DesktopLink()));
  EXPECT_FALSE(Exists(ProgramsEntry("")));
  EXPECT_TRUE(PendingRestart().empty());  // everything went at once
  if (UnderWine()) {
    EXPECT_NE(RegQuery(EntryKey()), 0);
    EXPECT_NE(RegQuery(editionKey_), 0);
  } else {
    EXPECT_EQ(RegistryFile().find(unique_), std::string::npos);
  }
}

TEST_F(Installation, BothKeepChoicesLeaveCfgAndSavesInAnyLetterCase) {
  Install({{"Korvanta.exe", "game"}, {"CFG\\Default.cfg", "cfg"}, {"Data\\Maps.cbf", "maps"}});
  Put("saves\\slot1.sav", "saved");
  Put("cfg\\user.cfg", "mine");
  INST_Uninstall(&installation_, 1, 1);
  EXPECT_EQ(Installed("cfg\\default.cfg"), "cfg");
  EXPECT_EQ(Installed("cfg\\user.cfg"), "mine");
  EXPECT_EQ(Installed("saves\\slot1.sav"), "saved");
  EXPECT_EQ(Listing(installDir_), (std::vector<std::string>{"cfg", "saves"}));
  EXPECT_TRUE(KeyExists(editionKey_));
  EXPECT_FALSE(KeyExists(EntryKey()));
  EXPECT_FALSE(Exists(DesktopLink()));
  EXPECT_FALSE(Exists(ProgramsEntry(name_ + ".lnk")));
  // What stays is handed to the restart deletion: the uninstaller, the data archive, the folder.
  EXPECT_EQ(PendingRestart(), (std::vector<std::string>{"GAMES\\KORVANTA\\UNINSTALL.EXE", "GAMES\\KORVANTA\\SETUP.CBF",
                                                         "GAMES\\KORVANTA\\"}));

  // Saved games alone, in another letter case, in a folder the installation makes anew.
  ASSERT_EQ(INST_DeleteTree(installDir_.c_str(), 1, nullptr, 0), 1);
  Install({{"Korvanta.exe", "game"}});
  Put("Saves\\slot2.sav", "saved");
  INST_Uninstall(&installation_, 1, 0);
  EXPECT_EQ(Listing(installDir_), (std::vector<std::string>{"Saves"}));
  EXPECT_FALSE(KeyExists(editionKey_));
}

TEST_F(Installation, RemovalFromAFolderWithOtherFilesLeavesThem) {
  ASSERT_EQ(W_DirCreate(Path("games").c_str(), nullptr), W_OK);
  ASSERT_EQ(W_DirCreate(installDir_.c_str(), nullptr), W_OK);
  Put("mine.txt", "mine");
  Put("data\\notes.txt", "notes");
  Put("empty\\keep.txt", "k");
  Install({{"Korvanta.exe", "game"}, {"Data\\Maps.cbf", "maps"}, {"Sound\\Music\\Track1.ogg", "ogg"}, {"mine.txt", "x"}});
  Put("sound\\music\\later.ogg", "made later in a folder of the installation");
  INST_Uninstall(&installation_, 0, 0);
  // mine.txt was replaced by the installation: it is the installation's now.
  EXPECT_EQ(Listing(installDir_), (std::vector<std::string>{"data", "empty"}));
  EXPECT_EQ(Listing(Target("data")), std::vector<std::string>{"notes.txt"});
  EXPECT_EQ(Installed("empty\\keep.txt"), "k");
  EXPECT_FALSE(KeyExists(EntryKey()));
  // The folder was not the installation's: it is not scheduled for deletion.
  for (const std::string& entry : PendingRestart()) EXPECT_NE(entry.back(), '\\') << entry;

  // Emptied of its own files, a folder that was there before goes.
  W_FileDelete(Target("data\\notes.txt").c_str());
  W_FileDelete(Target("empty\\keep.txt").c_str());
  W_DirRemove(Target("empty").c_str());
  Install({{"Data\\Maps.cbf", "maps"}});
  INST_Uninstall(&installation_, 0, 0);
  EXPECT_FALSE(Exists(installDir_));
}

TEST_F(Installation, CancelMidFileRemovesOnlyThisRunsFiles) {
  ASSERT_EQ(W_DirCreate(Path("games").c_str(), nullptr), W_OK);
  ASSERT_EQ(W_DirCreate(installDir_.c_str(), nullptr), W_OK);
  Put("mine.txt", "mine");
  Put("saves\\slot1.sav", "saved");
  WriteDisk(1, {{"Aaa.txt", "first"}, {"Data\\Big.bin", MixedBytes(10 * INST_COPY_CHUNK, 7)}, {"Zzz.txt", "last"}});
  INST_CopyProgress p;
  ASSERT_EQ(RunDiskWith(CancelDuringChunk(2), 1, &p), 1);
  ASSERT_EQ(p.state, INST_COPY_RUNNING);
  ASSERT_EQ(Installed("aaa.txt"), "first");
  INST_Uninstall(&installation_, 0, 0);
  EXPECT_EQ(Listing(installDir_), (std::vector<std::string>{"mine.txt", "saves"}));
  EXPECT_EQ(Installed("saves\\slot1.sav"), "saved");
}

TEST_F(Installation, WithoutARecordOnlyAFolderHoldingTheUninstallerIsRemoved) {
  for (const bool withUninstaller : {false, true}) {
    SCOPED_TRACE(withUninstaller);
    ASSERT_EQ(W_DirCreate(Path("games").c_str(), nullptr) == W_OK || Exists(Path("games")), true);
    ASSERT_EQ(W_DirCreate(installDir_.c_str(), nullptr), W_OK);
    Put("Korvanta.exe", "game");
    Put("Cfg\\user.cfg", "cfg");
    if (withUninstaller) Put("Uninstall.exe", "older uninstaller");
    INST_Uninstall(&installation_, 1, 1);
    if (withUninstaller) {
      EXPECT_EQ(Listing(installDir_), std::vector<std::string>{"Cfg"});
    } else {
      EXPECT_EQ(Listing(installDir_), (std::vector<std::string>{"Cfg", "Korvanta.exe"}));
    }
    INST_DeleteTree(installDir_.c_str(), 1, nullptr, 0);
  }
  // A record that is not one: nothing on disk is touched.
  ASSERT_EQ(W_DirCreate(installDir_.c_str(), nullptr), W_OK);
  Put("Uninstall.exe", "uninstaller");
  Put("install.lst", "not a record\r\nF Uninstall.exe\r\n");
  INST_Uninstall(&installation_, 0, 0);
  EXPECT_EQ(Listing(installDir_), (std::vector<std::string>{"Uninstall.exe", "install.lst"}));
}

TEST_F(Installation, AStartMenuFolderNamedByNothingIsNotRemoved) {
  if (!NativeMachine()) GTEST_SKIP() << "the Programs folder is shared here";
  char programs[W_MAX_PATH];
  ASSERT_EQ(INST_ProgramsPath("Other Product", programs, sizeof programs), 1);
  ASSERT_EQ(W_DirCreate(programs, nullptr) == W_OK || Exists(programs), true);
  for (const char* folder : {"", "..", "NONE\\..\\.."}) {
    ML_SetString(405, folder);
    INST_Uninstall(&installation_, 0, 0);
    EXPECT_TRUE(Exists(programs)) << folder;
  }
  INST_DeleteTree(programs, 1, nullptr, 0);
}

TEST_F(Installation, DeleteTreeClearsReadOnlyKeepsDotFoldersAndTheKeepList) {
  const std::string tree = Path("tree");
  for (const char* dir : {"tree", "tree\\.data", "tree\\Cfg", "tree\\saves", "tree\\sub", "tree\\sub\\deep"})
    MakeDir(dir);
  for (const char* file : {"tree\\a.txt", "tree\\.cfg", "tree\\.data\\x", "tree\\Cfg\\c.txt", "tree\\saves\\s.txt",
                           "tree\\sub\\deep\\f.txt"})
    WriteDiskFile(file, "x");
  ASSERT_EQ(W_SetFileAttributes(Path("tree\\a.txt").c_str(), W_ATTR_READONLY), W_OK);
  ASSERT_EQ(W_SetFileAttributes(Path("tree\\sub\\deep\\f.txt").c_str(), W_ATTR_READONLY), W_OK);

  const char* keep[] = {"CFG", "SAVES"};
  EXPECT_EQ(INST_DeleteTree((tree + "\\").c_str(), 0, keep, 2), 0);
  EXPECT_TRUE(Exists(Path("tree\\a.txt")));  // read-only and not cleared
  EXPECT_FALSE(Exists(Path("tree\\.cfg")));
  EXPECT_EQ(INST_DeleteTree(tree.c_str(), 1, keep, 2), 0);
  EXPECT_EQ(Listing(tree), (std::vector<std::string>{".data", "Cfg", "saves"}));
  EXPECT_EQ(INST_DeleteTree(tree.c_str(), 1, nullptr, 0), 0);  // .data is passed over
  EXPECT_EQ(Listing(tree), std::vector<std::string>{".data"});
  ASSERT_EQ(W_FileDelete(Path("tree\\.data\\x").c_str()), W_OK);
  ASSERT_EQ(W_DirRemove(Path("tree\\.data").c_str()), W_OK);
  EXPECT_EQ(INST_DeleteTree(tree.c_str(), 1, nullptr, 0), 1);
  EXPECT_FALSE(Exists(tree));
}

// Links in a tree lead out of it: they are removed as links, and nothing they lead to is
// touched, not even a read-only attribute. A link handed in is the whole tree.
TEST_F(Installation, DeleteTreeRemovesLinksButNothingBehindThem) {
  for (const char* dir : {"outside", "outside\\sub", "tree", "tree\\sub"}) MakeDir(dir);
  const char* outsideFiles[] = {"outside\\doc.txt", "outside\\sub\\deep.txt", "outside.txt"};
  for (const char* file : outsideFiles) WriteDiskFile(file, file);
  WriteDiskFile("tree\\a.txt", "a");
  for (const char* file : {"outside\\doc.txt", "outside.txt"})
    ASSERT_EQ(W_SetFileAttributes(Path(file).c_str(), W_ATTR_READONLY), W_OK);
  const std::string host = scratch_ + "/";
  if (!kvtest::MakeLink(host + "outside", host + "tree/docs")) GTEST_SKIP() << "this system makes no links here";
  for (const char* link : {"tree/Saves", "linked", "linked2"}) ASSERT_TRUE(kvtest::MakeLink(host + "outside", host + link));
  kvtest::MakeLink(host + "outside.txt", host + "tree/sub/note.txt");  // where file links can be made
  const bool removable = !kvtest::UnderWine();  // Wine cannot remove a host link to a directory
  const auto expectOutsideUntouched = [&] {
    for (const char* file : outsideFiles) EXPECT_EQ(ReadAll(Path(file)), file) << file;
    for (const char* file : {"outside\\doc.txt", "outside.txt"})
      EXPECT_TRUE(W_GetFileAttributes(Path(file).c_str()) & W_ATTR_READONLY) << file;
  };

  const char* keep[] = {"SAVES"};
  EXPECT_EQ(INST_DeleteTree(Path("tree").c_str(), 1, keep, 1), 0);
  expectOutsideUntouched();
  if (removable) {
    EXPECT_EQ(Listing(Path("tree")), std::vector<std::string>{"Saves"});  // a kept name stays, link or not
  }
  EXPECT_EQ(INST_DeleteTree(Path("tree").c_str(), 1, nullptr, 0), removable ? 1 : 0);
  expectOutsideUntouched();
  EXPECT_EQ(Exists(Path("tree")), !removable);

  EXPECT_EQ(INST_DeleteTree(Path("linked").c_str(), 1, nullptr, 0), removable ? 1 : 0);
  EXPECT_EQ(INST_DeleteTree(Path("linked2\\").c_str(), 1, nullptr, 0), removable ? 1 : 0);
  expectOutsideUntouched();
  EXPECT_EQ(Listing(Path("outside")), (std::vector<std::string>{"doc.txt", "sub"}));
  for (const char* link : {"linked", "linked2"}) EXPECT_EQ(Exists(Path(link)), !removable) << link;
}

TEST_F(Installation, DeleteTreeRefusesDrivesAndEmptyPaths) {
  if (!NativeMachine()) GTEST_SKIP() << "drive C: is a real drive here";
  ASSERT_EQ(W_SetCurrentDirectory("C:\\"), W_OK);
  for (const char* path : {"C:\\", "C:", "c:", "\\", "", "\\\\"}) EXPECT_EQ(INST_DeleteTree(path, 1, nullptr, 0), 0) << path;
  EXPECT_EQ(INST_DeleteTree(nullptr, 1, nullptr, 0), 0);
  EXPECT_TRUE(Exists("C:\\marker.txt"));
}

// What removal may work in, however the folder is spelt: never a drive, a share, a system or
// special folder, nor a folder that holds one.
TEST_F(Installation, RemovalRootsAreCheckedWhateverTheirSpelling) {
  char windows[W_MAX_PATH], system[W_MAX_PATH], programFiles[W_MAX_PATH], desktop[W_MAX_PATH], programs[W_MAX_PATH];
  ASSERT_GT(W_GetSystemDirectory(system, sizeof system), 0);
  ASSERT_GT(W_GetPath(windows, sizeof windows, system), 0);
  ASSERT_GT(W_GetSpecialFolder(W_FOLDER_PROGRAM_FILES, programFiles, sizeof programFiles), 0);
  ASSERT_GT(W_GetSpecialFolder(W_FOLDER_DESKTOP, desktop, sizeof desktop), 0);
  ASSERT_GT(W_GetSpecialFolder(W_FOLDER_PROGRAMS, programs, sizeof programs), 0);
  const std::string profile = std::string(desktop).substr(0, std::string(desktop).find_last_of('\\'));
  const std::string startMenu = std::string(programs).substr(0, std::string(programs).find_last_of('\\'));
  const std::string refused[] = {"C:\\", "C:\\.", "C:\\\\", "C:\\x\\..", "c:\\X\\..\\", "C:", "C:.", "", "Games\\Korvanta",
                                 "\\Games", "\\\\?\\C:\\", "\\\\?\\C:\\Games\\Korvanta", "\\\\.\\C:\\Games",
                                 "\\\\server\\share", "\\\\server\\share\\Games",
                                 "C:\\Games\\CON", windows, system, programFiles, std::string(programFiles) + "\\",
                                 desktop, programs, profile, startMenu, std::string(programs) + "\\..",
                                 profile.substr(0, profile.find('\\', 3))};
  for (const std::string& dir : refused) {
    char out[W_MAX_PATH] = "junk";
    EXPECT_EQ(INST_InstallationRoot(dir.c_str(), out, sizeof out), 0) << dir;
    EXPECT_STREQ(out, "") << dir;
  }
  const std::pair<std::string, std::string> accepted[] = {
      {installDir_, installDir_},
      {installDir_ + "\\", installDir_},
      {Path("games\\.\\x\\..\\Korvanta"), installDir_},
      {std::string(programFiles) + "\\Korvanta", std::string(programFiles) + "\\Korvanta"},
      {std::string(desktop) + "\\Korvanta", std::string(desktop) + "\\Korvanta"}};
  for (const auto& [dir, canonical] : accepted) {
    char out[W_MAX_PATH] = "";
    EXPECT_EQ(INST_InstallationRoot(dir.c_str(), out, sizeof out), 1) << dir;
    EXPECT_EQ(std::string(out), canonical) << dir;
  }
}

// Aimed at a drive or a system folder by the spelling of its folder or its main program's
// name, removal touches nothing there.
TEST_F(Installation, RemovalAimedAtADriveOrSystemFolderTouchesNothing) {
  if (!NativeMachine()) GTEST_SKIP() << "drive C: is a real drive here";
  const std::string drive = scratch_ + "/machine/drive_c/";
  for (const char* file : {"Windows/system32/kernel32.dll", "Program Files/Other/other.exe", "Games/mine.sav",
                           "Uninstall.exe", "Program Files/Uninstall.exe"}) {
    std::filesystem::create_directories(std::filesystem::path(drive + file).parent_path());
    kvtest::WriteFile(drive + file, "keep me");
  }
  ML_SetString(407, "Uninstall.exe");
  for (const char* dir : {"C:\\.", "C:\\\\", "C:\\x\\..", "C:\\Games\\..", "\\\\?\\C:\\", "C:\\Program Files",
                          "C:\\Windows", "C:\\Program Files\\.", "C:"}) {
    SCOPED_TRACE(dir);
    const std::string program = std::string(dir) + "\\..\\..\\..\\Korvanta.exe";
    INST_Installation aimed = installation_;
    aimed.installDir = dir;
    aimed.mainProgram = program.c_str();
    INST_Uninstall(&aimed, 0, 0);
    EXPECT_EQ(INST_DeleteTree(dir, 1, nullptr, 0), 0);
    for (const char* file : {"Windows/system32/kernel32.dll", "Program Files/Other/other.exe", "Games/mine.sav",
                             "Uninstall.exe", "Program Files/Uninstall.exe", "marker.txt"})
      EXPECT_TRUE(kvtest::FileExists(drive + file)) << file;
  }
}

// A folder of the installation swapped for a link to the player's own folder: uninstall takes
// the link, and nothing behind it, not even files of the names the installation wrote there.
TEST_F(Installation, ALinkInPlaceOfAnInstalledFolderLeadsNowhere) {
  ASSERT_EQ(W_DirCreate(Path("games").c_str(), nullptr), W_OK);
  ASSERT_EQ(W_DirCreate(installDir_.c_str(), nullptr), W_OK);  // there before: removal goes by the record
  Install({{"Korvanta.exe", "game"}, {"Data\\Maps.cbf", "maps"}, {"Data\\Sub\\Deep.txt", "deep"}, {"Sound\\a.ogg", "a"}});
  for (const char* dir : {"outside", "outside\\Sub", "outside2"}) MakeDir(dir);
  for (const char* file : {"outside\\Maps.cbf", "outside\\Sub\\Deep.txt", "outside\\own.txt", "outside2\\a.ogg"})
    WriteDiskFile(file, "the player's");
  const std::string host = scratch_ + "/";
  std::filesystem::rename(host + "games/Korvanta/data", host + "games/Korvanta/data.moved");
  std::filesystem::rename(host + "games/Korvanta/sound", host + "games/Korvanta/sound.moved");
  if (!kvtest::MakeLink(host + "outside", host + "games/Korvanta/data")) GTEST_SKIP() << "this system makes no links here";
  ASSERT_TRUE(kvtest::MakeLink(host + "outside2", host + "games/Korvanta/Sound"));
  INST_Uninstall(&installation_, 0, 0);
  for (const char* file : {"outside\\Maps.cbf", "outside\\Sub\\Deep.txt", "outside\\own.txt", "outside2\\a.ogg"})
    EXPECT_EQ(ReadAll(Path(file)), "the player's") << file;
  if (!UnderWine()) {
    EXPECT_FALSE(Exists(Target("data")));  // the installation made the folder: its link goes
    EXPECT_FALSE(Exists(Target("sound")));
  }
}

// While an installation's tree is removed, a helper swaps its folders for links to a folder of
// the player's, one after the other, as an attacker racing the removal would.
TEST_F(Installation, FoldersSwappedForLinksWhileATreeIsRemovedLeadNowhere) {
  MakeDir("outside");
  WriteDiskFile("outside\\precious.txt", "the player's");
  const std::string host = scratch_ + "/";
  if (!kvtest::MakeLink(host + "outside", host + "probe")) GTEST_SKIP() << "this system makes no links here";
  const int folders = 40, filesEach = UnderWine() ? 50 : 1000, runs = UnderWine() ? 2 : 4;
  for (int run = 0; run < runs; ++run) {
    SCOPED_TRACE(run);
    for (int d = 0; d < folders; ++d) {
      const std::string folder = host + "tree/d" + std::to_string(d) + "/";
      std::filesystem::create_directories(folder);
      for (int f = 0; f < filesEach; ++f) kvtest::WriteFile(folder + "f" + std::to_string(f), "x");
    }
    std::atomic<bool> done{false};
    std::thread swapper([&] {
      for (int d = folders - 1; d >= 0 && !done; --d) {
        const std::string name = "tree/d" + std::to_string(d);
        std::error_code error;
        std::filesystem::rename(host + name, host + "swapped" + std::to_string(run) + "-" + std::to_string(d), error);
        if (!error) kvtest::MakeLink(host + "outside", host + name);
      }
    });
    INST_DeleteTree(Path("tree").c_str(), 1, nullptr, 0);
    done = true;
    swapper.join();
    ASSERT_EQ(ReadAll(Path("outside\\precious.txt")), "the player's");
    ASSERT_EQ(Listing(Path("outside")), std::vector<std::string>{"precious.txt"});
    kvtest::RemoveTree(host + "tree");
  }
}

// The Start-menu folder the texts name may be the studio's, shared with its other games: their
// links stay, and so does the folder.
TEST_F(Installation, ASharedStartMenuFolderKeepsTheOtherProductsLinks) {
  char folder[W_MAX_PATH];
  ASSERT_EQ(INST_ProgramsPath(folder_.c_str(), folder, sizeof folder), 1);
  ASSERT_EQ(INST_MakeDirectories((std::string(folder) + "\\").c_str(), nullptr) > 0 || Exists(folder), true);
  const std::string other = std::string(folder) + "\\Other Game.lnk";
  const W_ShellLink link{"C:\\Games\\Other\\other.exe", nullptr, nullptr, nullptr, 0, nullptr};
  ASSERT_EQ(W_CreateShellLink(other.c_str(), &link), W_OK);
  Install({{"Korvanta.exe", "game"}});
  ASSERT_TRUE(Exists(ProgramsEntry(name_ + ".lnk")));
  INST_Uninstall(&installation_, 0, 0);
  EXPECT_TRUE(Exists(other));
  EXPECT_FALSE(Exists(ProgramsEntry(name_ + ".lnk")));
  EXPECT_FALSE(Exists(ProgramsEntry("Uninstall Korvanta.lnk")));
  EXPECT_FALSE(Exists(ProgramsEntry("Manual.lnk")));
  // Left empty, a folder this installation did not make stays.
  ASSERT_EQ(W_FileDelete(other.c_str()), W_OK);
  Install({{"Korvanta.exe", "game"}});
  INST_Uninstall(&installation_, 0, 0);
  EXPECT_TRUE(Exists(folder));
}

// The wide names of the Start-menu folder's entries, sorted; empty when the folder is missing.
std::vector<std::u16string> ListPrograms(const std::u16string& folder) {
  std::u16string path;
  std::vector<std::u16string> names;
  if (!INST_ProgramsPathW(folder.c_str(), &path)) return names;
  W_FindDataW found{};
  const W_Handle find = W_FindFirstW((path + u"\\*.*").c_str(), &found);
  for (int more = find != 0; more; more = W_FindNextW(find, &found))
    if (found.name[0] != u'.') names.push_back(found.name);
  if (find) W_FindClose(find);
  std::sort(names.begin(), names.end());
  return names;
}

std::u16string Widened(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// Links named in the language's own characters, or with characters Windows refuses in names,
// in a folder with a trailing dot, are made under their safe names (the web link as an Internet
// shortcut); the removal names them alike and takes every one, and the folder.
TEST_F(Installation, LinksKeepTheLanguagesNamesAndRemovalFindsThem) {
  const std::u16string folder = Widened(folder_) + u" Inc.";
  ML_SetStringW(405, folder.c_str());
  ML_SetStringW(408, u"D\u00e9sinstaller \u2019Korvanta\u2019");
  ML_SetString(409, "https://www.halvorin.example/korvanta");
  ML_SetStringW(410, u"Korvanta \u043d\u0430 \u0441\u0430\u0439\u0442\u0435");
  ML_SetStringW(414, u"L\u2019\u00e9diteur de niveaux");
  ML_SetString(415, "Tools\\MapEdit.exe");
  ML_SetString(441, "Media\\Manual.ico");
  ML_SetString(442, "Manuel de Brightwater: guide");
  ML_SetString(440, "The manual");
  Install({{"Korvanta.exe", "game"}, {"Tools\\MapEdit.exe", "editor"}});
  std::u16string notMade = u"untouched";
  EXPECT_EQ(INST_Register(&installation_, &notMade), 1);
  EXPECT_EQ(notMade, u"");

  const std::u16string safeFolder = Widened(folder_) + u" Inc_";
  std::vector<std::u16string> expected{Widened(name_) + u".lnk", u"D\u00e9sinstaller \u2019Korvanta\u2019.lnk",
                                       u"Korvanta \u043d\u0430 \u0441\u0430\u0439\u0442\u0435.url",
                                       u"L\u2019\u00e9diteur de niveaux.lnk", u"Manuel de Brightwater_ guide.lnk"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ListPrograms(safeFolder), expected);
  std::u16string web;
  ASSERT_EQ(INST_ProgramsPathW((safeFolder + u"\\Korvanta \u043d\u0430 \u0441\u0430\u0439\u0442\u0435.url").c_str(), &web), 1);
  const W_Handle file = W_FileOpenW(web.c_str(), W_ACCESS_READ, 0);
  ASSERT_NE(file, 0u);
  char bytes[512];
  uint32_t got = 0;
  EXPECT_EQ(W_FileRead(file, bytes, sizeof bytes, &got), W_OK);
  W_FileClose(file);
  EXPECT_EQ(std::string(bytes, got).rfind("[InternetShortcut]\r\nURL=https://www.halvorin.example/korvanta\r\n", 0), 0u);

  // An older installer made a shell link of the web link's name: it goes too.
  const std::u16string older = web.substr(0, web.size() - 4) + u".lnk";
  const W_ShellLink oldLink{"C:\\Games\\web.htm", nullptr, nullptr, nullptr, 0, nullptr};
  ASSERT_EQ(W_CreateShellLinkW(older.c_str(), &oldLink), W_OK);
  INST_Uninstall(&installation_, 0, 0);
  EXPECT_EQ(ListPrograms(safeFolder), std::vector<std::u16string>{});
  std::u16string path;
  ASSERT_EQ(INST_ProgramsPathW(safeFolder.c_str(), &path), 1);
  W_FindDataW found{};
  const W_Handle find = W_FindFirstW(path.c_str(), &found);
  EXPECT_EQ(find, 0u);  // the folder went too
  if (find) W_FindClose(find);
}

// A link that still cannot be made is named in the registration's report, the others are made.
TEST_F(Installation, LinksThatCannotBeMadeAreReported) {
  ML_SetString(414, std::string(W_MAX_PATH, 'e').c_str());
  ML_SetString(415, "Tools\\Editor.exe");
  std::u16string notMade;
  Install({{"Korvanta.exe", "game"}});
  EXPECT_EQ(INST_Register(&installation_, &notMade), 1);
  EXPECT_EQ(notMade, Widened(std::string(W_MAX_PATH, 'e')));
  EXPECT_TRUE(Exists(ProgramsEntry(name_ + ".lnk")));

  // A file where the Start-menu folder would be: none of its links, all of them named.
  INST_Uninstall(&installation_, 0, 0);
  ML_SetString(414, "");
  char folder[W_MAX_PATH];
  ASSERT_EQ(INST_ProgramsPath(folder_.c_str(), folder, sizeof folder), 1);
  const W_Handle blocker = W_FileCreate(folder);
  ASSERT_NE(blocker, 0u);
  W_FileClose(blocker);
  Install({{"Korvanta.exe", "game"}});
  EXPECT_EQ(INST_Register(&installation_, &notMade), 1);
  EXPECT_EQ(notMade, Widened(name_) + u", Uninstall Korvanta, Manual");
  EXPECT_TRUE(Exists(DesktopLink()));
  EXPECT_EQ(W_FileDelete(folder), W_OK);
}

// Folders the installation made above its own go with it when it leaves them empty.
TEST_F(Installation, FoldersMadeAboveTheInstallationGoWhenLeftEmpty) {
  InstallInto(Path("New1\\New2\\Korvanta"));
  Install({{"Korvanta.exe", "game"}});
  INST_Uninstall(&installation_, 0, 0);
  EXPECT_FALSE(Exists(Path("New1")));
  EXPECT_TRUE(Exists(Path("")));

  Install({{"Korvanta.exe", "game"}});
  WriteDiskFile("New1\\mine.txt", "the player's");  // New1 holds something else meanwhile
  INST_Uninstall(&installation_, 0, 0);
  EXPECT_FALSE(Exists(Path("New1\\New2")));
  EXPECT_EQ(ReadAll(Path("New1\\mine.txt")), "the player's");

  ASSERT_EQ(W_FileDelete(Path("New1\\mine.txt").c_str()), W_OK);
  Install({{"Korvanta.exe", "game"}});
  Put("Saves\\slot1.sav", "saved");
  INST_Uninstall(&installation_, 1, 0);  // the saved games stay, and so do the folders above them
  EXPECT_EQ(Installed("Saves\\slot1.sav"), "saved");
}

// After an uninstall that kept the saved games, the folder left is the product's own: installed
// into again and removed keeping nothing, it goes whole.
TEST_F(Installation, AReinstallOverWhatARemovalKeptIsRemovedWhole) {
  Install({{"Korvanta.exe", "game"}, {"Data\\Maps.cbf", "maps"}});
  Put("Saves\\slot1.sav", "saved");
  Put("CFG\\user.cfg", "mine");
  INST_Uninstall(&installation_, 1, 1);
  ASSERT_EQ(Listing(installDir_), (std::vector<std::string>{"CFG", "Saves"}));
  Install({{"Korvanta.exe", "game"}});
  INST_Uninstall(&installation_, 0, 0);
  EXPECT_FALSE(Exists(installDir_));
  // A folder holding anything else besides is not taken for the product's.
  ASSERT_GT(INST_MakeDirectories((installDir_ + "\\Saves\\").c_str(), nullptr), 0);
  Put("notes.txt", "the player's");
  Install({{"Korvanta.exe", "game"}});
  INST_Uninstall(&installation_, 0, 0);
  EXPECT_EQ(Listing(installDir_), (std::vector<std::string>{"Saves", "notes.txt"}));
}

// A record of the largest size read, listing names that are not there, deep and shallow, each
// many times over: removed in bounded time, taking what is there and nothing else.
TEST_F(Installation, AHostileRecordOfTheLargestSizeIsRemovedInBoundedTime) {
  ASSERT_EQ(W_DirCreate(Path("games").c_str(), nullptr), W_OK);
  ASSERT_EQ(W_DirCreate(installDir_.c_str(), nullptr), W_OK);
  for (int i = 0; i < 500; ++i) Put("crowded\\player" + std::to_string(i) + ".txt", "the player's");
  Install({{"Korvanta.exe", "game"}, {"Crowded\\Ours.txt", "ours"}});
  std::string deep;
  while (deep.size() < 200) deep += "a\\";
  // Under Wine every name looked for is a request to its server, which lists the folder for
  // each name it does not find as written: the largest record takes minutes there for that
  // alone, so it gets a sixteenth of it. The native run takes the whole size.
  const size_t size = UnderWine() ? INST_RECORD_MAX_BYTES / 16 : INST_RECORD_MAX_BYTES;
  std::string record = "KVINST 1\r\n";
  for (int i = 0; record.size() < size - 300; ++i) {
    const std::string n = std::to_string(i);
    switch (i % 4) {
      case 0: record += "F x" + n + "\\" + deep + "f.txt\r\n"; break;
      case 1: record += "F crowded\\missing" + n + ".txt\r\n"; break;
      case 2: record += "D " + deep + "d" + n + "\r\n"; break;
      default: record += "F CROWDED\\OURS.TXT\r\n"; break;
    }
  }
  kvtest::WriteFile(scratch_ + "/games/Korvanta/install.lst", record);
  const uint64_t start = W_GetTicks();
  INST_Uninstall(&installation_, 0, 0);
  const uint64_t seconds = (W_GetTicks() - start) / 1000;
  EXPECT_LT(seconds, 60u) << "the old removal took minutes here";
  EXPECT_EQ(Installed("crowded\\ours.txt"), "<missing>");
  EXPECT_EQ(Listing(Target("crowded")).size(), 500u);
}

}  // namespace
