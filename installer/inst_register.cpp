// Registration of a finished installation: the Uninstall entry, the shell links with the files
// they need from the medium, the product key and the version record.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "installer/inst_installation.h"
#include "installer/inst_link_name.h"
#include "installer/inst_record.h"
#include "installer/inst_temp.h"
#include "installer/inst_verify.h"
#include "installer/inst_version.h"
#include "platform/w_file.h"
#include "platform/w_registry.h"
#include "platform/w_string.h"
#include "platform/w_tree.h"
#include "textdb/ml_text.h"

namespace {

const char* iText(unsigned slot) {
  const char* text = ML_GetString(slot);
  return text ? text : "";
}

int32_t iNumber(unsigned slot) {
  int32_t value = 0;
  return ML_GetNumber(slot, &value) ? value : 0;
}

const W_WChar* iWide(unsigned slot) {
  const W_WChar* text = ML_GetStringW(slot);
  return text ? text : u"";
}

class iRegistration {
 public:
  iRegistration(const INST_Installation& in, std::u16string* notMade) : in_(in), notMade_(notMade) {
    dir_ = in.installDir ? in.installDir : "";
    if (dir_.empty() || dir_.back() != '\\') dir_ += '\\';
    // Copies join the record of the copy; without one the installation is not recorded at all.
    INST_Record existing;
    if (in.installDir && INST_ReadRecord(in.installDir, &existing) == INST_RECORD_READ)
      INST_RecordOpen(&record_, in.installDir, false);
  }
  ~iRegistration() { INST_RecordClose(&record_); }

  void UninstallEntry() {
    const W_Handle entry = W_RegCreateKey(EntryKey().c_str());
    if (!entry) return;
    const std::string uninstaller = dir_ + iText(407);
    W_RegSetString(entry, "DisplayName", iText(402));
    // Quoted: Windows would take an unquoted path with a blank for a program named by its first
    // part ("C:\Program.exe") and run that instead.
    W_RegSetString(entry, "UninstallString", ("\"" + uninstaller + "\"").c_str());
    W_RegSetString(entry, "QuietUninstallString", ("\"" + uninstaller + "\" /VERYSILENT").c_str());
    W_RegSetString(entry, "InstallLocation", in_.installDir);
    W_RegSetString(entry, "DisplayIcon", in_.mainProgram);
    const INST_VersionInfo version = iVersion(in_);
    W_RegSetString(entry, "DisplayVersion", version.patchName ? version.patchName : version.mainName);
    W_RegSetString(entry, "Publisher", ML_IsSet(403) ? iText(403) : INST_DEFAULT_PUBLISHER);
    W_RegSetDword(entry, "NoModify", 1);
    // Mending: the uninstaller copies again from the medium what is missing or changed.
    W_RegSetDword(entry, "NoRepair", 0);
    W_RegSetString(entry, "ModifyPath", ("\"" + uninstaller + "\" " + INST_REPAIR_OPTION).c_str());
    if (in_.mediumDir && *in_.mediumDir) W_RegSetString(entry, "InstallSource", in_.mediumDir);
    W_RegCloseKey(entry);
  }

  // Once the last file is in: the kilobytes of every file the record lists.
  void EstimatedSize() {
    INST_RecordClose(&record_);  // every copy is written: the record is whole
    INST_Record record;
    if (!in_.installDir || INST_ReadRecord(in_.installDir, &record) != INST_RECORD_READ) return;
    uint64_t bytes = 0;
    for (const std::string& file : record.files) {
      // A file that arrived whole has its size in the record: what the copy wrote, with no look
      // at the disk for each of thousands of files. Any other is looked at below the directory's
      // handle, so a link standing in a file's place counts nothing.
      if (const INST_FileSum* sum = INST_FindSum(record, file.c_str())) {
        bytes += sum->size;
        continue;
      }
      uint64_t size = 0;
      if (W_TreeFileSize(root_.get(), file.c_str(), &size) == W_OK) bytes += size;
    }
    const W_Handle entry = W_RegOpenKey(EntryKey().c_str());
    if (!entry) return;
    W_RegSetDword(entry, "EstimatedSize", static_cast<uint32_t>(std::min<uint64_t>((bytes + 1023) / 1024, UINT32_MAX)));
    W_RegCloseKey(entry);
  }

  void DesktopLink() {
    const std::u16string link = INST_LinkFileName(iWide(401), in_.mainProgram);
    if (link.empty() ||
        !INST_DesktopLinkW(link.c_str(), in_.mainProgram, iText(402), in_.installDir, in_.mainProgram, 0, nullptr))
      NotMade(401);
  }

  void ProgramLinks() {
    const std::string uninstaller = dir_ + iText(407);
    Link(401, in_.mainProgram, iText(402), in_.installDir, in_.mainProgram, nullptr);
    Link(408, uninstaller.c_str(), nullptr, in_.installDir, uninstaller.c_str(), nullptr);
    if (INST_TextIsSet(iText(411))) {
      const std::string icon = CopyIn(iText(411));
      Link(410, iText(409), nullptr, in_.installDir, icon.c_str(), nullptr);
    }
    if (*iText(414)) {
      const std::string icon = *iText(417) ? CopyIn(iText(417)) : std::string(iText(415));
      const std::string target = dir_ + iText(415);
      Link(414, target.c_str(), nullptr, in_.installDir, icon.c_str(), iText(416));
    }
    if (in_.languageNumber == 5) {
      const std::string icon = *iText(433) ? CopyIn(iText(433)) : std::string();
      Link(430, iText(431), nullptr, nullptr, icon.c_str(), nullptr);
    }
    if (INST_TextIsSet(iText(441))) {
      const std::string icon = INST_TextIsSet(iText(443)) ? CopyIn(iText(443)) : std::string();
      const std::string copy = CopyIn(iText(441));
      Link(442, copy.c_str(), iText(440), nullptr, icon.c_str(), nullptr);
    }
  }

  // The installation is complete: the record says so last, so that a record without that line
  // tells of a copy that stopped.
  void EndRecord() {
    INST_Record existing;
    if (!in_.installDir || INST_ReadRecord(in_.installDir, &existing) != INST_RECORD_READ) return;
    INST_RecordWriter writer;
    if (INST_RecordOpen(&writer, in_.installDir, false)) INST_RecordEnd(&writer);
    INST_RecordClose(&writer);
  }

  // The files the registration copies in from the medium (texts 411, 417, 433, 441, 443) whose
  // names `names` lists, copied again.
  void CopyAgain(const std::vector<std::string>& names) {
    for (const unsigned slot : {411u, 417u, 433u, 441u, 443u}) {
      const char* source = iText(slot);
      if (!INST_TextIsSet(source)) continue;
      const char* slash = std::strrchr(source, '\\');
      const std::string name = INST_RecordKey(slash ? slash + 1 : source);
      for (const std::string& wanted : names)
        if (INST_RecordKey(wanted.c_str()) == name) {
          CopyIn(source);
          break;
        }
    }
  }

  void ProductKey() {
    if (!in_.editionKey) return;
    W_RegDeleteTree(in_.editionKey);
    const W_Handle key = W_RegCreateKey(in_.editionKey);
    if (!key) return;
    W_RegSetString(key, iText(413), in_.installDir);
    W_RegCloseKey(key);
  }

  void VersionRecord() {
    if (!in_.editionKey) return;
    const INST_VersionInfo info = iVersion(in_);
    INST_VersionOpen(in_.editionKey);
    INST_VersionSet(&info);
    INST_VersionClose();
  }

 private:
  static std::string EntryKey() { return std::string(INST_UNINSTALL_KEY) + iText(401); }

  // The version record of this installation, its texts those of the slots.
  static INST_VersionInfo iVersion(const INST_Installation& in) {
    const std::string date = iText(422);
    std::string parts(date.size() + 2, '\0');
    W_StrSplit(parts.data(), date.c_str(), ".");
    int32_t abc[3] = {0, 0, 0};
    const char* part = parts.c_str();
    for (int32_t& value : abc) {
      W_StrToInt(&value, part);
      if (*part) part += std::strlen(part) + 1;
    }
    INST_VersionInfo info{};
    info.mainName = iText(420);
    info.mainVersion = static_cast<uint32_t>(iNumber(421));
    info.mainTime = info.patchTime = INST_PackVersionTime(abc[0], abc[1], abc[2]);
    info.marketingLine = static_cast<uint32_t>(iNumber(423));
    info.distribution = static_cast<uint32_t>(in.distributionCode ? in.distributionCode : iNumber(424));
    info.patchVersion = static_cast<uint32_t>(iNumber(425));
    info.patchName = info.patchVersion ? iText(426) : nullptr;
    info.language = static_cast<uint32_t>(in.languageNumber);
    return info;
  }

  // A link in the Start-menu folder of text 405, named by the text of `nameSlot`.
  void Link(unsigned nameSlot, const char* target, const char* description, const char* workingDir,
            const char* icon, const char* arguments) {
    const std::u16string link = INST_LinkFileName(iWide(nameSlot), target);
    const std::u16string folder = INST_SafeFileName(iWide(405));
    int folderMade = 0;
    if (link.empty() || !INST_ProgramsLinkW(link.c_str(), folder.c_str(), target, description, workingDir, icon, 0,
                                            arguments, &folderMade))
      NotMade(nameSlot);
    // Removal takes the Start-menu folder only when this installation made it.
    if (folderMade) INST_RecordNote(&record_, "S");
  }

  // Each link that could not be made is told by its name, as the language gives it.
  void NotMade(unsigned nameSlot) {
    if (!notMade_) return;
    if (!notMade_->empty()) *notMade_ += u", ";
    *notMade_ += *iWide(nameSlot) ? iWide(nameSlot) : u"?";
  }

  // Copies a file from the medium into the installation directory under its own file name and
  // returns the copy's path (also when the copy failed: the link is made all the same). A file
  // name that would land outside the installation directory gives an empty path.
  std::string CopyIn(const char* source) {
    const char* slash = std::strrchr(source, '\\');
    const char* name = slash ? slash + 1 : source;
    if (!INST_IsSafeName(name)) return {};
    if (INST_CopyFileBelow(root_.get(), name, source) && INST_RecordAddBelow(&record_, 'F', name)) {
      uint64_t size = 0;
      uint32_t crc = 0;
      if (INST_SumFile(root_.get(), name, &size, &crc)) INST_RecordSum(&record_, name, 0, size, crc);
    }
    return dir_ + name;
  }

  const INST_Installation& in_;
  std::u16string* notMade_;  // the names of the links not made, or null
  std::string dir_;  // with its final backslash
  INST_RecordWriter record_;
  // Copies go below the directory's own handle, never through a link standing there.
  W_OwnedTree root_{in_.installDir ? W_TreeOpen(in_.installDir) : 0};
};

}  // namespace

int INST_TextIsSet(const char* text) {
  if (!text || !*text) return 0;
  if (std::strlen(text) != 4) return 1;
  char upper[5];
  W_StrCopy(upper, text);
  W_StrUpper(upper);
  return W_StrCompare(upper, "NONE") == W_CMP_EQUAL ? 0 : 1;
}

void INST_RepairRegisteredCopies(const INST_Installation* installation, const std::vector<std::string>& names) {
  if (!installation || names.empty()) return;
  iRegistration registration(*installation, nullptr);
  registration.CopyAgain(names);
}

int INST_Register(const INST_Installation* installation, std::u16string* linksNotMade) {
  if (linksNotMade) linksNotMade->clear();
  if (!installation) return 1;
  // Every key and value of the registration is stored at once, at its end.
  W_RegTransaction transaction;
  iRegistration registration(*installation, linksNotMade);
  registration.UninstallEntry();
  if (installation->desktopLink) registration.DesktopLink();
  if (installation->programLinks) registration.ProgramLinks();
  registration.EstimatedSize();
  registration.ProductKey();
  registration.VersionRecord();
  registration.EndRecord();
  return 1;
}
