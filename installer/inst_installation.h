// Installer engine: the registration of a finished installation (the Uninstall entry, the shell
// links, the product key with the installation directory, the version record) and the removal
// of an installation, which keeps the player's configuration and saved games when asked.
#pragma once

#include <string>
#include <vector>

#include "platform/w_base.h"

// The key of the Windows list of installed programs; the product's entry is text 401 below it.
inline constexpr const char* INST_UNINSTALL_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// The values of the product's Uninstall entry: what the list of installed programs and package
// tools read. Registration writes them all, removal deletes them with the entry.
inline constexpr const char* INST_UNINSTALL_VALUES[] = {
    "DisplayName",  "UninstallString", "QuietUninstallString", "InstallLocation", "DisplayIcon",
    "DisplayVersion", "Publisher",     "EstimatedSize",        "NoModify",        "NoRepair",
    "ModifyPath",   "InstallSource"};
// The uninstaller's option that mends the installation from the medium (ModifyPath).
inline constexpr const char* INST_REPAIR_OPTION = "/REPAIR";
// The publisher the entry names when text 403 is not set.
inline constexpr const char* INST_DEFAULT_PUBLISHER = "Halvorin";

// What registration and removal are told by the shell: the installation and the wizard's choices.
struct INST_Installation {
  const char* installDir;   // the directory the product was copied into
  const char* mainProgram;  // installDir, a backslash and text 400
  const char* editionKey;   // the edition's product key (INST_EditionKey)
  int desktopLink;          // a link on the desktop was chosen
  int programLinks;         // links in the Start menu were chosen
  int languageNumber;       // the chosen language
  int distributionCode;     // the chosen language's distribution code, 0 for none
  // The folder the disks were installed from (ending in a backslash), or null: the Uninstall
  // entry names it (InstallSource), where a repair looks for the disks.
  const char* mediumDir = nullptr;
};

// The canonical form of an installation directory (absolute on a drive, "." and ".." resolved,
// no final backslash) in `out`, and 1; 0 for anything removal must never work in: a path that is
// not on a drive (a share, a device, a verbatim path), a drive's root, a component that Windows
// would read otherwise than written, the Windows or system folder, Program Files, the Desktop,
// the Start menu's Programs, or any folder that holds one of those (the profile, the Start menu).
int INST_InstallationRoot(const char* dir, char* out, size_t capacity);

// The first of the texts that name something inside the installation directory (400, 404, 407,
// 415) that is set but breaks the rule of names from a medium (INST_IsSafeName); 0 when none does.
unsigned INST_UnsafeNameText();

// 0 for a null or empty text and for "NONE" in any letter case, else 1.
int INST_TextIsSet(const char* text);

// Registers the finished installation. The Uninstall entry names the uninstaller three times: as
// it is (UninstallString), quoted with /VERYSILENT for an unattended removal
// (QuietUninstallString) and quoted with /REPAIR for mending (ModifyPath, with NoRepair 0); its
// size is the sum of the recorded files in KB. Failures of single keys, links or copies are
// passed over; the result is always 1. Files it copies into the installation directory are added
// to the installation record with their sums, and the record's end line closes it. The links are
// named by the language's wide texts (INST_LinkFileName, and the Start-menu folder by
// INST_SafeFileName); *linksNotMade, when given, gets the names of the links that still could not
// be made, separated by ", " (empty when every one was made).
int INST_Register(const INST_Installation* installation, std::u16string* linksNotMade = nullptr);

// A repair's part of the registration: copies again from the medium those of the files the
// registration copies in (the links' icons and the fourth link's file) that `names` (relative to
// the installation directory) lists, recording them as the registration does.
void INST_RepairRegisteredCopies(const INST_Installation* installation, const std::vector<std::string>& names);

// Removes the Start-menu folder, the desktop link, the Uninstall entry, the product key (unless
// the configuration is kept) and what the installation record lists below the directory of the
// main program; the top-level directories CFG and SAVES stay when asked. An installation without
// a record is removed as a whole tree, but only where its directory holds the uninstaller. What
// cannot be deleted now is left to the next restart on the NT family.
void INST_Uninstall(const INST_Installation* installation, int keepSaves, int keepConfig);

// 1 when the folder holds nothing but folders a removal keeps (CFG, SAVES, in any letter case),
// and at least one: what a removal that kept them left of this product.
int INST_HoldsOnlyKeptFolders(const char* dir);

// Removes the directory with everything in it except, at its top level, the directories named in
// keep (upper case). clearReadOnly: read-only entries lose the flag first. 1 when everything,
// the directory itself included, is gone; 0 otherwise, and without touching anything for an
// empty path, a single backslash or a drive ("C:" or "C:\").
int INST_DeleteTree(const char* path, int clearReadOnly, const char* const* keep, int keepCount);
