#include "tools/pages/page_tour.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "app/app.h"
#include "app/inst_copy_page.h"
#include "app/inst_gui.h"
#include "app/inst_language.h"
#include "app/inst_pages.h"
#include "app/inst_wizard.h"
#include "bigfile/bigfile.h"
#include "guib/widgets/guib_button.h"
#include "guib/widgets/guib_checkbox.h"
#include "guib/widgets/guib_environment.h"
#include "guib/widgets/guib_master.h"
#include "guib/widgets/guib_messagebox.h"
#include "installer/inst_copy.h"
#include "installer/inst_temp.h"
#include "platform/w_file.h"
#include "platform/w_shell.h"
#include "platform/w_string.h"
#include "textdb/ml_text.h"
#include "tools/pages/widget_place.h"

namespace {

const ML_FileAccess kTextFiles{[](const char* name) -> W_Handle { return BF_Open(name, 0); }, BF_GetSize, BF_Read,
                               BF_Close};
constexpr auto kPatience = std::chrono::seconds(60);

// Holds the copy a few megabytes in (at its 48th whole chunk), or after a few hundred writes on
// a disk of small files, until the copy is cancelled: the copy page shows its bars and the
// file's name part way.
constexpr int kHeldAtChunk = 48;
std::atomic<int> g_Chunks{0};
std::atomic<int> g_Writes{0};
W_Result HoldHook(W_Handle, uint32_t bytes) {
  const int chunks = bytes == INST_COPY_CHUNK ? ++g_Chunks : g_Chunks.load();
  if (chunks < kHeldAtChunk && ++g_Writes < 8 * kHeldAtChunk) return W_OK;
  g_Chunks = kHeldAtChunk;
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!INST_CopyCancel.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  return W_OK;
}
bool CopyIsHeld() { return g_Chunks >= kHeldAtChunk; }
// Every chunk fails to write, as on a full drive.
W_Result FullDiskHook(W_Handle, uint32_t bytes) { return bytes == INST_COPY_CHUNK ? W_ERR_GENERAL : W_OK; }

// A host path as the POSIX backend names it: below drive Z:, the host's root.
std::string WindowsPath(const std::string& hostPath) {
  std::string path = "Z:";
  for (const char c : hostPath) path += c == '/' ? '\\' : c;
  if (path.back() != '\\') path += '\\';
  return path;
}

void SetPath(char* field, size_t size, const std::string& value) { W_StrCopyN(field, int(size), value.c_str()); }

// A click in the middle of the widget, and the pointer away again, so that no button is
// pictured under it.
void ClickCentre(c_GUIB_Window* widget) {
  if (!widget) return;
  int32_t x = 0, y = 0, w = 0, h = 0;
  widget->GetSize(&w, &h);
  kvpages::RootPosition(widget, &x, &y);
  c_GUIB_MasterWindow* host = g_App.mainWindow;
  host->MouseEvent(GUIB_ME_MOVE, x + w / 2, y + h / 2, 0);
  host->MouseEvent(GUIB_ME_LDOWN, x + w / 2, y + h / 2, 0);
  host->MouseEvent(GUIB_ME_LUP, x + w / 2, y + h / 2, 0);
  host->MouseEvent(GUIB_ME_MOVE, 0, 0, 0);
  host->Update();
}
void Next() { ClickCentre(g_App.frame.next); }

// The message box open on the main window, or null.
c_GUIB_MessageBox* OpenBox() {
  for (const W_ListNode* n = g_App.mainWindow->GetChildren()->head; n; n = n->next)
    if (auto* box = dynamic_cast<c_GUIB_MessageBox*>(reinterpret_cast<c_GUIB_Window*>(n->key))) return box;
  return nullptr;
}
// Answers the open box with the button of the flag's slot and lets it close.
void Answer(int slot) {
  if (c_GUIB_MessageBox* box = OpenBox()) ClickCentre(box->GetButton(slot));
  for (int i = 0; i < 3; ++i) g_App.mainWindow->Update();
}

// The short name of what a page number shows.
const char* PageName(int page) {
  switch (page) {
    case 0: return "start";
    case 1: return "install";
    case 2: return "license";
    case 3: return "directory";
    case 4: return "links";
    case 6: return "extras";
    case 7: return "network";
    case 8: return "ready";
    case 9: return "copy";
    case 10: return "copied";
    case 11: return "failed";
    case 12: return "cancelled";
    case 13: return "installed";
    case 14: return "uninstaller";
    case 15: return "confirm";
    case 16: return "keep";
    case 18: return "removed";
    default: return "page";
  }
}

// Install on the start page, then Next up to the ready page (8).
bool WalkToReady() {
  ClickCentre(g_App.frame.stepButtons[INST_STEP_INSTALL]);
  for (int i = 0; i < 10 && g_Wizard.currentPage != 8; ++i) Next();
  return g_Wizard.currentPage == 8;
}

template <typename Done>
bool RunUntil(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!done() && std::chrono::steady_clock::now() < deadline) g_App.mainWindow->Update();
  return done();
}

}  // namespace

bool PAGES_Tour::Open(const std::string& medium, const std::string& scratch, std::string* error) {
  Close();
  g_App = APP_State{};
  const W_StartupRecord record{12, "inst.log", nullptr};
  if (W_Init(&record) != W_OK) {
    *error = "the platform layer does not start";
    return false;
  }
  const BF_Config config{"*.cbf", nullptr, nullptr, 1, 1, 0, 0, 0, nullptr};
  if (!BF_Init(&config)) {
    W_Exit();
    *error = "the archive layer does not start";
    return false;
  }
  m_Open = true;
  m_Scratch = scratch;
  ML_SetFileAccess(&kTextFiles);
  INST_CreateTempFileList();
  W_ComInit();

  // The medium as the program finds it beside itself; the data archive is read where it is.
  const std::string start = WindowsPath(medium);
  SetPath(g_App.startDir, sizeof g_App.startDir, start);
  g_App.startDirLength = W_StrLen(g_App.startDir);
  SetPath(g_App.programPath, sizeof g_App.programPath, start + "setup.cbf");
  SetPath(g_App.dataArchivePath, sizeof g_App.dataArchivePath, start + "setup.cbf");
  if (BF_LoadArchive(g_App.dataArchivePath, BF_MOUNT_NORMAL) != 0) {
    *error = "'" + medium + "/setup.cbf' cannot be read as an archive";
    Close();
    return false;
  }
  if (!APP_StartGui()) {
    *error = "the GUI library does not start (is tahoma08.fnt in setup.cbf?)";
    Close();
    return false;
  }
  m_EditionKey = "SOFTWARE\\KV_PageTour\\" + std::to_string(W_GetTicks());
  return true;
}

void PAGES_Tour::Close() {
  if (!m_Open) return;
  EndWalk();
  if (g_App.mainWindow) g_App.mainWindow->Release();
  if (g_App.menuFont) g_App.menuFont->Release();
  GUIB_Exit();
  ML_Free();
  BF_Exit();
  INST_FreeTempFileList();
  W_ComExit();
  W_Exit();
  g_App = APP_State{};
  m_Open = false;
}

std::vector<std::string> PAGES_Tour::Languages() const {
  int rows[INST_MAX_CANDIDATES];
  const INST_Candidates found = INST_FindLanguageCandidates(rows, INST_MAX_CANDIDATES);
  std::vector<std::string> ids;
  for (int i = 0; i < found.count; ++i) ids.push_back(INST_Languages[rows[i]].id);
  return ids;
}

bool PAGES_Tour::SetLanguage(const std::string& id, std::string* error) {
  const ML_Definition base{"ENG", "Data.txt"};
  if (!ML_Load(&base)) {
    *error = "Data.txt of setup.cbf does not load (kvtool text check shows why)";
    return false;
  }
  int row = -1;
  for (int r = 0; r < INST_LANGUAGE_COUNT; ++r)
    if (id == INST_Languages[r].id) row = r;
  if (row < 0) {
    *error = "'" + id + "' is no language id the program knows";
    return false;
  }
  INST_SetLanguage(row);
  const std::string file = "Languages\\" + id + ".txt";
  const ML_Definition language{g_App.languageId, file.c_str()};
  if (!ML_LoadLanguage(&language)) {
    *error = file + " of setup.cbf does not load (kvtool text check shows why)";
    return false;
  }
  APP_TranslateCaptions();
  if (g_App.menuFont) g_App.menuFont->Release();
  g_App.menuFont = nullptr;
  INST_LoadGuiResources();
  return true;
}

void PAGES_Tour::StartWizard(int mode) {
  EndWalk();
  if (g_App.mainWindow) g_App.mainWindow->Release();
  g_App.frame = INST_Frame{};
  GUIB_WindowParams params = GUIB_MakeParams(nullptr, g_App.environment, 0, 0, INST_WINDOW_WIDTH, INST_WINDOW_HEIGHT);
  g_App.mainWindow = new c_GUIB_MasterWindow(&params);
  g_App.installerMode = mode;
  g_App.running = true;
  INST_StartWizard();
  g_App.editionKey = m_EditionKey.c_str();
}

void PAGES_Tour::EndWalk() {
  if (!g_App.mainWindow) return;
  INST_EndWizard();
  W_SetWriteHook(nullptr);
  INST_CopyCancel.store(0);
  g_Wizard = INST_WizardState{};
  g_App.askBeforeStopping = false;
}

bool PAGES_Tour::Shoot(const PAGES_ShotSink& sink, const std::string& what, int page, std::string* error) {
  if (g_Wizard.currentPage != page) {
    *error = "the wizard shows page " + std::to_string(g_Wizard.currentPage) + " where page " +
             std::to_string(page) + " (" + what + ") was due";
    return false;
  }
  for (int i = 0; i < 3; ++i) g_App.mainWindow->Update();
  const c_GUIB_Bitmap* surface = g_App.mainWindow->GetComposedSurface();
  if (!surface) {
    *error = "the main window composed nothing";
    return false;
  }
  char number[8];
  W_Format(number, sizeof number, "p%02d-", page);
  sink(PAGES_Shot{number + what, page, g_App.mainWindow, surface, g_App.frame.pictureSlot});
  return true;
}

bool PAGES_Tour::CopyHeld(std::string* error) {
  g_Chunks = 0;
  g_Writes = 0;
  W_SetWriteHook(HoldHook);
  Next();
  if (!RunUntil([] { return CopyIsHeld() || g_Wizard.currentPage != INST_PAGE_COPY; }) || !CopyIsHeld()) {
    *error = "the copy of disk 1 did not start (page " + std::to_string(g_Wizard.currentPage) + ")";
    return false;
  }
  return true;
}

bool PAGES_Tour::WalkInstaller(const PAGES_ShotSink& sink, std::string* error) {
  g_App.installed = false;
  StartWizard(APP_MODE_INSTALLER);
  // The network page shows only where the NAT helper is missing: here always.
  g_Wizard.natMissing = true;
  if (!Shoot(sink, PageName(0), 0, error)) return false;
  ClickCentre(g_App.frame.stepButtons[INST_STEP_INSTALL]);
  if (!Shoot(sink, PageName(1), 1, error)) return false;
  Next();
  if (!Shoot(sink, PageName(2), 2, error)) return false;
  Next();
  if (!Shoot(sink, PageName(3), 3, error)) return false;

  auto* directory = dynamic_cast<c_INST_DirectoryPage*>(g_Wizard.pages[INST_PAGE_DIRECTORY]);
  if (!directory) {
    *error = "page 3 is no directory page";
    return false;
  }
  // A pick too long to install into says so in the path's line; a long one shows its end.
  directory->SelectDirectory(("C:\\" + std::string(W_MAX_PATH, 'a')).c_str());
  if (!Shoot(sink, "directory-too-long", 3, error)) return false;
  std::string deep = "C:\\Games";
  for (int i = 0; i < 8; ++i) deep += "\\Studio folder " + std::to_string(i);
  directory->SelectDirectory(deep.c_str());
  if (!Shoot(sink, "directory-long-path", 3, error)) return false;
  W_DirCreate("C:\\Games", nullptr);
  directory->SelectDirectory("C:\\Games");
  // More room than a drive has (about 95 TB, a fixed figure, so that the picture is the same on
  // every machine): the space check's message.
  const int required = g_Wizard.requiredSpace;
  g_Wizard.requiredSpace = 99999999;
  Next();
  if (!OpenBox()) {
    *error = "the space check showed no message";
    return false;
  }
  if (!Shoot(sink, "no-room", 3, error)) return false;
  Answer(0);
  // Whatever room this machine has, the walk goes on.
  g_Wizard.requiredSpace = 0;
  // An installation there that stopped before its end: the question whether to go on, then No.
  const std::string stopped = std::string("C:\\Games\\") + ML_GetString(404);
  const std::string stoppedRecord = stopped + "\\install.lst";
  W_DirCreate(stopped.c_str(), nullptr);
  const W_Handle record = W_FileCreate(stoppedRecord.c_str());
  W_FileWrite(record, "KVINST 1\r\nV 2\r\n", 16);
  W_FileClose(record);
  Next();
  const bool asked = OpenBox() != nullptr;
  const bool shotResume = asked && Shoot(sink, "resume-question", 4, error);
  Answer(2);  // No
  W_FileDelete(stoppedRecord.c_str());
  W_DirRemove(stopped.c_str());
  if (!asked) *error = "an unfinished installation in the folder was not offered to go on";
  if (!shotResume) return false;
  if (!Shoot(sink, PageName(4), 4, error)) return false;
  // The options the distribution offers (6, 7), then the ready page.
  while (g_Wizard.currentPage != 8) {
    const int before = g_Wizard.currentPage;
    Next();
    if (g_Wizard.currentPage <= before) {
      *error = "Next on page " + std::to_string(before) + " did not lead on";
      return false;
    }
    if (g_Wizard.currentPage != 8 && !Shoot(sink, PageName(g_Wizard.currentPage), g_Wizard.currentPage, error))
      return false;
  }
  if (!Shoot(sink, PageName(8), 8, error)) return false;
  g_Wizard.requiredSpace = required;

  // The copy part way; Cancel asks first, as in the program; Yes leads to the cancelled page.
  if (!CopyHeld(error) || !Shoot(sink, PageName(9), INST_PAGE_COPY, error)) return false;
  g_App.askBeforeStopping = true;
  Next();
  if (!OpenBox()) {
    *error = "Cancel during the copy asked nothing";
    return false;
  }
  if (!Shoot(sink, "stop-question", INST_PAGE_COPY, error)) return false;
  Answer(1);  // Yes
  g_App.askBeforeStopping = false;
  W_SetWriteHook(nullptr);
  if (!Shoot(sink, PageName(12), INST_PAGE_CANCELLED, error)) return false;

  // An attempt that fails on a full drive: the failure page with its reason.
  Next();
  if (!WalkToReady()) {
    *error = "a second attempt did not reach the ready page";
    return false;
  }
  W_SetWriteHook(FullDiskHook);
  Next();
  RunUntil([] { return g_Wizard.currentPage == INST_PAGE_FAILED; });
  W_SetWriteHook(nullptr);
  if (!Shoot(sink, PageName(11), INST_PAGE_FAILED, error)) return false;

  // A medium without its disks: the prompt for disk 1. Its Cancel gives the disk up.
  Next();
  if (!WalkToReady()) {
    *error = "a third attempt did not reach the ready page";
    return false;
  }
  // Files of the start directory are named by writing at its length: only that much is its own.
  const std::string medium(g_App.startDir, size_t(g_App.startDirLength));
  SetPath(g_App.startDir, sizeof g_App.startDir, WindowsPath(m_Scratch));
  g_App.startDirLength = W_StrLen(g_App.startDir);
  Next();
  const bool prompted = RunUntil([] {
    auto* copy = dynamic_cast<c_INST_CopyPage*>(g_Wizard.pages[INST_PAGE_COPY]);
    return copy && copy->GetDiskPrompt();
  });
  const bool shot = prompted && Shoot(sink, "disk-prompt", INST_PAGE_COPY, error);
  Answer(3);  // Cancel
  SetPath(g_App.startDir, sizeof g_App.startDir, medium);
  g_App.startDirLength = W_StrLen(g_App.startDir);
  if (!prompted) *error = "a copy without its disk asked for none";
  if (!shot) return false;

  // The ends of a copy, shown as the wizard shows them after one: with the extra programs
  // chosen as the walk left them, then with each other choice the distribution offers.
  const bool firstOffered = g_Wizard.firstExtraPresent, secondOffered = INST_TextIsSet(ML_GetString(302));
  const int firstWanted = g_Wizard.firstExtraWanted, secondWanted = g_Wizard.secondExtraWanted;
  struct Look {
    int first, second;
    const char* name;
  };
  const Look looks[] = {{firstWanted, secondWanted, "copied"},
                        {0, 0, "copied-nothing-to-run"},
                        {1, 0, "copied-first-extra"},
                        {0, 1, "copied-second-extra"},
                        {1, 1, "copied-both-extras"}};
  for (const Look& look : looks) {
    if ((look.first && !firstOffered) || (look.second && !secondOffered)) continue;
    if (&look != looks && look.first == firstWanted && look.second == secondWanted) continue;
    g_Wizard.firstExtraWanted = look.first;
    g_Wizard.secondExtraWanted = look.second;
    INST_ShowPage(INST_PAGE_COPIED);
    if (!Shoot(sink, look.name, INST_PAGE_COPIED, error)) return false;
  }
  g_App.installed = true;
  INST_UpdateStepButtons(INST_PHASE_START);
  INST_ShowPage(INST_PAGE_INSTALLED);
  return Shoot(sink, PageName(13), INST_PAGE_INSTALLED, error);
}

bool PAGES_Tour::WalkUninstaller(const PAGES_ShotSink& sink, std::string* error) {
  g_App.installed = true;
  StartWizard(APP_MODE_UNINSTALLER);
  if (!Shoot(sink, PageName(14), INST_PAGE_UNINSTALL_START, error)) return false;
  ClickCentre(g_App.frame.stepButtons[INST_STEP_UNINSTALL]);
  auto* confirm = dynamic_cast<c_INST_ItemPage*>(g_Wizard.pages[15]);
  if (!confirm || confirm->GetCheckCount() != 1) {
    *error = "page 15 holds no confirmation check box";
    return false;
  }
  // Ticked, as the player confirms.
  c_GUIB_Window* box = confirm->GetCheck(0).box;
  const GUIB_Rect& tick = confirm->GetCheck(0).box->GetBoxRect();
  int32_t x = 0, y = 0;
  kvpages::RootPosition(box, &x, &y);
  x += (tick.left + tick.right) / 2;
  y += (tick.top + tick.bottom) / 2;
  g_App.mainWindow->MouseEvent(GUIB_ME_MOVE, x, y, 0);
  g_App.mainWindow->MouseEvent(GUIB_ME_LDOWN, x, y, 0);
  g_App.mainWindow->MouseEvent(GUIB_ME_LUP, x, y, 0);
  g_App.mainWindow->MouseEvent(GUIB_ME_MOVE, 0, 0, 0);
  if (!Shoot(sink, PageName(15), 15, error)) return false;
  Next();
  if (!Shoot(sink, PageName(16), 16, error)) return false;
  // The end, without removing anything.
  INST_ShowPage(INST_PAGE_REMOVED);
  return Shoot(sink, PageName(18), INST_PAGE_REMOVED, error);
}

bool PAGES_Tour::ShowLanguageDialog(const PAGES_ShotSink& sink, std::string* error) {
  int rows[INST_MAX_CANDIDATES];
  const INST_Candidates found = INST_FindLanguageCandidates(rows, INST_MAX_CANDIDATES);
  if (found.count == 0) {
    *error = "setup.cbf holds no language the program knows (Languages\\<ID>.txt)";
    return false;
  }
  INST_LanguageDialog dialog;
  int32_t width = 0, height = 0;
  INST_LanguageDialogSize(found.count, &width, &height);
  GUIB_WindowParams params = GUIB_MakeParams(nullptr, g_App.environment, 0, 0, width, height);
  dialog.window = new c_GUIB_MasterWindow(&params);
  INST_BuildLanguageDialog(&dialog, found.count, rows);
  for (int i = 0; i < 3; ++i) dialog.window->Update();
  const c_GUIB_Bitmap* surface = dialog.window->GetComposedSurface();
  if (surface) sink(PAGES_Shot{"language", -1, dialog.window, surface, 0});
  dialog.window->Release();
  if (!surface) *error = "the language dialog composed nothing";
  return surface != nullptr;
}
