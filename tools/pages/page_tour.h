// The wizard's pages as a distribution shows them, composed by the program's own code in a host
// without output: the program's start-up on a distribution folder (its data archive, the texts,
// fonts and pictures of one language), the wizard walked by its buttons as a player walks it,
// and the main window's composed surface handed over at every page. The copy page is caught
// while its first large file is held half copied; the failure page comes from a copy that finds
// its drive full; the disk prompt from a copy whose disk is not there. Nothing is installed:
// the copies are stopped, and the machine folder (KV_MACHINE, set by the caller) is the only
// place written.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "guib/graphics/guib_bitmap.h"

class c_GUIB_Window;

// One picture of the tour.
struct PAGES_Shot {
  std::string name;  // "p03-directory", "language": the wizard's page number and what it shows
  int page;          // the wizard's page number; -1 for the language dialog
  const c_GUIB_Window* host;  // the window composed, for reading what it shows
  const c_GUIB_Bitmap* surface;
  unsigned pictureSlot;  // the slot naming the frame's picture, 0 for none
};
using PAGES_ShotSink = std::function<void(const PAGES_Shot&)>;

class PAGES_Tour {
 public:
  PAGES_Tour() = default;
  PAGES_Tour(const PAGES_Tour&) = delete;
  PAGES_Tour& operator=(const PAGES_Tour&) = delete;
  ~PAGES_Tour() { Close(); }

  // Starts the platform layer, BigFile and the GUI library on the distribution folder `medium`
  // (a host path holding setup.cbf) as the program starts beside it. `scratch` is an empty host
  // folder the tour may use (a stand-in for a medium without disks).
  bool Open(const std::string& medium, const std::string& scratch, std::string* error);
  void Close();

  // The ids of the distribution's languages the program knows, in the order it finds them.
  std::vector<std::string> Languages() const;
  // The base texts with the language's on top, its captions, fonts and pictures.
  bool SetLanguage(const std::string& id, std::string* error);

  // The language dialog as the start-up shows it for the distribution's languages.
  bool ShowLanguageDialog(const PAGES_ShotSink& sink, std::string* error);
  // Every page and message box of the installer, then of the uninstaller.
  bool WalkInstaller(const PAGES_ShotSink& sink, std::string* error);
  bool WalkUninstaller(const PAGES_ShotSink& sink, std::string* error);

  // A wizard of the mode (APP_MODE_*) on its first page in a new main window, for callers that
  // walk it themselves.
  void StartWizard(int mode);
  // Ends the wizard of the last walk; the next walk starts a new one.
  void EndWalk();

 private:
  bool Shoot(const PAGES_ShotSink& sink, const std::string& what, int page, std::string* error);
  bool CopyHeld(std::string* error);

  bool m_Open = false;
  std::string m_Scratch;
  std::string m_EditionKey;
};
