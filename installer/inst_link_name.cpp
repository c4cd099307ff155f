/*
 * Turns display texts into single file names Windows accepts and picks the ending that fits the
 * target. INST_LinkFileName cleans the text through INST_SafeFileName, then asks INST_IsWebAddress
 * which ending to add. Nothing here touches the disk or keeps state.
 */
#include "installer/inst_link_name.h"

#include <cctype>
#include <string_view>

namespace {

bool iRefusedInNames(W_WChar c) { return c < 0x20 || std::u16string_view(u"\\/:*?\"<>|").find(c) != std::u16string_view::npos; }

W_WChar iUpper(W_WChar c) { return c >= u'a' && c <= u'z' ? static_cast<W_WChar>(c - u'a' + u'A') : c; }

// CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9: Windows takes them for devices whatever follows the
// first dot.
bool iDeviceName(std::u16string_view name) {
  const std::u16string_view stem = name.substr(0, name.find(u'.'));
  std::u16string upper;
  for (W_WChar c : stem) upper += iUpper(c);
  for (std::u16string_view device : {u"CON", u"PRN", u"AUX", u"NUL"})
    if (upper == device) return true;
  return upper.size() == 4 && (upper.compare(0, 3, u"COM") == 0 || upper.compare(0, 3, u"LPT") == 0) &&
         upper[3] >= u'1' && upper[3] <= u'9';
}

bool iStartsWithNoCase(std::string_view text, std::string_view prefix) {
  // The prefix must be given in lower case, since only the text's characters are lowered.
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

}  // namespace

std::u16string INST_SafeFileName(const W_WChar* text) {
  std::u16string name;
  for (const W_WChar* p = text; p && *p; ++p) name += iRefusedInNames(*p) ? INST_NAME_STAND_IN : *p;
  // Works back from the end and stops at the first other character: "Game. ." becomes "Game___",
  // while the dot in "v1.0" stays.
  for (size_t i = name.size(); i > 0 && (name[i - 1] == u'.' || name[i - 1] == u' '); --i) name[i - 1] = INST_NAME_STAND_IN;
  // Tested after the end is cleaned: "NUL." is already "NUL_" and no device, while "NUL.txt"
  // becomes "_NUL.txt".
  if (iDeviceName(name)) name.insert(name.begin(), INST_NAME_STAND_IN);
  return name;
}

int INST_IsWebAddress(const char* text) {
  if (!text) return 0;
  const std::string_view address(text);
  for (unsigned char c : address)
    if (c < 0x20 || c == ' ' || c == '"' || c == 0x7F) return 0;
  for (std::string_view scheme : {"http://", "https://"})
    if (iStartsWithNoCase(address, scheme)) return address.size() > scheme.size() ? 1 : 0;
  return 0;
}

std::u16string INST_LinkFileName(const W_WChar* name, const char* target) {
  std::u16string file = INST_SafeFileName(name);
  // Without this exit an empty name would become a file called ".lnk".
  if (file.empty()) return file;
  return file + (INST_IsWebAddress(target) ? u".url" : u".lnk");
}
