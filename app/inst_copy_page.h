// Application shell: the copy page. Building it starts the copy of disk 1; its timer tick shows
// the worker's progress, moves from disk to disk, asks for a disk whose archive is missing and
// registers the installation after the last one. It tells the wizard how the copy ended with
// one of the three INST_NOTIFY_COPY_ notifications.
#pragma once

#include <cstdint>
#include <vector>

#include "guib/widgets/guib_panel.h"
#include "installer/inst_copy.h"

class c_GUIB_Label;
class c_GUIB_MessageBox;
class c_GUIB_ProgressBar;

class c_INST_CopyPage : public c_GUIB_Panel {
 public:
  // The disk count is the wizard's.
  explicit c_INST_CopyPage(const GUIB_WindowParams* params);
  // A worker still running is stopped first: it writes into this page.
  ~c_INST_CopyPage() override;
  int OnMessage(int code, uintptr_t param1, uintptr_t param2) override;

  // Stops the copy: the worker ends within one chunk and is waited for, an open disk prompt is
  // closed, and the current disk's archive is unmounted. Afterwards the page stays as it is
  // and sends nothing more.
  void Cancel();
  // True until the page has sent its notification (or was cancelled): the copy has not ended.
  bool IsUnderWay() const { return !m_Ended; }
  // Why the copy failed (INST_COPY_FAIL_*) and the file concerned (W_MAX_PATH bytes).
  int32_t GetFailure(char* name) const;

  // The disk whose archive an unattended copy found missing (it asks nobody and gives up), or 0.
  int GetMissingDisk() const { return m_MissingDisk; }
  int GetCurrentDisk() const { return m_CurrentDisk; }
  c_GUIB_ProgressBar* GetFileBar() const { return m_FileBar; }
  c_GUIB_ProgressBar* GetOverallBar() const { return m_OverallBar; }
  c_GUIB_Label* GetFileLabel() const { return m_FileLabel; }
  c_GUIB_MessageBox* GetDiskPrompt() const { return m_Prompt; }

 private:
  static int iPromptHandler(c_GUIB_Window* sender, void* page, int code, uintptr_t param1, uintptr_t param2);
  void iTick();
  // Starts disk N, or asks for it when its archive cannot be mounted.
  void iStartDisk(int disk);
  void iShowPrompt(int disk);
  void iDropPrompt();
  // Marks the end and tells the wizard.
  void iFinish(int notification);
  void iSetState(int32_t state);

  c_GUIB_ProgressBar* m_OverallBar = nullptr;
  c_GUIB_ProgressBar* m_FileBar = nullptr;
  c_GUIB_Label* m_FileLabel = nullptr;
  c_GUIB_Label* m_StatusLine = nullptr;
  int m_CurrentDisk = 1;  // the disk number being copied
  int m_DiskCount = 1;    // disks this copy needs (m_DiskOrder)
  int m_DiskIndex = 0;    // of m_CurrentDisk in m_DiskOrder
  std::vector<int> m_DiskOrder;
  int m_MountedDisk = 0;  // the disk whose archive this page has mounted, 0 for none
  INST_DiskSet m_Disks{};
  W_Handle m_StartedEvent = 0;
  W_Handle m_ProgressMutex = 0;
  INST_CopyProgress m_Progress{};  // the worker's fields, under m_ProgressMutex
  char m_ShownName[W_MAX_PATH] = "";
  c_GUIB_MessageBox* m_Prompt = nullptr;  // held while open
  int m_MissingDisk = 0;
  bool m_Ended = false;
};
