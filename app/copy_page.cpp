// c_INST_CopyPage: the copy's progress on screen and its course from disk to disk. The worker
// writes the progress fields and the page reads them, both under the page's mutex.
#include <algorithm>
#include <cstring>

#include "app/app.h"
#include "app/inst_copy_page.h"
#include "app/inst_wizard.h"
#include "bigfile/bigfile.h"
#include "guib/widgets/guib_label.h"
#include "guib/widgets/guib_messagebox.h"
#include "guib/widgets/guib_progressbar.h"
#include "platform/w_string.h"
#include "platform/w_sync.h"
#include "platform/w_system.h"
#include "textdb/ml_text.h"

namespace {

constexpr GUIB_Colour kTextColour = 0xFFE7E3CE;
constexpr unsigned kTextPromptTitle = 116;
constexpr unsigned kTextDiskCount = 309;  // the prompt for disk N is this + N

template <typename T>
T* iMake(c_GUIB_Window* page, int32_t x, int32_t y, int32_t w, int32_t h) {
  GUIB_WindowParams params = GUIB_MakeParams(page, page->GetEnvironment(), x, y, w, h);
  return new T(&params);
}

c_GUIB_Label* iLabel(c_GUIB_Window* page, int32_t x, int32_t y, int32_t w, int32_t h) {
  auto* label = iMake<c_GUIB_Label>(page, x, y, w, h);
  label->SetTextColour(GUIB_COL_NORMAL, kTextColour);
  label->SetLook(0);
  label->SetBgColour(GUIB_COL_SURFACE, 0);
  return label;
}

void iPlainText(c_GUIB_Label* label, unsigned slot) {
  label->SetTextFormat(GUIB_TF_WRAP);
  const W_WChar* text = ML_GetStringW(slot);
  label->SetText(text ? text : u"");
}

int32_t iPercent(double part) { return static_cast<int32_t>(part * 100.0); }

}  // namespace

c_INST_CopyPage::c_INST_CopyPage(const GUIB_WindowParams* params) : c_GUIB_Panel(params) {
  uintptr_t element = 16;
  m_Environment->GetProperty(GUIB_EP_ELEMENT_SIZE, &element);
  const int32_t W = m_Rect.right, H = m_Rect.bottom, S = int32_t(element);
  const int32_t x = W / 10, w = W - 2 * x;
  iPlainText(iLabel(this, x, 0, w, 2 * S), 110);
  // The block of file name, file bar, label and overall bar sits in the middle of the page.
  const int32_t y = std::max(0, (H - 5 * S) / 2);
  m_FileLabel = iLabel(this, x, y, w, S);
  m_FileBar = iMake<c_GUIB_ProgressBar>(this, x, y + S, w, S);
  m_FileBar->SetProgress(0, 0);
  iPlainText(iLabel(this, x, y + 3 * S, w, S), 111);
  m_OverallBar = iMake<c_GUIB_ProgressBar>(this, x, y + 4 * S, w, S);
  m_OverallBar->SetProgress(0, 0);
  m_StatusLine = iLabel(this, x, H - S, w, S);

  m_ProgressMutex = W_MutexCreate(0);
  m_StartedEvent = W_EventCreate(1);
  // A mending copy may need only some of the disks, and finds them where the wizard says.
  m_DiskOrder = g_Wizard.mend.active ? g_Wizard.mend.disks : std::vector<int>{};
  if (m_DiskOrder.empty())
    for (int disk = 1; disk <= std::max(1, g_Wizard.diskCount); ++disk) m_DiskOrder.push_back(disk);
  m_DiskCount = int(m_DiskOrder.size());
  const bool elsewhere = g_App.diskDir[0] != 0;
  m_Disks = INST_DiskSet{elsewhere ? g_App.diskDir : g_App.startDir,
                         elsewhere ? sizeof g_App.diskDir : sizeof g_App.startDir,
                         elsewhere ? g_App.diskDirLength : g_App.startDirLength,
                         g_App.programPath,
                         g_App.dataArchivePath,
                         g_Wizard.targetDir,
                         1,
                         INST_MendPlan()};
  m_DiskIndex = 0;
  m_CurrentDisk = m_DiskOrder.front();
  iStartDisk(m_CurrentDisk);
}

c_INST_CopyPage::~c_INST_CopyPage() {
  // A worker of this page writes into its fields: it must end before they go.
  if (!m_Ended) {
    INST_CopyCancel.store(1);
    INST_JoinCopyThread();
  }
  if (m_Prompt) {
    m_Prompt->RemoveHandler(iPromptHandler);
    m_Prompt->Release();
  }
  W_MutexClose(m_ProgressMutex);
  W_EventClose(m_StartedEvent);
}

int c_INST_CopyPage::OnMessage(int code, uintptr_t param1, uintptr_t param2) {
  if (code != GUIB_MSG_TICK) return c_GUIB_Panel::OnMessage(code, param1, param2);
  iTick();
  return 1;
}

void c_INST_CopyPage::iTick() {
  if (m_Ended) return;
  if (m_MissingDisk) {
    // Said on a tick, not while the page is being built: the wizard then knows the page.
    const W_WChar* title = ML_GetStringW(kTextPromptTitle);
    const W_WChar* text = ML_GetStringW(kTextDiskCount + unsigned(m_MissingDisk));
    W_MessageBoxW(text ? text : u"", title ? title : u"", W_MB_OK);
    iFinish(INST_NOTIFY_COPY_ABANDONED);
    return;
  }
  INST_CopyProgress p;
  INST_ReadProgress(m_ProgressMutex, &m_Progress, &p);
  if (std::strcmp(p.currentName, m_ShownName) != 0) {
    W_StrCopyN(m_ShownName, sizeof m_ShownName, p.currentName);
    m_FileLabel->SetText(m_ShownName);
  }
  m_FileBar->SetProgress(p.fileSize ? iPercent(double(p.fileDone) / p.fileSize) : 0, 0);
  m_OverallBar->SetProgress(
      p.totalSize ? iPercent((double(p.totalDone) / p.totalSize + m_DiskIndex) / m_DiskCount) : 0, 0);

  if (p.state == INST_COPY_DONE) {
    INST_JoinCopyThread();
    iSetState(INST_COPY_JOINED);
    if (m_DiskIndex + 1 < m_DiskCount) {
      W_MutexLock(m_ProgressMutex, W_INFINITE);
      m_Progress.totalDone = 0;
      W_MutexUnlock(m_ProgressMutex);
      m_CurrentDisk = m_DiskOrder[size_t(++m_DiskIndex)];
      iStartDisk(m_CurrentDisk);
    } else if (g_Wizard.mend.repairing) {
      INST_FinishRepair();  // the installation stays registered as it was
      iFinish(INST_NOTIFY_COPY_DONE);
    } else {
      INST_WizardInstallation installation;
      INST_GetInstallation(&installation);
      iFinish(INST_Register(&installation.record, &g_Wizard.linksNotMade) ? INST_NOTIFY_COPY_DONE
                                                                            : INST_NOTIFY_COPY_ERROR);
    }
  } else if (p.state == INST_COPY_ERROR) {
    INST_JoinCopyThread();
    iSetState(INST_COPY_JOINED);
    iFinish(INST_NOTIFY_COPY_ERROR);
  }
}

void c_INST_CopyPage::iSetState(int32_t state) {
  W_MutexLock(m_ProgressMutex, W_INFINITE);
  m_Progress.state = state;
  W_MutexUnlock(m_ProgressMutex);
}

void c_INST_CopyPage::iStartDisk(int disk) {
  if (INST_StartDiskCopy(&m_Disks, disk, &m_Progress, m_StartedEvent, m_ProgressMutex)) {
    m_MountedDisk = disk;
    return;
  }
  m_MountedDisk = 0;  // the previous disk went before the mount of this one failed
  iShowPrompt(disk);
}

void c_INST_CopyPage::iShowPrompt(int disk) {
  if (APP_Unattended()) {
    m_MissingDisk = disk;
    return;
  }
  c_GUIB_Window* root = GetRoot();
  if (!root) {
    iFinish(INST_NOTIFY_COPY_ABANDONED);
    return;
  }
  const W_WChar* title = ML_GetStringW(kTextPromptTitle);
  const W_WChar* text = ML_GetStringW(kTextDiskCount + unsigned(disk));
  m_Prompt = GUIB_MessageBox(root, title ? title : u"", text ? text : u"", GUIB_MB_OK | GUIB_MB_CANCEL, nullptr);
  root->Release();
  if (!m_Prompt) {
    iFinish(INST_NOTIFY_COPY_ABANDONED);
    return;
  }
  m_Prompt->AddRef();
  m_Prompt->AddHandler(iPromptHandler, this);
  // Enter answers with the first button, Retry, as Tab would lead to it.
  m_Prompt->FocusButton(0);
}

int c_INST_CopyPage::iPromptHandler(c_GUIB_Window*, void* data, int code, uintptr_t param1, uintptr_t) {
  if (code != GUIB_MB_RESULT) return 0;
  auto* page = static_cast<c_INST_CopyPage*>(data);
  // The box closes itself after its answer.
  if (page->m_Prompt) page->m_Prompt->Release();
  page->m_Prompt = nullptr;
  if (page->m_Ended) return 1;
  if (param1 == GUIB_MB_OK) page->iStartDisk(page->m_CurrentDisk);
  else page->iFinish(INST_NOTIFY_COPY_ABANDONED);
  return 1;
}

void c_INST_CopyPage::iDropPrompt() {
  if (!m_Prompt) return;
  m_Prompt->RemoveHandler(iPromptHandler);
  m_Prompt->Close();
  m_Prompt->Release();
  m_Prompt = nullptr;
}

void c_INST_CopyPage::iFinish(int notification) {
  m_Ended = true;
  CallHandlers(notification, 0, 0);
}

void c_INST_CopyPage::Cancel() {
  if (m_Ended) return;
  m_Ended = true;
  INST_CopyCancel.store(1);
  INST_JoinCopyThread();
  iDropPrompt();
  // A new attempt mounts its disks afresh.
  char dirName[32];
  if (m_MountedDisk && INST_DiskNames(&m_Disks, m_MountedDisk, dirName, sizeof dirName))
    BF_UnloadArchive(m_Disks.startDir);
  m_MountedDisk = 0;
}

int32_t c_INST_CopyPage::GetFailure(char* name) const {
  INST_CopyProgress p;
  INST_ReadProgress(m_ProgressMutex, &m_Progress, &p);
  if (name) W_StrCopyN(name, W_MAX_PATH, p.currentName);
  return p.failure;
}
