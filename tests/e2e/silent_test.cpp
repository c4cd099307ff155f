// The setup program run unattended, as an administrator or a package tool runs it: installs and
// removals from the command line, the exit code of every way a run can end, and the Uninstall
// entry's quiet command line split and run as such a tool would.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#ifndef _WIN32
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#endif
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "kv_test_support.h"
#include "tests/bigfile/bf_fixture.h"
#include "tests/e2e/program_folder.h"
#include "platform/w_file.h"
#include "platform/w_registry.h"
#include "platform/w_shell.h"
#include "tests/app/fixture_files.h"

namespace {

using Archive = std::map<std::string, std::string>;

class Unattended : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.Make("e2e_silent"));
    scratch_ = folder_.scratch;
    program_ = folder_.program;
    unique_ = scratch_.substr(scratch_.find_last_of("/\\") + 1);
    name_ = "Korvanta " + unique_;
    installDir_ = "C:\\Silent Games\\" + name_;
    PackSetup("1");
    Pack("disk01.cbf", {{"disk01\\Korvanta.exe", "the game's program"}, {"disk01\\CFG\\Options.cfg", "volume=7"}});
    Pack("disk02.cbf", {{"disk02\\Saves\\Readme.txt", "saved games go here"}});
  }
  void TearDown() override {
    if (folder_.scratch.empty()) return;
    // What a failed run may have left in the registry and folders Wine's prefix shares.
    W_RegDeleteTree(EntryKey().c_str());
    W_RegDeleteTree(kProductKey);
    kvtest::RemoveTree(HostPath(installDir_));
    if (!DesktopLink().empty()) std::filesystem::remove(HostPath(DesktopLink()));
    folder_.Remove();
  }

  // setup.cbf with one language, so that nothing has to be chosen, and the space it asks for;
  // `texts` replace the English texts of their slots.
  void PackSetup(const std::string& requiredMegabytes, const std::map<int, std::string>& texts = {},
                 const Archive& extraFiles = {}) {
    std::string data =
        "#1000:\n#ENG ???\n#421:\n#ENG 3\n#300:\n#ENG Korvanta Setup\n"
        "#55:\n#ENG Not enough space.\n#56:\n#ENG Need %d MB.\n#116:\n#ENG Next disk\n#190:\n#ENG The copy failed.\n"
        "#301:\n#ENG NONE\n#302:\n#ENG NONE\n#309:\n#ENG 2\n#311:\n#ENG Insert disk 2\n"
        "#400:\n#ENG Korvanta.exe\n#402:\n#ENG Korvanta\n#403:\n#ENG Halvorin Test\n#407:\n#ENG Uninstall.exe\n"
        "#408:\n#ENG Uninstall\n#411:\n#ENG NONE\n#413:\n#ENG Install Path\n#414:\n#ENG\n#420:\n#ENG Korvanta 1.0\n"
        "#441:\n#ENG NONE\n#308:\n#ENG " + requiredMegabytes + "\n"
        "#401:\n#ENG " + name_ + "\n#404:\n#ENG " + name_ + "\n#405:\n#ENG " + name_ + "\n#415:\n#ENG tool.exe\n";
    for (const auto& [slot, text] : texts) {
      const std::string head = "#" + std::to_string(slot) + ":\n#ENG";
      const size_t at = data.find(head);
      if (at == std::string::npos) {
        data += head + " " + text + "\n";
      } else {
        data.replace(at, data.find('\n', at + head.size()) - at, head + " " + text);
      }
    }
    Archive files = {{"Data.txt", data},
                     {"Languages\\ENG.txt", "#2:\n#ENG Install\n"},
                     {"Languages\\ENG.la", license_},
                     {"Languages\\ENG.fnt", shelltest::Font(12)},
                     {"tahoma08.fnt", shelltest::Font(12)},
                     {"tahoma15.fnt", shelltest::Font(20)}};
    files.insert(extraFiles.begin(), extraFiles.end());
    Pack("setup.cbf", files);
  }
  void Pack(const std::string& name, const Archive& files) {
    kvtest::WriteFile(scratch_ + "/" + name, shelltest::ArchiveBytes({files.begin(), files.end()}));
  }

  int Run(const std::string& program, const std::vector<std::string>& args) {
    return kvtest::ExitCodeOf(kvtest::RunProcess(program, args));
  }
  int Install(std::vector<std::string> args) {
    args.push_back("/DIR=" + installDir_);
    return Run(program_, args);
  }
  std::string Messages() const { return folder_.Messages(); }

  // ---- What is on the machine ----------------------------------------------------------------
  static constexpr const char* kProductKey = "SOFTWARE\\Halvorin\\Korvanta - unknown version";
  std::string EntryKey() const { return "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + name_; }
  // A registry value as text, a DWORD in decimal; "<none>" when it is missing.
  static std::string Value(const std::string& key, const char* name, bool dword = false) {
    const W_Handle handle = W_RegOpenKey(key.c_str());
    if (!handle) return "<none>";
    char data[W_MAX_PATH + 1] = "";
    uint32_t number = 0;
    const W_Result read = dword ? W_RegGetValue(handle, name, &number, sizeof number)
                                : W_RegGetValue(handle, name, data, W_MAX_PATH);
    W_RegCloseKey(handle);
    if (read != W_OK) return "<none>";
    return dword ? std::to_string(number) : data;
  }
  std::string Installed(const std::string& relative) const {
    const std::string path = HostPath(installDir_ + "\\" + relative);
    return kvtest::FileExists(path) ? kvtest::ReadFile(path) : "<missing>";
  }
  std::string DesktopLink() const {
    char desktop[W_MAX_PATH];
    return W_GetSpecialFolder(W_FOLDER_DESKTOP, desktop, sizeof desktop) ? desktop + ("\\" + name_ + ".lnk") : "";
  }
  bool DesktopLinkExists() const { return !DesktopLink().empty() && kvtest::FileExists(HostPath(DesktopLink())); }
  std::string HostPath(const std::string& windowsPath) const { return folder_.HostPath(windowsPath); }

  // Runs the entry's QuietUninstallString as a package tool does: the quoted program, then the
  // arguments separated by blanks.
  int RunQuietUninstall(const std::vector<std::string>& extra) {
    const std::string line = Value(EntryKey(), "QuietUninstallString");
    EXPECT_EQ(line.substr(0, 1), "\"") << line;
    const size_t close = line.find('"', 1);
    if (close == std::string::npos) return -1000;
    const std::string program = HostPath(line.substr(1, close - 1));
    std::vector<std::string> args;
    for (size_t at = close + 1; at < line.size();) {
      const size_t end = std::min(line.find(' ', at), line.size());
      if (end > at) args.push_back(line.substr(at, end - at));
      at = end + 1;
    }
    args.insert(args.end(), extra.begin(), extra.end());
    return Run(program, args);
  }

  e2etest::ProgramFolder folder_;
  std::string scratch_, program_, unique_, name_, installDir_;
  std::string license_ = "We agree.";
};

// Both unattended modes install what the wizard installs and register the complete entry.
TEST_F(Unattended, InstallsBothDisksAndRegistersTheWholeEntry) {
  const struct {
    const char* mode;
    bool noIcons;
  } cases[] = {{"/VERYSILENT", true}, {"-silent", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    if (std::string(c.mode) == "-silent" && !std::getenv("DISPLAY")) {
      std::printf("/SILENT not run: it needs a display (DISPLAY)\n");
      continue;
    }
    std::vector<std::string> args{c.mode};
    if (c.noIcons) args.push_back("/NOICONS");
    ASSERT_EQ(Install(args), 0) << Messages();
    EXPECT_EQ(Messages(), "");
    EXPECT_EQ(Installed("korvanta.exe"), "the game's program");
    EXPECT_EQ(Installed("cfg\\options.cfg"), "volume=7");
    EXPECT_EQ(Installed("saves\\readme.txt"), "saved games go here");
    EXPECT_EQ(DesktopLinkExists(), !c.noIcons);

    const std::string uninstaller = installDir_ + "\\Uninstall.exe";
    uint64_t bytes = 0;
    for (const char* file : {"korvanta.exe", "cfg\\options.cfg", "saves\\readme.txt", "Uninstall.exe", "setup.cbf"})
      bytes += Installed(file).size();
    const std::map<std::string, std::string> expected = {
        {"DisplayName", "Korvanta"},
        {"UninstallString", "\"" + uninstaller + "\""},
        {"QuietUninstallString", "\"" + uninstaller + "\" /VERYSILENT"},
        {"InstallLocation", installDir_},
        {"DisplayIcon", installDir_ + "\\Korvanta.exe"},
        {"DisplayVersion", "Korvanta 1.0"},
        {"Publisher", "Halvorin Test"},
        {"EstimatedSize", std::to_string((bytes + 1023) / 1024)},
        {"NoModify", "1"},
        {"NoRepair", "0"},
        {"ModifyPath", "\"" + uninstaller + "\" /REPAIR"},
    };
    for (const auto& [name, value] : expected) {
      const bool dword = name == "EstimatedSize" || name == "NoModify" || name == "NoRepair";
      EXPECT_EQ(Value(EntryKey(), name.c_str(), dword), value) << name;
    }

    ASSERT_EQ(RunQuietUninstall({}), 0) << Messages();
    EXPECT_EQ(Value(EntryKey(), "DisplayName"), "<none>");
    EXPECT_EQ(Installed("korvanta.exe"), "<missing>");
    EXPECT_FALSE(DesktopLinkExists());
    kvtest::RemoveTree(HostPath(installDir_));
  }
}

// The quiet command line removes the installation; the keep options keep what they name, and a
// silent start from the medium leaves an installed product alone.
TEST_F(Unattended, TheQuietUninstallStringRemovesKeepingWhatItIsAskedTo) {
  const struct {
    std::vector<std::string> keep;
    bool configKept, savesKept;
  } cases[] = {{{}, false, false}, {{"/KEEPSAVES"}, false, true}, {{"/keepconfig", "-KeepSaves"}, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keep.size());
    ASSERT_EQ(Install({"/VERYSILENT"}), 0) << Messages();
    EXPECT_EQ(Run(program_, {"/VERYSILENT"}), 1);
    EXPECT_NE(Messages().find("Korvanta is installed already"), std::string::npos) << Messages();
    EXPECT_EQ(Installed("korvanta.exe"), "the game's program");

    ASSERT_EQ(RunQuietUninstall(c.keep), 0) << Messages();
    EXPECT_EQ(Value(EntryKey(), "UninstallString"), "<none>");
    EXPECT_EQ(Installed("korvanta.exe"), "<missing>");
    EXPECT_EQ(Installed("cfg\\options.cfg") == "volume=7", c.configKept);
    EXPECT_EQ(Installed("saves\\readme.txt") == "saved games go here", c.savesKept);
    EXPECT_EQ(Value(kProductKey, "Install Path") == installDir_, c.configKept);
    kvtest::RemoveTree(HostPath(installDir_));
    W_RegDeleteTree(kProductKey);
    std::filesystem::remove(scratch_ + "/messages.txt");
  }
}

// Each failure ends with its own code and says why where a box would have; nothing is left
// installed.
TEST_F(Unattended, EveryFailureEndsWithItsExitCodeAndItsText) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    int code;
    std::string message;
  } cases[] = {
      {"an unknown option", {"/VERYSILENT", "/FAST"}, 6, "Error\tUnknown option \"/FAST\"; /? lists the options.\n"},
      {"a language the distribution lacks", {"/VERYSILENT", "/LANG=ITA"}, 6,
       "Error\t/LANG=ITA: the distribution has no such language.\n"},
      {"a drive root", {"/VERYSILENT", "/DIR=C:\\"}, 6, "Error\t/DIR=\"C:\\\" is refused.\n"},
      {"no data archive", {"/VERYSILENT"}, 1, "Fatal error\tCannot load installer data file (setup.cbf)\n"},
      {"a name the disk may not hold", {"/VERYSILENT"}, 3,
       "Korvanta Setup\tThe copy failed. The disk names a file outside the installation folder: the disk is "
       "damaged. con\n"},
      {"a missing disk", {"/VERYSILENT"}, 4, "Next disk\tInsert disk 2\n"},
      {"a target too small", {"/VERYSILENT"}, 5, "Korvanta Setup\tNot enough space. Need 2000000000 MB.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = c.name;
    if (name == "no data archive") std::filesystem::remove(scratch_ + "/setup.cbf");
    if (name == "a name the disk may not hold") Pack("disk01.cbf", {{"disk01\\Korvanta.exe", "x"}, {"disk01\\CON", "x"}});
    if (name == "a missing disk") std::filesystem::remove(scratch_ + "/disk02.cbf");
    if (name == "a target too small") PackSetup("2000000000");
    const std::vector<std::string> dir{"/DIR=" + installDir_};
    std::vector<std::string> args = c.args;
    if (c.code != 6) args.insert(args.end(), dir.begin(), dir.end());
    EXPECT_EQ(Run(program_, args), c.code);
    EXPECT_EQ(Messages(), c.message);
    EXPECT_EQ(Value(EntryKey(), "DisplayName"), "<none>");
    EXPECT_FALSE(kvtest::FileExists(HostPath(installDir_ + "\\korvanta.exe")));
    // The next case starts from the whole distribution.
    std::filesystem::remove(scratch_ + "/messages.txt");
    PackSetup("1");
    Pack("disk01.cbf", {{"disk01\\Korvanta.exe", "the game's program"}, {"disk01\\CFG\\Options.cfg", "volume=7"}});
    Pack("disk02.cbf", {{"disk02\\Saves\\Readme.txt", "saved games go here"}});
  }
}

// Texts of the data that name files inside the installation are checked before anything is
// done: data that aims them outside (with the drive's folders as the uninstaller's name, and a
// disk missing so that the copy would be removed again) is refused, and nothing is touched.
TEST_F(Unattended, TextsNamingPlacesOutsideTheInstallationAreRefusedAtStart) {
  const std::string drive = HostPath("C:\\");
  const bool ownDrive = drive.find(scratch_) == 0;  // natively, drive C: is the test's own
  if (ownDrive) {
    std::filesystem::create_directories(drive + "Program Files/Other");
    kvtest::WriteFile(drive + "Program Files/Other/other.exe", "another program");
  }
  std::filesystem::remove(scratch_ + "/disk02.cbf");
  // The slot refused, and the texts of the data.
  const std::pair<int, std::map<int, std::string>> cases[] = {
      {400, {{400, "..\\..\\..\\Korvanta.exe"}, {407, "Program Files"}}},
      {400, {{400, "\\Korvanta.exe"}}},
      {400, {{400, "CON"}}},
      {404, {{404, "..\\.."}}},
      {404, {{404, "Korvanta."}}},
      {407, {{407, "Program Files\\..\\.."}}},
      {407, {{407, "C:\\Windows\\Uninstall.exe"}}},
      {407, {{407, "NUL.exe"}}},
      {415, {{415, "\\\\server\\share\\tool.exe"}}},
      {415, {{415, "tool.exe:stream"}}}};
  for (const auto& [slot, texts] : cases) {
    SCOPED_TRACE(texts.at(slot));
    PackSetup("1", texts);
    EXPECT_EQ(Install({"/VERYSILENT"}), 1);
    EXPECT_EQ(Messages(), "Fatal error\tThe installer data is damaged: text " + std::to_string(slot) +
                              " names something outside the installation folder.\n");
    EXPECT_FALSE(std::filesystem::exists(HostPath(installDir_)));
    EXPECT_EQ(Value(EntryKey(), "DisplayName"), "<none>");
    if (ownDrive) {
      EXPECT_EQ(kvtest::ReadFile(drive + "Program Files/Other/other.exe"), "another program");
    }
    std::filesystem::remove(scratch_ + "/messages.txt");
  }
}

// A medium that cannot be installed whole fails as damaged (3), naming what is wrong, before
// anything of the disk is written; only an absent archive is a missing disk (4, above).
TEST_F(Unattended, AMediumThatCannotBeInstalledWholeIsDamagedNeverMissingOrCut) {
  const std::string failed = "Korvanta Setup\tThe copy failed. ";
  const std::string outside = failed + "The disk names a file outside the installation folder: the disk is damaged. ";
  const std::string unreadable = failed + "The disk's archive cannot be read: the disk is damaged. ";
  RawArchive good;
  good.entries = {{"disk01\\Korvanta.exe", BF_STORE_PLAIN, {'x'}, 1}};
  std::vector<uint8_t> largeDirectory = good.Bytes();
  BF_PutU32(largeDirectory.data() + 0x1C, uint32_t(largeDirectory.size()));
  RawArchive emptyName = good, pastTheEnd = good, huge = good;
  emptyName.entries.push_back({"", BF_STORE_PLAIN, {'y'}, 1});
  pastTheEnd.entries[0].size = 1000;
  huge.entries.push_back({"disk01\\Movie.bik", BF_STORE_BLOCKS, RawChain({{kStreamAAA, 3}}), (uint64_t(1) << 32) + 5});
  const auto packed = [](const Archive& files) {
    const std::string bytes = shelltest::ArchiveBytes({files.begin(), files.end()});
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  };
  std::vector<uint8_t> cut = packed({{"disk02\\Saves\\Readme.txt", "saved games go here"}});
  cut.pop_back();
  const struct {
    const char* name;
    int disk;
    std::vector<uint8_t> bytes;
    std::string message;
  } cases[] = {
      {"a name ending in a dot", 1, packed({{"disk01\\Korvanta.exe", "x"}, {"disk01\\Data\\evil.", "x"}}),
       outside + "data\\evil.\n"},
      {"an empty part", 1, packed({{"disk01\\Korvanta.exe", "x"}, {"disk01\\", "x"}}), outside + "disk01\\\n"},
      {"a name over 255 characters", 1,
       packed({{"disk01\\Korvanta.exe", "x"}, {"disk01\\" + std::string(249, 'N'), "x"}}),
       failed + "The disk names a file whose name is too long to be installed in the installation folder. " +
           std::string(249, 'n') + "\n"},
      {"no folder for the disk", 1, packed({{"Korvanta.exe", "x"}, {"CFG\\Options.cfg", "x"}}),
       failed + "The disk holds no files for disk 1: the disk is damaged. disk01.cbf\n"},
      {"a file over 4 GiB", 1, huge.Bytes(),
       failed + "The disk holds a file larger than 4 GB, more than this program can install. movie.bik\n"},
      {"an entry without a name", 1, emptyName.Bytes(), unreadable + "disk01.cbf\n"},
      {"a plain entry past the archive's end", 1, pastTheEnd.Bytes(), unreadable + "disk01.cbf\n"},
      {"a directory larger than the archive", 1, largeDirectory, unreadable + "disk01.cbf\n"},
      {"disk 2 cut short", 2, cut, unreadable + "disk02.cbf\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string archive = scratch_ + (c.disk == 1 ? "/disk01.cbf" : "/disk02.cbf");
    kvtest::WriteFile(archive, std::string(c.bytes.begin(), c.bytes.end()));
    EXPECT_EQ(Install({"/VERYSILENT"}), 3);
    EXPECT_EQ(Messages(), c.message);
    EXPECT_EQ(Value(EntryKey(), "DisplayName"), "<none>");
    if (c.disk == 1) {
      EXPECT_FALSE(kvtest::FileExists(HostPath(installDir_)));
    }
    // The next case starts on a clean machine, whatever this one left.
    W_RegDeleteTree(EntryKey().c_str());
    W_RegDeleteTree(kProductKey);
    kvtest::RemoveTree(HostPath(installDir_));
    std::filesystem::remove(scratch_ + "/messages.txt");
    Pack("disk01.cbf", {{"disk01\\Korvanta.exe", "the game's program"}, {"disk01\\CFG\\Options.cfg", "volume=7"}});
    Pack("disk02.cbf", {{"disk02\\Saves\\Readme.txt", "saved games go here"}});
  }
  // A language's own text for the disk without files gets the disk's number.
  PackSetup("1", {{197, "Nothing here for disk %d."}});
  Pack("disk02.cbf", {{"Saves\\Readme.txt", "saved games go here"}});
  EXPECT_EQ(Install({"/VERYSILENT"}), 3);
  EXPECT_EQ(Messages(), failed + "Nothing here for disk 2. disk02.cbf\n");
}

// Everything below a host folder, as relative paths with '/', sorted.
std::vector<std::string> TreeOf(const std::string& hostDir) {
  std::vector<std::string> found;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(hostDir, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    found.push_back(std::filesystem::relative(it->path(), hostDir).generic_string());
  std::sort(found.begin(), found.end());
  return found;
}

// A copy that fails on its second disk (a name no disk may hold) takes back what the first disk,
// the uninstaller, the data archive and the record put there: a folder the run made goes, a
// folder that was there keeps only what it held before. The exit code is the copy's failure.
TEST_F(Unattended, AFailedCopyLeavesNothingItMadeInTheFolder) {
  const struct {
    const char* name;
    bool folderBefore;
    std::vector<std::string> left;  // {"<no folder>"}: the folder itself must be gone
  } cases[] = {
      {"a folder the run made", false, {"<no folder>"}},
      {"a folder holding a file of the player's", true, {"notes", "notes/mine.txt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = HostPath(installDir_);
    kvtest::RemoveTree(folder);
    if (c.folderBefore) {
      std::filesystem::create_directories(folder + "/notes");
      kvtest::WriteFile(folder + "/notes/mine.txt", "the player's own");
    }
    Pack("disk02.cbf", {{"disk02\\Saves\\Readme.txt", "saved games go here"}, {"disk02\\CON", "x"}});
    EXPECT_EQ(Install({"/VERYSILENT"}), 3) << Messages();
    EXPECT_NE(Messages().find("The copy failed."), std::string::npos) << Messages();
    const std::vector<std::string> left =
        std::filesystem::exists(folder) ? TreeOf(folder) : std::vector<std::string>{"<no folder>"};
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(Value(EntryKey(), "DisplayName"), "<none>");
    EXPECT_FALSE(DesktopLinkExists());
    std::filesystem::remove(scratch_ + "/messages.txt");
  }
}

// A run nobody watches starts the extra program only when /EXTRAS asks for it, and /NOEXTRAS
// holds against it. Natively the program (a Windows one) runs through Wine in the machine's own
// prefix, here a stand-in for Wine's loader that says which prefix it was given; the user's home
// gets no Wine prefix.
TEST_F(Unattended, ExtraProgramsRunOnlyWhenAsked) {
  const std::string ran = scratch_ + "/extra-ran";
#ifdef _WIN32
  std::string record = ran;
  std::replace(record.begin(), record.end(), '/', '\\');
  PackSetup("1", {{301, "Extras\\Hello.bat"}}, {{"Extras\\Hello.bat", "@echo ran>\"" + record + "\"\r\n"}});
  const std::string expected = "ran\r\n";
#else
  const std::string home = scratch_ + "/home", wine = scratch_ + "/wine";
  std::filesystem::create_directory(home);
  kvtest::WriteFile(wine, "#!/bin/sh\necho \"$WINEPREFIX\" > '" + ran + "'\n");
  std::filesystem::permissions(wine, std::filesystem::perms::owner_all);
  const char* savedHome = std::getenv("HOME");
  const std::string oldHome = savedHome ? savedHome : "";
  kvtest::SetEnv("HOME", home);
  kvtest::SetEnv("WINELOADER", wine);
  PackSetup("1", {{301, "Extras\\Hello.exe"}}, {{"Extras\\Hello.exe", std::string("MZ\x90\0", 4) + "a program"}});
  const std::string expected = scratch_ + "/machine/wine\n";
#endif
  const struct {
    std::vector<std::string> args;
    bool runs;
  } cases[] = {{{"/VERYSILENT"}, false}, {{"/VERYSILENT", "/EXTRAS"}, true}, {{"/verysilent", "/NoExtras", "-extras"}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    std::filesystem::remove(ran);
    ASSERT_EQ(Install(c.args), 0) << Messages();
    EXPECT_EQ(kvtest::FileExists(ran) ? kvtest::ReadFile(ran) : "<not run>", c.runs ? expected : "<not run>");
    ASSERT_EQ(RunQuietUninstall({}), 0) << Messages();
  }
#ifndef _WIN32
  EXPECT_FALSE(std::filesystem::exists(home + "/.wine"));
  kvtest::UnsetEnv("WINELOADER");
  if (savedHome) kvtest::SetEnv("HOME", oldHome);
#endif
  EXPECT_EQ(Messages(), "");
}

// Link names with characters Windows refuses in names are made under their safe names, also in a
// Start-menu folder with a trailing dot; a link that still cannot be made is said (one line in the
// message log, as on standard error) and the run ends well: the game is installed.
TEST_F(Unattended, LinksAreMadeUnderSafeNamesAndThoseThatCannotBeAreSaid) {
  const std::string tooLong(W_MAX_PATH, 'e');
  PackSetup("1", {{405, name_ + " Inc."}, {408, "Uninstall: Korvanta?"}, {414, tooLong}});
  ASSERT_EQ(Install({"/VERYSILENT"}), 0) << Messages();
  EXPECT_EQ(Messages(), "Korvanta Setup\tThese shortcuts could not be made: " + tooLong + "\n");
  W_WChar programs[W_MAX_PATH];
  ASSERT_GT(W_GetSpecialFolderW(W_FOLDER_PROGRAMS, programs, W_MAX_PATH), 0);
  const std::u16string folder = programs + (u"\\" + std::u16string(name_.begin(), name_.end()) + u" Inc_");
  const auto exists = [](const std::u16string& path) {
    W_FindDataW found{};
    const W_Handle find = W_FindFirstW(path.c_str(), &found);
    if (find) W_FindClose(find);
    return find != 0;
  };
  EXPECT_TRUE(exists(folder + u"\\Uninstall_ Korvanta_.lnk"));
  EXPECT_TRUE(exists(folder + u"\\" + std::u16string(name_.begin(), name_.end()) + u".lnk"));
  ASSERT_EQ(RunQuietUninstall({}), 0) << Messages();
  EXPECT_FALSE(exists(folder));
}

TEST_F(Unattended, HelpListsTheOptionsAndTouchesNothing) {
  EXPECT_EQ(Run(program_, {"/?"}), 0);
  EXPECT_EQ(Value(EntryKey(), "DisplayName"), "<none>");
#ifdef _WIN32
  // Windows shows the list in a box: here, the message log.
  EXPECT_NE(Messages().find("/VERYSILENT"), std::string::npos) << Messages();
#endif
}

#ifndef _WIN32
// The program run to its end, with the peak of its resident memory in bytes (-1 when it could
// not be started or did not end by itself).
int64_t PeakResidentBytes(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return int64_t(usage.ru_maxrss) * 1024;
}

// A license file is cut at 256 KB, and the license page draws only the part it shows: a text of
// a quarter of a million line breaks costs the run no more memory than a page of them would.
TEST_F(Unattended, ALongLicenseCostsTheRunBoundedMemory) {
  const struct {
    const char* name;
    std::string license;
  } runs[] = {{"a one-line license", "We agree."}, {"250 KB of line breaks", std::string(250 * 1024, '\n')}};
  int64_t peak[2] = {};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(runs[i].name);
    license_ = runs[i].license;
    PackSetup("1");
    peak[i] = PeakResidentBytes(program_, {"/VERYSILENT", "/DIR=" + installDir_});
    ASSERT_GT(peak[i], 0) << Messages();
    EXPECT_EQ(Installed("korvanta.exe"), "the game's program");
    ASSERT_EQ(RunQuietUninstall({}), 0) << Messages();
    kvtest::RemoveTree(HostPath(installDir_));
  }
  EXPECT_LT(peak[1] - peak[0], int64_t(100) << 20) << "peaks " << peak[0] << " and " << peak[1] << " bytes";
}
#endif


// ---- Checking and mending an installation ------------------------------------------------------

class Mending : public Unattended {
 protected:
  // Every file below the installation directory but the record, by its path below it.
  std::map<std::string, std::string> Tree(const std::string& windowsDir) const {
    std::map<std::string, std::string> files;
    const std::filesystem::path root = HostPath(windowsDir);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      if (!entry.is_regular_file()) continue;
      const std::string name = std::filesystem::relative(entry.path(), root).generic_string();
      if (name != "install.lst") files[name] = kvtest::ReadFile(entry.path().string());
    }
    return files;
  }
  // Sets every file's modification time far back, so that a file written later shows.
  void AgeFiles() const {
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(HostPath(installDir_)))
      if (entry.is_regular_file()) std::filesystem::last_write_time(entry.path(), old);
  }
  // The files written since AgeFiles, but the record (which every copy adds to).
  std::vector<std::string> Rewritten() const {
    const auto line = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    std::vector<std::string> names;
    const std::filesystem::path root = HostPath(installDir_);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      const std::string name = std::filesystem::relative(entry.path(), root).generic_string();
      if (entry.is_regular_file() && entry.last_write_time() > line && name != "install.lst") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // The installed uninstaller with `args`; its exit code, and its standard output in *output.
  int RunUninstaller(const std::vector<std::string>& args, std::string* output = nullptr) {
    const std::string program = HostPath(installDir_ + "\\Uninstall.exe");
    const std::string file = scratch_ + "/output.txt";
    const int code = kvtest::ExitCodeOf(kvtest::RunProcessToFile(program, args, file));
    if (output) *output = kvtest::ReadFile(file);
    return code;
  }
  std::string Record() const { return Installed("install.lst"); }
};

std::string WithoutCarriageReturns(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

// /VERIFY names the file deleted and the file changed (not the player's configuration) and
// exits 7; /REPAIR from the medium copies those two again and nothing else; /VERIFY is then
// content. The Uninstall entry's repair command does the same from the installation, with the
// disks where the installation came from.
TEST_F(Mending, VerifyNamesWhatIsMissingOrChangedAndRepairCopiesOnlyThat) {
  // The registration copies a file of the medium in too (the fourth link's).
  PackSetup("1", {{440, "The manual"}, {441, "Docs\\Manual.txt"}, {442, "Manual"}},
            {{"Docs\\Manual.txt", "read me first"}});
  Pack("disk02.cbf", {{"disk02\\Saves\\Readme.txt", "saved games go here"},
                      {"disk02\\Data\\Maps.dat", std::string(200000, 'm')},
                      {"disk02\\Data\\Sound.dat", std::string(70000, 's')}});
  ASSERT_EQ(Install({"/VERYSILENT"}), 0) << Messages();
  const std::string uninstaller = installDir_ + "\\Uninstall.exe";
  EXPECT_EQ(Value(EntryKey(), "NoRepair", true), "0");
  EXPECT_EQ(Value(EntryKey(), "ModifyPath"), "\"" + uninstaller + "\" /REPAIR");
  EXPECT_EQ(Value(EntryKey(), "InstallSource"), kvtest::WindowsPath(scratch_) + "\\");
  const std::string record = WithoutCarriageReturns(Record());
  EXPECT_EQ(record.substr(0, 13), "KVINST 1\nV 2\n") << record;
  EXPECT_NE(record.find("\nC 2 200000 "), std::string::npos) << record;
  EXPECT_EQ(record.substr(record.size() - 3), "\nE\n") << record;

  std::string output;
  EXPECT_EQ(RunUninstaller({"/VERIFY"}, &output), 0) << Messages();
  EXPECT_EQ(output, "");
  const std::map<std::string, std::string> whole = Tree(installDir_);

  ASSERT_EQ(Installed("Manual.txt"), "read me first");
  std::filesystem::remove(HostPath(installDir_ + "\\korvanta.exe"));
  std::filesystem::remove(HostPath(installDir_ + "\\Manual.txt"));
  kvtest::WriteFile(HostPath(installDir_ + "\\data\\maps.dat"), std::string(200000, 'M'));
  kvtest::WriteFile(HostPath(installDir_ + "\\cfg\\options.cfg"), "volume=11");
  AgeFiles();
  EXPECT_EQ(RunUninstaller({"/VERIFY"}, &output), 7) << Messages();
  EXPECT_EQ(WithoutCarriageReturns(output), "changed: data\\maps.dat\nmissing: korvanta.exe\nmissing: Manual.txt\n");

  ASSERT_EQ(Run(program_, {"/VERYSILENT", "/REPAIR"}), 0) << Messages();
  EXPECT_EQ(Rewritten(), (std::vector<std::string>{"Manual.txt", "data/maps.dat", "korvanta.exe"}));
  std::map<std::string, std::string> mended = whole;
  mended["cfg/options.cfg"] = "volume=11";  // the player's, left as it is
  EXPECT_EQ(Tree(installDir_), mended);
  EXPECT_EQ(RunUninstaller({"/VERIFY"}, &output), 0) << Messages();
  EXPECT_EQ(output, "");
  EXPECT_EQ(Run(program_, {"/VERYSILENT", "/REPAIR"}), 0) << "nothing to repair is no failure";

  // The registered command: the uninstaller, which finds the disks where the medium was.
  std::filesystem::remove(HostPath(installDir_ + "\\data\\sound.dat"));
  AgeFiles();
  const std::string modify = Value(EntryKey(), "ModifyPath");
  ASSERT_EQ(modify.substr(modify.size() - 8), " /REPAIR");
  EXPECT_EQ(RunUninstaller({"/VERYSILENT", "/REPAIR"}), 0) << Messages();
  EXPECT_EQ(Rewritten(), std::vector<std::string>{"data/sound.dat"});
  EXPECT_EQ(Tree(installDir_), mended);
  // Only a file of the registration's: no disk is needed for it.
  std::filesystem::remove(HostPath(installDir_ + "\\Manual.txt"));
  std::filesystem::remove(scratch_ + "/disk01.cbf");
  std::filesystem::remove(scratch_ + "/disk02.cbf");
  EXPECT_EQ(Run(program_, {"/VERYSILENT", "/REPAIR"}), 0) << Messages();
  EXPECT_EQ(Tree(installDir_), mended);
  EXPECT_EQ(Value(EntryKey(), "DisplayName"), "Korvanta");
}

// A link planted in the installation in place of a folder leads neither the check nor the repair
// out of it: /VERIFY reads nothing behind it (the files there count as missing, though the folder
// behind holds the right bytes), and /REPAIR writes nothing behind it and fails, leaving the
// installation registered.
TEST_F(Mending, ALinkPlantedInTheInstallationLeadsNeitherCheckNorRepairOutOfIt) {
  Pack("disk02.cbf", {{"disk02\\Saves\\Readme.txt", "saved games go here"},
                      {"disk02\\Data\\Maps.dat", std::string(5000, 'm')}});
  ASSERT_EQ(Install({"/VERYSILENT"}), 0) << Messages();
  const std::string outside = scratch_ + "/outside";
  std::filesystem::create_directories(outside);
  kvtest::WriteFile(outside + "/maps.dat", std::string(5000, 'm'));
  kvtest::WriteFile(outside + "/other.dat", "someone else's");
  std::filesystem::remove_all(HostPath(installDir_ + "\\data"));
  if (!kvtest::MakeHostLink(outside, HostPath(installDir_ + "\\data"))) GTEST_SKIP() << "no links here";

  std::string output;
  EXPECT_EQ(RunUninstaller({"/VERIFY"}, &output), 7) << Messages();
  EXPECT_EQ(WithoutCarriageReturns(output), "missing: data\\maps.dat\n");
  std::filesystem::remove(outside + "/maps.dat");
  EXPECT_EQ(Run(program_, {"/VERYSILENT", "/REPAIR"}), 3);
  EXPECT_NE(Messages().find("A link stands in the installation folder"), std::string::npos) << Messages();
  EXPECT_FALSE(kvtest::FileExists(outside + "/maps.dat"));
  EXPECT_EQ(kvtest::ReadFile(outside + "/other.dat"), "someone else's");
  EXPECT_EQ(Installed("korvanta.exe"), "the game's program");
  EXPECT_EQ(Value(EntryKey(), "DisplayName"), "Korvanta");
  EXPECT_TRUE(kvtest::RemoveLink(HostPath(installDir_ + "\\data")));
}

// An installation killed about half way through disk 2 leaves its record without the end line and
// no Uninstall entry; the next run goes on with it: the files that were whole stay untouched, and
// the result is the same, byte for byte, as an installation made in one go.
TEST_F(Mending, AnInstallationKilledHalfWayGoesOnWhereItStopped) {
  constexpr int kFiles = 160;
  Archive second;
  for (int i = 0; i < kFiles; ++i) {
    std::string bytes(96 << 10, char('a' + i % 26));
    for (size_t at = 0; at < bytes.size(); at += 4093) bytes[at] = char(i);
    second["disk02\\Data\\Part" + std::to_string(1000 + i) + ".dat"] = bytes;
  }
  Pack("disk02.cbf", second);

  // Let the copy run in short slices, so that it can be stopped near its middle whatever the
  // machine's speed.
  kvtest::ChildProcess child;
  ASSERT_TRUE(child.Start(program_, {"/VERYSILENT", "/DIR=" + installDir_}));
  int whole = 0;
  for (int slice = 0; slice < 200000 && !child.Ended(); ++slice) {
    child.Resume();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    child.Pause();
    const std::string record = Installed("install.lst");
    whole = 0;
    for (size_t at = record.find("\nC 2 "); at != std::string::npos; at = record.find("\nC 2 ", at + 1)) ++whole;
    if (whole >= kFiles / 2) break;
  }
  child.Kill();
  child.Wait(60000);
  ASSERT_GE(whole, kFiles / 2);
  ASSERT_LT(whole, kFiles) << "the copy ended before it could be stopped";
  const std::string killed = WithoutCarriageReturns(Record());
  EXPECT_EQ(killed.find("\nE\n"), std::string::npos);
  EXPECT_EQ(Value(EntryKey(), "DisplayName"), "<none>");

  // What the killed run had whole, by the record: those files must not be written again.
  std::vector<std::string> kept;
  for (size_t at = killed.find("\nC "); at != std::string::npos; at = killed.find("\nC ", at + 1)) {
    const size_t name = killed.find(' ', killed.find(' ', killed.find(' ', at + 3) + 1) + 1) + 1;
    std::string file = killed.substr(name, killed.find('\n', name) - name);
    std::replace(file.begin(), file.end(), '\\', '/');
    kept.push_back(file);
  }
  AgeFiles();
  ASSERT_EQ(Install({"/VERYSILENT"}), 0) << Messages();
  const std::vector<std::string> rewritten = Rewritten();
  for (const std::string& file : kept)
    EXPECT_FALSE(std::binary_search(rewritten.begin(), rewritten.end(), file)) << file << " was copied again";
  EXPECT_EQ(rewritten.size() + kept.size(), Tree(installDir_).size());
  EXPECT_NE(WithoutCarriageReturns(Record()).find("\nE\n"), std::string::npos);
  EXPECT_EQ(Value(EntryKey(), "DisplayName"), "Korvanta");
  std::string output;
  EXPECT_EQ(RunUninstaller({"/VERIFY"}, &output), 0) << output;

  const std::map<std::string, std::string> resumed = Tree(installDir_);
  ASSERT_EQ(RunQuietUninstall({}), 0) << Messages();
  kvtest::RemoveTree(HostPath(installDir_));  // the running uninstaller goes only at the restart on Windows
  ASSERT_EQ(Install({"/VERYSILENT"}), 0) << Messages();
  EXPECT_TRUE(resumed == Tree(installDir_)) << "the resumed installation differs from one made in one go";
}

}  // namespace
