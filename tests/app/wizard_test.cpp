// The wizard from end to end in a host without output: clicks on the step buttons, Next,
// Previous and the pages' check boxes, over a distribution of two disks the test writes. The
// copy runs on its worker thread while the test runs frames; every wait is bounded.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/inst_copy_page.h"
#include "app/inst_gui.h"
#include "app/inst_language.h"
#include "app/inst_pages.h"
#include "app/inst_wizard.h"
#include "bigfile/bigfile.h"
#include "guib/widgets/guib_button.h"
#include "guib/widgets/guib_checkbox.h"
#include "guib/widgets/guib_master.h"
#include "guib/widgets/guib_messagebox.h"
#include "guib/widgets/guib_progressbar.h"
#include "guib/widgets/guib_titlebar.h"
#include "installer/inst_temp.h"
#include "kv_test_support.h"
#include "platform/w_file.h"
#include "platform/w_registry.h"
#include "platform/w_shell.h"
#include "platform/w_string.h"
#include "tests/app/shell_fixture.h"
#include "tools/pages/widget_place.h"
#include "textdb/ml_text.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

using shelltest::Files;

// Bytes that differ from file to file and from chunk to chunk.
std::string Bytes(size_t size, unsigned seed) {
  std::string out(size, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (char& c : out) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    c = char(x);
  }
  return out;
}

// The two disks: what each archive holds below its directory, and where it lands.
struct DiskFile {
  std::string name;       // below "diskNN\"
  std::string installed;  // below the installation directory
  std::string bytes;
};
const std::vector<DiskFile>& Disk(int n) {
  static const std::vector<DiskFile> disk1 = {
      {"Korvanta.exe", "korvanta.exe", Bytes(1000, 1)},
      {"Data\\Maps.cbf", "data\\maps.cbf", Bytes(5 * 65536 + 123, 2)},
      {"CFG\\Options.cfg", "cfg\\options.cfg", "volume=7\r\n"},
  };
  static const std::vector<DiskFile> disk2 = {
      {"Sound\\Track1.ogg", "sound\\track1.ogg", Bytes(70000, 3)},
      {"Saves\\Readme.txt", "saves\\readme.txt", "saved games go here\r\n"},
  };
  return n == 1 ? disk1 : disk2;
}

// A write hook that holds the copy at its second chunk until the copy is cancelled (or the test
// lets it go), and counts the chunks written after the cancel.
std::atomic<int> g_chunks{0}, g_chunksAfterCancel{0};
std::atomic<bool> g_release{false};
W_Result GateHook(W_Handle, uint32_t bytes) {
  if (bytes != INST_COPY_CHUNK) return W_OK;
  if (INST_CopyCancel.load()) ++g_chunksAfterCancel;
  if (++g_chunks < 2) return W_OK;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!g_release && !INST_CopyCancel.load() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  return W_OK;
}
W_Result FullDiskHook(W_Handle, uint32_t bytes) { return bytes == INST_COPY_CHUNK ? W_ERR_GENERAL : W_OK; }

class Wizard : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_EQ(W_ComInit(), W_OK);  // the shell's link object needs it, as the program starts it
    unique_ = scratch_.substr(scratch_.find_last_of("/\\") + 1);
    medium_ = kvtest::WindowsPath(scratch_ + "/medium") + "\\";
    W_DirCreate(medium_.c_str(), nullptr);
    games_ = kvtest::WindowsPath(scratch_ + "/games");
    installDir_ = games_ + "\\Korvanta";
    name_ = "Korvanta " + unique_;
    folder_ = "Halvorin " + unique_;
    const std::pair<unsigned, std::string> texts[] = {
        {1000, ""},  {1, "Play"}, {2, "Install"}, {3, "Remove"}, {4, "Readme"}, {5, "Exit"},
        {13, "Next"}, {14, "Back"}, {15, "Cancel"}, {12, "OK"}, {10, "Install"}, {11, "Agree"},
        {20, "Welcome"}, {55, "Not enough space."}, {56, "Need %d MB."}, {116, "Next disk"},
        {141, "Yes, remove it"}, {181, "Keep settings"}, {182, "Keep saves"}, {190, "Failed."},
        {301, "NONE"}, {302, "NONE"}, {308, "0"}, {309, "2"}, {310, "Insert disk 1"}, {311, "Insert disk 2"},
        {400, "Korvanta.exe"}, {401, name_}, {402, "Korvanta"}, {404, "Korvanta"}, {405, folder_},
        {407, "Uninstall.exe"}, {408, "Uninstall"}, {411, "NONE"}, {413, "Install Path"}, {414, ""},
        {421, "3"}, {441, "NONE"}};
    for (const auto& [slot, text] : texts) ML_SetString(slot, text.c_str());
    g_App.languageId = "ENG";
    g_App.languageNumber = 1;
    Mount({{"Languages\\ENG.fnt", shelltest::Font(12)}, {"tahoma15.fnt", shelltest::Font(20)}});
    INST_LoadGuiResources();
    ASSERT_TRUE(INST_CreateTempFileList());

    // The medium: the running program and its data archive beside the disks.
    W_StrCopyN(g_App.startDir, sizeof g_App.startDir, medium_.c_str());
    g_App.startDirLength = W_StrLen(g_App.startDir);
    WriteMediumFile("setup.exe", program_);
    WriteMediumFile("setup-data.cbf", dataArchive_);
    W_StrCopyN(g_App.programPath, sizeof g_App.programPath, (medium_ + "setup.exe").c_str());
    W_StrCopyN(g_App.dataArchivePath, sizeof g_App.dataArchivePath, (medium_ + "setup-data.cbf").c_str());
    WriteDisk(1);
    WriteDisk(2);
    Start(APP_MODE_INSTALLER);
  }
  void TearDown() override {
    INST_EndWizard();
    W_SetWriteHook(nullptr);
    INST_CopyCancel.store(0);
    g_release = true;
    W_RegDeleteTree((std::string(INST_UNINSTALL_KEY) + name_).c_str());
    char path[W_MAX_PATH];
    if (INST_ProgramsPath(folder_.c_str(), path, sizeof path)) INST_DeleteTree(path, 1, nullptr, 0);
    if (INST_DesktopPath((name_ + ".lnk").c_str(), path, sizeof path)) W_FileDelete(path);
    INST_FreeTempFileList();
    g_Wizard = INST_WizardState{};
    W_ComExit();
    ShellTest::TearDown();
  }

  // A new main window with the wizard in it, as the program starts in that mode.
  void Start(int mode) {
    if (g_App.mainWindow) g_App.mainWindow->Release();
    g_App.frame = INST_Frame{};
    GUIB_WindowParams params = GUIB_MakeParams(nullptr, g_App.environment, 0, 0, 640, 284);
    g_App.mainWindow = new c_GUIB_MasterWindow(&params);
    g_App.installerMode = mode;
    g_App.running = true;
    INST_StartWizard();
    g_App.editionKey = testKey_.c_str();  // Wine's registry is shared: a key of this test's own
  }

  void WriteMediumFile(const std::string& name, const std::string& bytes) {
    const W_Handle file = W_FileCreate((medium_ + name).c_str());
    ASSERT_NE(file, 0u) << name;
    W_FileWrite(file, bytes.data(), uint32_t(bytes.size()));
    W_FileClose(file);
  }
  void WriteDisk(int n) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const DiskFile& f : Disk(n)) files.emplace_back("disk0" + std::to_string(n) + "\\" + f.name, f.bytes);
    WriteMediumFile("disk0" + std::to_string(n) + ".cbf", shelltest::ArchiveBytes(files));
  }

  // ---- Input --------------------------------------------------------------------------------
  static void Click(c_GUIB_Window* widget, int32_t x, int32_t y) {
    ASSERT_NE(widget, nullptr);
    int32_t rootX = 0, rootY = 0;
    kvpages::RootPosition(widget, &rootX, &rootY);
    x += rootX;
    y += rootY;
    c_GUIB_MasterWindow* host = g_App.mainWindow;
    host->MouseEvent(GUIB_ME_MOVE, x, y, 0);
    host->MouseEvent(GUIB_ME_LDOWN, x, y, 0);
    host->MouseEvent(GUIB_ME_LUP, x, y, 0);
    host->Update();
  }
  static void ClickCentre(c_GUIB_Window* widget) {
    int32_t w = 0, h = 0;
    ASSERT_NE(widget, nullptr);
    widget->GetSize(&w, &h);
    Click(widget, w / 2, h / 2);
  }
  static void Next() { ClickCentre(g_App.frame.next); }
  static void Previous() { ClickCentre(g_App.frame.previous); }
  static void Step(int index) { ClickCentre(g_App.frame.stepButtons[index]); }
  // Ticks the check box of the current page that is bound to the int.
  static void Toggle(const int* bound) {
    auto* page = dynamic_cast<c_INST_ItemPage*>(g_Wizard.pages[g_Wizard.currentPage]);
    ASSERT_NE(page, nullptr);
    for (int i = 0; i < page->GetCheckCount(); ++i)
      if (page->GetCheck(i).bound == bound) {
        const GUIB_Rect& box = page->GetCheck(i).box->GetBoxRect();
        return Click(page->GetCheck(i).box, (box.left + box.right) / 2, (box.top + box.bottom) / 2);
      }
    FAIL() << "no check box bound to it on page " << g_Wizard.currentPage;
  }
  // The message box open on the main window, or null.
  static c_GUIB_MessageBox* OpenBox() {
    for (const W_ListNode* n = g_App.mainWindow->GetChildren()->head; n; n = n->next)
      if (auto* box = dynamic_cast<c_GUIB_MessageBox*>(reinterpret_cast<c_GUIB_Window*>(n->key))) return box;
    return nullptr;
  }
  static std::u16string Text(const c_GUIB_Window* w) { return w && w->GetText() ? w->GetText() : u""; }

  // Frames until the condition holds; false after the time-out.
  static bool RunUntil(const std::function<bool()>& done, int seconds = 60) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      g_App.mainWindow->Update();
      std::this_thread::yield();
    }
    return true;
  }
  static bool OnPage(int page) {
    return RunUntil([page] { return g_Wizard.currentPage == page; });
  }

  // A copy held at its second chunk until g_release, so that it is under way when a test acts on it.
  void StartHeldCopy() {
    W_DirCreate(games_.c_str(), nullptr);
    g_chunks = 0;
    g_release = false;
    W_SetWriteHook(GateHook);
    StartCopy();
  }
  // From the start page to the copy page, the installation directory below games_.
  void StartCopy() {
    Step(INST_STEP_INSTALL);
    ASSERT_EQ(g_Wizard.currentPage, 1);
    Next();
    Next();
    ASSERT_EQ(g_Wizard.currentPage, INST_PAGE_DIRECTORY);
    auto* directory = dynamic_cast<c_INST_DirectoryPage*>(g_Wizard.pages[INST_PAGE_DIRECTORY]);
    ASSERT_NE(directory, nullptr);
    ASSERT_TRUE(directory->SelectDirectory(games_.c_str()));
    Next();
    ASSERT_EQ(g_Wizard.currentPage, 4);
    while (g_Wizard.currentPage != 8 && g_Wizard.currentPage != INST_PAGE_COPY) Next();
    Next();
    ASSERT_EQ(g_Wizard.currentPage, INST_PAGE_COPY);
  }
  void Install() {
    StartCopy();
    ASSERT_TRUE(OnPage(INST_PAGE_COPIED)) << "page " << g_Wizard.currentPage;
    Next();
    ASSERT_EQ(g_Wizard.currentPage, INST_PAGE_INSTALLED);
  }

  // ---- What is on the machine ----------------------------------------------------------------
  std::string Installed(const std::string& relative) const {
    const W_Handle file = W_FileOpen((installDir_ + "\\" + relative).c_str(), W_ACCESS_READ, 0);
    if (!file) return "<missing>";
    std::string out;
    char buffer[65536];
    uint32_t got = 0;
    while (W_FileRead(file, buffer, sizeof buffer, &got) == W_OK && got) out.append(buffer, got);
    W_FileClose(file);
    return out;
  }
  static bool Exists(const std::string& path) { return W_GetFileAttributes(path.c_str()) != W_INVALID_ATTRIBUTES; }
  static std::string RegText(const std::string& key, const char* value) {
    const W_Handle handle = W_RegOpenKey(key.c_str());
    if (!handle) return "<no key>";
    char text[W_MAX_PATH] = "";
    const W_Result result = W_RegGetValue(handle, value, text, sizeof text - 1);
    W_RegCloseKey(handle);
    return result == W_OK ? text : "<no value>";
  }
  std::string EntryKey() const { return std::string(INST_UNINSTALL_KEY) + name_; }
  bool DesktopLinkExists() const {
    char path[W_MAX_PATH];
    return INST_DesktopPath((name_ + ".lnk").c_str(), path, sizeof path) && Exists(path);
  }
  bool ProgramsFolderExists() const {
    char path[W_MAX_PATH];
    return INST_ProgramsPath(folder_.c_str(), path, sizeof path) && Exists(path);
  }
  // Nothing of an installation: no directory, no registry entries, no links.
  void ExpectNothingInstalled() const {
    EXPECT_FALSE(Exists(installDir_));
    EXPECT_TRUE(Exists(games_)) << "the chosen directory was there before";
    EXPECT_EQ(RegText(EntryKey(), "DisplayName"), "<no key>");
    EXPECT_EQ(RegText(testKey_, "Install Path"), "<no key>");
    EXPECT_FALSE(DesktopLinkExists());
    EXPECT_FALSE(ProgramsFolderExists());
  }

  std::string unique_, medium_, games_, installDir_, name_, folder_;
  std::string program_ = "the running setup program", dataArchive_ = "its data archive";
};

TEST_F(Wizard, InstallsBothDisksRegistersAndEndsOnTheInstalledPage) {
  W_DirCreate(games_.c_str(), nullptr);
  StartCopy();
  auto* copy = dynamic_cast<c_INST_CopyPage*>(g_Wizard.pages[INST_PAGE_COPY]);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Text(g_App.frame.next), u"Cancel");
  EXPECT_FALSE(g_App.frame.previous->GetFlags() & GUIB_WF_VISIBLE);
  ASSERT_TRUE(OnPage(INST_PAGE_COPIED));
  EXPECT_EQ(copy->GetOverallBar()->GetPos(), 100);
  EXPECT_TRUE(g_App.installed);

  for (int disk : {1, 2})
    for (const DiskFile& f : Disk(disk)) EXPECT_TRUE(Installed(f.installed) == f.bytes) << f.installed;
  EXPECT_EQ(Installed("Uninstall.exe"), program_);
  EXPECT_EQ(Installed("setup.cbf"), dataArchive_);
  EXPECT_EQ(RegText(EntryKey(), "DisplayName"), "Korvanta");
  EXPECT_EQ(RegText(EntryKey(), "UninstallString"), "\"" + installDir_ + "\\Uninstall.exe\"");
  EXPECT_EQ(RegText(testKey_, "Install Path"), installDir_);
  EXPECT_TRUE(DesktopLinkExists());
  EXPECT_TRUE(ProgramsFolderExists());
  EXPECT_EQ(std::string(g_App.programToRun), installDir_ + "\\Korvanta.exe");

  Next();
  EXPECT_EQ(g_Wizard.currentPage, INST_PAGE_INSTALLED);
  EXPECT_FALSE(g_App.frame.stepButtons[INST_STEP_RUN]->GetFlags() & GUIB_WF_DISABLED);
  EXPECT_TRUE(g_App.frame.stepButtons[INST_STEP_INSTALL]->GetFlags() & GUIB_WF_DISABLED);
}

TEST_F(Wizard, NextAndPreviousFollowTheExtraProgramsAndTheNetworkLibrary) {
  const struct {
    const char* first;  // slot 301
    bool natMissing;
    std::vector<int> forward;   // pages from 4 on
    std::vector<int> backward;  // pages from 8 back
  } cases[] = {
      {"NONE", false, {4, 8}, {8, 4, 3, 2, 1}},
      {"none", true, {4, 7, 8}, {8, 7, 4}},
      {"Extras\\Welcome.exe", false, {4, 6, 8}, {8, 6, 4}},
      {"Extras\\Welcome.exe", true, {4, 6, 7, 8}, {8, 7, 6, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.first) + (c.natMissing ? ", no network library" : ""));
    ML_SetString(301, c.first);
    Start(APP_MODE_INSTALLER);
    g_Wizard.natMissing = c.natMissing;
    Step(INST_STEP_INSTALL);
    Next();
    Next();
    Next();
    std::vector<int> seen{g_Wizard.currentPage};
    while (g_Wizard.currentPage != 8 && seen.size() < 6) {
      Next();
      seen.push_back(g_Wizard.currentPage);
    }
    EXPECT_EQ(seen, c.forward);
    seen = {g_Wizard.currentPage};
    for (size_t i = 1; i < c.backward.size(); ++i) {
      Previous();
      seen.push_back(g_Wizard.currentPage);
    }
    EXPECT_EQ(seen, c.backward);
  }
}

TEST_F(Wizard, NotEnoughOrUnreadableSpaceKeepsTheDirectoryPage) {
  const struct {
    const char* name;
    std::string required;
    std::string directory;
    std::u16string message;
  } cases[] = {
      {"far more than any drive has", "2000000000", games_, u"Not enough space.\nNeed 2000000000 MB."},
      {"a drive that is not there", "0", "Q:\\Games", u"The free space of the chosen drive cannot be read."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ML_SetString(308, c.required.c_str());
    Start(APP_MODE_INSTALLER);
    Step(INST_STEP_INSTALL);
    Next();
    Next();
    ASSERT_TRUE(dynamic_cast<c_INST_DirectoryPage*>(g_Wizard.pages[INST_PAGE_DIRECTORY])->SelectDirectory(c.directory.c_str()));
    Next();
    EXPECT_EQ(g_Wizard.currentPage, INST_PAGE_DIRECTORY);
    c_GUIB_MessageBox* box = OpenBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Text(box), c.message);
    EXPECT_EQ(box->GetButtonCount(), 1);
  }
}

TEST_F(Wizard, APickTooLongForThePathKeepsTheDirectoryPageUntilAShorterOne) {
  Step(INST_STEP_INSTALL);
  Next();
  Next();
  auto* page = dynamic_cast<c_INST_DirectoryPage*>(g_Wizard.pages[INST_PAGE_DIRECTORY]);
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(page->SelectDirectory(("C:\\" + std::string(W_MAX_PATH, 'a')).c_str()));
  Next();
  EXPECT_EQ(g_Wizard.currentPage, INST_PAGE_DIRECTORY);
  EXPECT_EQ(OpenBox(), nullptr) << "the page itself says why";
  ASSERT_TRUE(page->SelectDirectory(games_.c_str()));
  Next();
  EXPECT_EQ(g_Wizard.currentPage, 4);
  EXPECT_EQ(std::string(g_Wizard.targetDir), installDir_);
}

TEST_F(Wizard, CancellingTheCopyLeavesNothingOfThisRun) {
  g_chunksAfterCancel = 0;
  StartHeldCopy();
  // The worker is held inside the large file of disk 1.
  ASSERT_TRUE(RunUntil([] { return g_chunks >= 2; }));
  Next();  // "Cancel"
  EXPECT_EQ(g_Wizard.currentPage, INST_PAGE_CANCELLED);
  EXPECT_LE(g_chunksAfterCancel.load(), 1);
  EXPECT_EQ(INST_CopyThreadHandle(), 0u);
  ExpectNothingInstalled();
  EXPECT_EQ(Text(g_App.frame.next), u"OK");
  // Nothing comes later from the closed copy page.
  for (int i = 0; i < 5; ++i) g_App.mainWindow->Update();
  EXPECT_EQ(g_Wizard.pages[INST_PAGE_COPY], nullptr);
  Next();
  EXPECT_EQ(g_Wizard.currentPage, INST_PAGE_START);
  EXPECT_FALSE(g_App.frame.stepButtons[INST_STEP_INSTALL]->GetFlags() & GUIB_WF_DISABLED);

  // A second attempt copies everything.
  W_SetWriteHook(nullptr);
  StartCopy();
  ASSERT_TRUE(OnPage(INST_PAGE_COPIED));
  for (const DiskFile& f : Disk(2)) EXPECT_TRUE(Installed(f.installed) == f.bytes) << f.installed;
}

TEST_F(Wizard, ClosingTheWindowDuringTheCopyCleansUpLikeCancel) {
  StartHeldCopy();
  ASSERT_TRUE(RunUntil([] { return g_chunks >= 2; }));
  g_App.mainWindow->HandleWindowMessage(GUIB_WM_CLOSE, 0, 0);
  EXPECT_EQ(g_App.mainWindow->Update(), 0);
  INST_EndWizard();  // what the main loop does once the window is gone
  EXPECT_EQ(INST_CopyThreadHandle(), 0u);
  ExpectNothingInstalled();
}

TEST_F(Wizard, AMissingSecondDiskIsAskedForUntilRetryFindsIt) {
  W_DirCreate(games_.c_str(), nullptr);
  W_FileDelete((medium_ + "disk02.cbf").c_str());
  StartCopy();
  ASSERT_TRUE(RunUntil([] { return OpenBox() != nullptr; }));
  c_GUIB_MessageBox* box = OpenBox();
  EXPECT_EQ(Text(box->GetTitleBar()), u"Next disk");
  EXPECT_EQ(Text(box), u"Insert disk 2");
  EXPECT_EQ(Installed("korvanta.exe"), Disk(1)[0].bytes);
  // Retry while the disk is still missing asks again.
  ClickCentre(box->GetButton(0));
  ASSERT_TRUE(RunUntil([&] { return OpenBox() != nullptr && OpenBox() != box; }));
  EXPECT_EQ(g_Wizard.currentPage, INST_PAGE_COPY);
  WriteDisk(2);
  ClickCentre(OpenBox()->GetButton(0));
  ASSERT_TRUE(OnPage(INST_PAGE_COPIED));
  for (const DiskFile& f : Disk(2)) EXPECT_TRUE(Installed(f.installed) == f.bytes) << f.installed;
  EXPECT_EQ(RegText(EntryKey(), "DisplayName"), "Korvanta");
}

TEST_F(Wizard, GivingUpOnTheSecondDiskRemovesTheFirst) {
  W_DirCreate(games_.c_str(), nullptr);
  W_FileDelete((medium_ + "disk02.cbf").c_str());
  StartCopy();
  ASSERT_TRUE(RunUntil([] { return OpenBox() != nullptr; }));
  ClickCentre(OpenBox()->GetButton(3));  // Cancel
  EXPECT_EQ(g_Wizard.currentPage, INST_PAGE_CANCELLED);
  ExpectNothingInstalled();
}

// Stopping a copy under way asks first, however it is asked for: No lets the copy go on, Yes
// stops it and removes what it made.
class StopQuestion : public Wizard {
 protected:
  void SetUp() override {
    Wizard::SetUp();
    g_App.askBeforeStopping = true;  // as the program runs the wizard
  }
  // `stop` asks for the stop; after Yes the cancelled page shows, or the program ends.
  void AskTwice(const std::function<void()>& stop, bool ends) {
    StartHeldCopy();
    ASSERT_TRUE(RunUntil([] { return g_chunks >= 2; }));
    stop();
    c_GUIB_MessageBox* box = OpenBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Text(box->GetTitleBar()), u"Stop the installation?");
    EXPECT_EQ(box->GetButtonCount(), 2);
    stop();  // asked again while the question is open: still one question
    EXPECT_EQ(OpenBox(), box);
    EXPECT_EQ(g_Wizard.currentPage, INST_PAGE_COPY);
    EXPECT_TRUE(g_App.running);
    EXPECT_FALSE(g_App.mainWindow->IsClosed());
    EXPECT_EQ(INST_CopyCancel.load(), 0);

    ClickCentre(box->GetButton(2));  // No
    ASSERT_TRUE(RunUntil([] { return OpenBox() == nullptr; }));
    auto* copy = dynamic_cast<c_INST_CopyPage*>(g_Wizard.pages[INST_PAGE_COPY]);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->IsUnderWay());
    EXPECT_EQ(INST_CopyCancel.load(), 0);
    EXPECT_TRUE(g_App.running);

    stop();
    ASSERT_NE(OpenBox(), nullptr);
    ClickCentre(OpenBox()->GetButton(1));  // Yes
    if (ends) {
      EXPECT_FALSE(g_App.running);
      INST_EndWizard();  // what the main loop does once it has ended
    } else {
      EXPECT_EQ(g_Wizard.currentPage, INST_PAGE_CANCELLED);
      EXPECT_TRUE(g_App.running);
    }
    EXPECT_EQ(INST_CopyThreadHandle(), 0u);
    ExpectNothingInstalled();
  }
};

TEST_F(StopQuestion, CancelAsksFirst) { AskTwice([] { Next(); }, false); }

TEST_F(StopQuestion, ExitAsksFirst) { AskTwice([] { Step(INST_STEP_EXIT); }, true); }

TEST_F(StopQuestion, TheWindowsCloseBoxAsksFirst) {
  AskTwice([] { EXPECT_EQ(g_App.mainWindow->HandleWindowMessage(GUIB_WM_CLOSE, 0, 0), 1); }, true);
  EXPECT_FALSE(g_App.mainWindow->IsClosed()) << "the program closes it as it ends";
}

// Escape is the Exit button by key: it asks too, and in the open question it is the box's No.
TEST_F(StopQuestion, EscapeAsksFirstAndInTheQuestionIsNo) {
  StartHeldCopy();
  ASSERT_TRUE(RunUntil([] { return g_chunks >= 2; }));
  const auto escape = [] {
    g_App.mainWindow->KeyDown(int(GUIB_VK_ESCAPE));
    g_App.mainWindow->Update();
  };
  escape();
  ASSERT_NE(OpenBox(), nullptr);
  EXPECT_TRUE(g_App.running);
  EXPECT_EQ(INST_CopyCancel.load(), 0);
  escape();
  ASSERT_TRUE(RunUntil([] { return OpenBox() == nullptr; }));
  EXPECT_TRUE(g_App.running);
  EXPECT_EQ(INST_CopyCancel.load(), 0);
  escape();
  ASSERT_NE(OpenBox(), nullptr);
  ClickCentre(OpenBox()->GetButton(1));  // Yes
  EXPECT_FALSE(g_App.running);
  INST_EndWizard();
  EXPECT_EQ(INST_CopyThreadHandle(), 0u);
  ExpectNothingInstalled();
}

// A copy that ends by itself while the question is open takes the question away.
TEST_F(StopQuestion, AQuestionLeftOpenGoesWhenTheCopyEnds) {
  StartHeldCopy();
  ASSERT_TRUE(RunUntil([] { return g_chunks >= 2; }));
  Next();
  ASSERT_NE(OpenBox(), nullptr);
  g_release = true;
  ASSERT_TRUE(OnPage(INST_PAGE_COPIED));
  EXPECT_TRUE(RunUntil([] { return OpenBox() == nullptr; }));
  EXPECT_TRUE(g_App.running);
}

// The second half of a double click on Next is nothing: the license page is seen, and the copy
// that the last Next starts runs on (the Cancel that comes up under the pointer is not pressed).
TEST_F(Wizard, ADoubleClickOnNextTurnsOnePage) {
  const auto doubleClick = [](c_GUIB_Window* button) {
    int32_t x = 0, y = 0, w = 0, h = 0;
    button->GetSize(&w, &h);
    kvpages::RootPosition(button, &x, &y);
    for (int event : {GUIB_ME_MOVE, GUIB_ME_LDOWN, GUIB_ME_LUP, GUIB_ME_LDBLCLK, GUIB_ME_LUP})
      g_App.mainWindow->MouseEvent(event, x + w / 2, y + h / 2, 0);
    g_App.mainWindow->Update();
  };
  W_DirCreate(games_.c_str(), nullptr);
  g_chunks = 0;
  g_release = false;
  W_SetWriteHook(GateHook);
  Step(INST_STEP_INSTALL);
  doubleClick(g_App.frame.next);
  EXPECT_EQ(g_Wizard.currentPage, INST_PAGE_LICENSE);
  Next();
  auto* directory = dynamic_cast<c_INST_DirectoryPage*>(g_Wizard.pages[INST_PAGE_DIRECTORY]);
  ASSERT_NE(directory, nullptr);
  ASSERT_TRUE(directory->SelectDirectory(games_.c_str()));
  while (g_Wizard.currentPage != 8) Next();
  doubleClick(g_App.frame.next);
  ASSERT_EQ(g_Wizard.currentPage, INST_PAGE_COPY);
  // The pointer moving away leaves nothing drawn under it.
  g_App.mainWindow->MouseEvent(GUIB_ME_MOVE, 1, 1, 0);
  EXPECT_FALSE(g_App.frame.next->GetFlags() & GUIB_WF_HOVER);
  ASSERT_TRUE(RunUntil([] { return g_chunks >= 2; }));
  EXPECT_EQ(INST_CopyCancel.load(), 0);
  g_release = true;
  EXPECT_TRUE(OnPage(INST_PAGE_COPIED));
  // And on the end page's Next, one page on: the installed page, whose Play it does not press.
  doubleClick(g_App.frame.next);
  EXPECT_EQ(g_Wizard.currentPage, INST_PAGE_INSTALLED);
  EXPECT_TRUE(g_App.running);
}

// A link that cannot be made is named on the end page; the installation ends well all the same.
TEST_F(Wizard, TheEndPageNamesTheLinksThatCouldNotBeMade) {
  ML_SetString(414, std::string(W_MAX_PATH, 'm').c_str());
  ML_SetString(415, "Tools\\Editor.exe");
  ML_SetString(90, "Installed.");
  W_DirCreate(games_.c_str(), nullptr);
  StartCopy();
  ASSERT_TRUE(OnPage(INST_PAGE_COPIED));
  auto* page = dynamic_cast<c_INST_ItemPage*>(g_Wizard.pages[INST_PAGE_COPIED]);
  ASSERT_NE(page, nullptr);
  std::vector<std::u16string> texts;
  for (const W_ListNode* n = page->GetChildren()->head; n; n = n->next)
    texts.push_back(Text(reinterpret_cast<c_GUIB_Window*>(n->key)));
  std::sort(texts.begin(), texts.end());
  const std::string name(W_MAX_PATH, 'm');
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"Installed.", u"These shortcuts could not be made: " +
                                                                   std::u16string(name.begin(), name.end())}));
  EXPECT_TRUE(ProgramsFolderExists());
  EXPECT_TRUE(DesktopLinkExists());
}

// A copy that fails (the drive is full in disk 1's large file, after the program, the
// uninstaller and the data archive are written) takes back what it made; its page says what
// failed and that nothing is left, and OK leads back to the start, where Install begins anew.
TEST_F(Wizard, AFailedCopyLeavesNothingAndItsPageLeadsBackToTheStart) {
  W_DirCreate(games_.c_str(), nullptr);
  W_SetWriteHook(FullDiskHook);
  StartCopy();
  ASSERT_TRUE(OnPage(INST_PAGE_FAILED));
  auto* page = dynamic_cast<c_INST_ItemPage*>(g_Wizard.pages[INST_PAGE_FAILED]);
  ASSERT_NE(page, nullptr);
  std::vector<std::u16string> texts;
  for (const W_ListNode* n = page->GetChildren()->head; n; n = n->next)
    texts.push_back(Text(reinterpret_cast<c_GUIB_Window*>(n->key)));
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"A file cannot be written: the drive may be full.\ndata\\maps.cbf",
                                                 u"Failed.", u"What the installation had copied has been removed again."}));
  ExpectNothingInstalled();
  EXPECT_TRUE(g_App.frame.next->GetFlags() & GUIB_WF_VISIBLE);
  EXPECT_EQ(Text(g_App.frame.next), u"OK");
  EXPECT_FALSE(g_App.frame.previous->GetFlags() & GUIB_WF_VISIBLE);
  EXPECT_TRUE(g_App.frame.stepButtons[INST_STEP_INSTALL]->GetFlags() & GUIB_WF_DISABLED);
  // Later ticks send nothing more: the page stays.
  for (int i = 0; i < 5; ++i) g_App.mainWindow->Update();
  EXPECT_EQ(g_Wizard.currentPage, INST_PAGE_FAILED);

  Next();
  EXPECT_EQ(g_Wizard.currentPage, INST_PAGE_START);
  EXPECT_FALSE(g_App.frame.stepButtons[INST_STEP_INSTALL]->GetFlags() & GUIB_WF_DISABLED);
  EXPECT_EQ(g_Wizard.pages[INST_PAGE_COPY], nullptr);
  // A second attempt on a drive with room, from a disk 1 made anew, copies the new disk and
  // registers everything.
  W_SetWriteHook(nullptr);
  const std::string program = "the game's program, made anew";
  WriteMediumFile("disk01.cbf", shelltest::ArchiveBytes({{"disk01\\Korvanta.exe", program},
                                                         {"disk01\\CFG\\Options.cfg", Disk(1)[2].bytes}}));
  StartCopy();
  ASSERT_TRUE(OnPage(INST_PAGE_COPIED)) << "page " << g_Wizard.currentPage;
  EXPECT_EQ(Installed("korvanta.exe"), program);
  EXPECT_EQ(Installed("data\\maps.cbf"), "<missing>");
  for (const DiskFile& f : Disk(2)) EXPECT_TRUE(Installed(f.installed) == f.bytes) << f.installed;
  EXPECT_EQ(RegText(EntryKey(), "DisplayName"), "Korvanta");
}

// The Read me and Forum step buttons open their texts by the links' rule. Natively the desktop
// opener is a recorder of what it is handed; Windows would start real viewers.
TEST_F(Wizard, TheDocumentStepButtonsOpenOnlyWhatALinkMay) {
#ifdef _WIN32
  GTEST_SKIP() << "the opener is recorded only natively";
#else
  const std::string log = scratch_ + "/opened.txt";
  W_DirCreate(kvtest::WindowsPath(scratch_ + "/bin").c_str(), nullptr);
  kvtest::WriteFile(scratch_ + "/bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + log + "'\n");
  chmod((scratch_ + "/bin/xdg-open").c_str(), 0755);
  const char* path = std::getenv("PATH");
  const std::string savedPath = path ? path : "";
  kvtest::SetEnv("PATH", scratch_ + "/bin:/usr/bin:/bin");
  for (const char* name : {"Readme.txt", "Setup.sh", "Help.chm"}) WriteMediumFile(name, "a document?");
  g_App.languageNumber = 5;  // the Forum button is made for it only
  ML_SetString(9, "Forum");
  Start(APP_MODE_INSTALLER);
  g_App.installed = true;    // and offered once the product is installed
  INST_UpdateStepButtons(INST_PHASE_START);

  const struct {
    int button;
    unsigned slot;
    std::string text;
  } refused[] = {
      {INST_STEP_DOCUMENT, 306, medium_ + "Setup.sh"},
      {INST_STEP_DOCUMENT, 306, medium_ + "Help.chm"},
      {INST_STEP_DOCUMENT, 306, medium_ + "setup.exe"},
      {INST_STEP_EXTRA_DOCUMENT, 431, "https://forum.halvorin.example/ --new-window"},
      {INST_STEP_EXTRA_DOCUMENT, 431, "file:///bin/sh"},
      {INST_STEP_EXTRA_DOCUMENT, 431, medium_ + "Help.chm"},
  };
  for (const auto& c : refused) {
    ML_SetString(c.slot, c.text.c_str());
    Step(c.button);
  }
  // Opened last: once they have arrived, anything a refused text had started would be there too.
  ML_SetString(306, (medium_ + "Readme.txt").c_str());
  Step(INST_STEP_DOCUMENT);
  ML_SetString(431, "https://forum.halvorin.example/korvanta");
  Step(INST_STEP_EXTRA_DOCUMENT);
  // The two openers run side by side: their lines may come in either order.
  const std::string expected = scratch_ + "/medium/Readme.txt\nhttps://forum.halvorin.example/korvanta\n";
  EXPECT_TRUE(RunUntil([&] { return kvtest::FileExists(log) && kvtest::ReadFile(log).size() >= expected.size(); }, 20));
  const auto sortedLines = [](const std::string& text) {
    std::vector<std::string> lines;
    for (size_t start = 0, end; start < text.size(); start = end + 1) {
      end = std::min(text.find('\n', start), text.size());
      lines.push_back(text.substr(start, end - start));
    }
    std::sort(lines.begin(), lines.end());
    return lines;
  };
  EXPECT_EQ(sortedLines(kvtest::FileExists(log) ? kvtest::ReadFile(log) : "<nothing opened>"), sortedLines(expected));
  kvtest::SetEnv("PATH", savedPath);
#endif
}

TEST_F(Wizard, UninstallsWithAndWithoutTheKeepChoices) {
  const struct {
    bool keep;
    bool directoryStays;
  } cases[] = {{true, true}, {false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keep ? "keeping settings and saves" : "keeping nothing");
    Start(APP_MODE_INSTALLER);
    Install();
    const W_Handle save = W_FileCreate((installDir_ + "\\saves\\slot1.sav").c_str());
    ASSERT_NE(save, 0u);
    W_FileClose(save);

    // The installed program started again is the uninstaller.
    INST_DetectProduct();
    ASSERT_EQ(g_App.installerMode, APP_MODE_UNINSTALLER);
    Start(APP_MODE_UNINSTALLER);
    EXPECT_EQ(g_Wizard.currentPage, INST_PAGE_UNINSTALL_START);
    Step(INST_STEP_UNINSTALL);
    EXPECT_EQ(g_Wizard.currentPage, 15);
    Next();  // not confirmed: back to the start
    EXPECT_EQ(g_Wizard.currentPage, INST_PAGE_UNINSTALL_START);
    EXPECT_FALSE(g_App.frame.stepButtons[INST_STEP_UNINSTALL]->GetFlags() & GUIB_WF_DISABLED);
    Step(INST_STEP_UNINSTALL);
    Toggle(&g_Wizard.uninstallConfirmed);
    EXPECT_EQ(g_Wizard.uninstallConfirmed, 1);
    Next();
    ASSERT_EQ(g_Wizard.currentPage, 16);
    if (!c.keep) {
      Toggle(&g_Wizard.keepConfig);
      Toggle(&g_Wizard.keepSaves);
    }
    // Back and forth keeps the choices.
    Previous();
    Next();
    EXPECT_EQ(g_Wizard.keepConfig, c.keep ? 1 : 0);
    EXPECT_EQ(g_Wizard.keepSaves, c.keep ? 1 : 0);
    Next();
    EXPECT_EQ(g_Wizard.currentPage, INST_PAGE_REMOVED);
    EXPECT_FALSE(g_App.installed);
    EXPECT_TRUE(g_App.frame.stepButtons[INST_STEP_RUN]->GetFlags() & GUIB_WF_DISABLED);

    EXPECT_EQ(RegText(EntryKey(), "DisplayName"), "<no key>");
    EXPECT_FALSE(DesktopLinkExists());
    EXPECT_FALSE(ProgramsFolderExists());
    EXPECT_EQ(Exists(installDir_), c.directoryStays);
    EXPECT_EQ(Installed("cfg\\options.cfg") == Disk(1)[2].bytes, c.keep);
    EXPECT_EQ(Exists(installDir_ + "\\saves\\slot1.sav"), c.keep);
    EXPECT_FALSE(Exists(installDir_ + "\\korvanta.exe"));
    EXPECT_FALSE(Exists(installDir_ + "\\data"));
    EXPECT_EQ(RegText(testKey_, "Install Path") == installDir_, c.keep);
    if (Exists(installDir_)) INST_DeleteTree(installDir_.c_str(), 1, nullptr, 0);
    W_RegDeleteTree(testKey_.c_str());
  }
}

}  // namespace

namespace {

// /SILENT: the wizard goes to the copy by itself and the window shows nothing to press; closing
// the window during the copy removes what it made and ends the run as cancelled.
TEST_F(Wizard, SilentCopyClosedThroughTheWindowEndsAsCancelled) {
  W_DirCreate(games_.c_str(), nullptr);
  g_chunks = 0;
  g_release = false;
  W_SetWriteHook(GateHook);
  g_App.options.ui = APP_UI_SILENT;
  W_StrCopy(g_App.options.dir, installDir_.c_str());
  Start(APP_MODE_INSTALLER);
  ASSERT_EQ(g_Wizard.currentPage, INST_PAGE_COPY);
  EXPECT_FALSE(g_App.frame.next->GetFlags() & GUIB_WF_VISIBLE);
  EXPECT_FALSE(g_App.frame.stepButtons[INST_STEP_EXIT]->GetFlags() & GUIB_WF_VISIBLE);
  ASSERT_TRUE(RunUntil([] { return g_chunks >= 2; }));
  g_App.mainWindow->HandleWindowMessage(GUIB_WM_CLOSE, 0, 0);
  EXPECT_EQ(g_App.mainWindow->Update(), 0);
  INST_EndWizard();
  EXPECT_EQ(APP_ExitCode(g_App.outcome), APP_EXIT_CANCELLED);
  ExpectNothingInstalled();
}

// The options preset what the pages offer when the user walks through them.
TEST_F(Wizard, OptionsPresetTheDirectoryTheLinksAndTheExtras) {
  ML_SetString(301, "Extras\\Welcome.exe");
  g_App.options.noIcons = true;
  g_App.options.noExtras = true;
  W_StrCopy(g_App.options.dir, installDir_.c_str());
  Start(APP_MODE_INSTALLER);
  Step(INST_STEP_INSTALL);
  Next();
  Next();
  char dir[W_MAX_PATH] = "";
  dynamic_cast<c_INST_DirectoryPage*>(g_Wizard.pages[INST_PAGE_DIRECTORY])->GetTargetDirectory(dir);
  EXPECT_EQ(std::string(dir), installDir_);
  EXPECT_EQ(g_Wizard.desktopLink, 0);
  EXPECT_EQ(g_Wizard.programLinks, 0);
  EXPECT_EQ(g_Wizard.firstExtraWanted, 0);
  EXPECT_TRUE(g_App.running);
}

// ---- Mending -------------------------------------------------------------------------------

// An installation that stopped (here: its end line and its Uninstall entry gone, one file missing
// and one changed) is offered to go on once its folder is chosen again. Yes keeps what is whole
// (read-only here: the copy would fail on it) and copies the rest; No installs as ever.
TEST_F(Wizard, AStoppedInstallationIsOfferedToGoOnAndKeepsWhatIsWhole) {
  W_DirCreate(games_.c_str(), nullptr);
  for (const bool yes : {true, false}) {
    SCOPED_TRACE(yes ? "Yes" : "No");
    INST_CloseCopyPage();
    g_App.installed = false;
    Start(APP_MODE_INSTALLER);
    Install();
    W_RegDeleteTree(EntryKey().c_str());
    std::string record = Installed("install.lst");
    record.erase(record.rfind("E\r\n"));
    const W_Handle file = W_FileCreate((installDir_ + "\\install.lst").c_str());
    W_FileWrite(file, record.data(), uint32_t(record.size()));
    W_FileClose(file);
    W_FileDelete((installDir_ + "\\korvanta.exe").c_str());
    const W_Handle changed = W_FileCreate((installDir_ + "\\sound\\track1.ogg").c_str());
    W_FileClose(changed);
    const std::string kept = installDir_ + "\\data\\maps.cbf";
    if (yes) W_SetFileAttributes(kept.c_str(), W_ATTR_READONLY);
    g_App.installed = false;
    INST_CloseCopyPage();
    Start(APP_MODE_INSTALLER);

    Step(INST_STEP_INSTALL);
    Next();
    Next();
    ASSERT_TRUE(dynamic_cast<c_INST_DirectoryPage*>(g_Wizard.pages[INST_PAGE_DIRECTORY])->SelectDirectory(games_.c_str()));
    Next();
    c_GUIB_MessageBox* box = OpenBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Text(box->GetTitleBar()), u"Go on with the installation?");
    ClickCentre(box->GetButton(yes ? 1 : 2));
    EXPECT_EQ(g_Wizard.mend.active, yes);
    while (g_Wizard.currentPage != INST_PAGE_COPY) Next();
    ASSERT_TRUE(OnPage(INST_PAGE_COPIED)) << "page " << g_Wizard.currentPage;
    W_SetFileAttributes(kept.c_str(), 0);
    for (int disk : {1, 2})
      for (const DiskFile& f : Disk(disk)) EXPECT_TRUE(Installed(f.installed) == f.bytes) << f.installed;
    EXPECT_EQ(RegText(EntryKey(), "DisplayName"), "Korvanta");
    EXPECT_NE(Installed("install.lst").find("\r\nE\r\n"), std::string::npos);
    Next();
    INST_WizardInstallation installation;
    INST_GetInstallation(&installation);
    INST_Uninstall(&installation.record, 0, 0);
  }
}

// /REPAIR with the window goes straight to the copy of what is damaged, and registers nothing
// anew: a link the player deleted stays deleted.
TEST_F(Wizard, RepairWithTheWindowCopiesOnlyWhatIsDamaged) {
  W_DirCreate(games_.c_str(), nullptr);
  Install();
  char link[W_MAX_PATH];
  ASSERT_TRUE(INST_DesktopPath((name_ + ".lnk").c_str(), link, sizeof link));
  W_FileDelete(link);
  W_FileDelete((installDir_ + "\\sound\\track1.ogg").c_str());
  W_SetFileAttributes((installDir_ + "\\korvanta.exe").c_str(), W_ATTR_READONLY);  // whole: not written
  INST_CloseCopyPage();
  g_App.options.repair = true;
  W_StrCopyN(g_App.installDir, sizeof g_App.installDir, installDir_.c_str());
  Start(APP_MODE_UNINSTALLER);
  EXPECT_EQ(g_Wizard.currentPage, INST_PAGE_COPY);
  EXPECT_EQ(g_Wizard.mend.disks, std::vector<int>{2});
  ASSERT_TRUE(OnPage(INST_PAGE_COPIED)) << "page " << g_Wizard.currentPage;
  W_SetFileAttributes((installDir_ + "\\korvanta.exe").c_str(), 0);
  EXPECT_TRUE(Installed("sound\\track1.ogg") == Disk(2)[0].bytes);
  EXPECT_FALSE(DesktopLinkExists());
  g_App.options.repair = false;
}

}  // namespace
