#include "platform/posix/link_file.h"

#include <vector>

namespace kv_posix {

namespace {

// Link flags.
constexpr uint32_t kHasLinkInfo = 0x02;
constexpr uint32_t kHasName = 0x04;
constexpr uint32_t kHasRelativePath = 0x08;
constexpr uint32_t kHasWorkingDir = 0x10;
constexpr uint32_t kHasArguments = 0x20;
constexpr uint32_t kHasIconLocation = 0x40;
constexpr uint32_t kIsUnicode = 0x80;

constexpr uint32_t kHeaderSize = 0x4C;
// The class id of shell links, 00021401-0000-0000-C000-000000000046, in its stored byte order.
constexpr uint8_t kLinkClassId[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                      0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
constexpr uint32_t kShowNormal = 1;

// Link information: the header without the optional Unicode offsets, a volume description of a
// fixed disk without label, then the local base path and an empty common path suffix.
constexpr uint32_t kLinkInfoHeaderSize = 0x1C;
constexpr uint32_t kVolumeIdAndLocalBasePath = 0x01;
constexpr uint32_t kDriveFixed = 3;
constexpr uint32_t kVolumeIdSize = 0x11;  // four fields and the empty label's terminator

void Put16(std::string* out, uint32_t value) {
  out->push_back(static_cast<char>(value & 0xFF));
  out->push_back(static_cast<char>((value >> 8) & 0xFF));
}

void Put32(std::string* out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

void Put64(std::string* out, uint64_t value) {
  Put32(out, static_cast<uint32_t>(value));
  Put32(out, static_cast<uint32_t>(value >> 32));
}

// A counted string of the string data: its length in UTF-16 units, then the units; each narrow
// byte becomes the unit of the same value. Texts are cut at the largest count the field holds.
void PutCountedString(std::string* out, const std::string& text) {
  const size_t count = text.size() < 0xFFFF ? text.size() : 0xFFFF;
  Put16(out, static_cast<uint32_t>(count));
  for (size_t i = 0; i < count; ++i) Put16(out, static_cast<unsigned char>(text[i]));
}

std::string LinkInfo(const std::string& fullTarget) {
  const uint32_t volumeOffset = kLinkInfoHeaderSize;
  const uint32_t baseOffset = volumeOffset + kVolumeIdSize;
  const uint32_t suffixOffset = baseOffset + static_cast<uint32_t>(fullTarget.size()) + 1;
  const uint32_t size = suffixOffset + 1;
  std::string out;
  Put32(&out, size);
  Put32(&out, kLinkInfoHeaderSize);
  Put32(&out, kVolumeIdAndLocalBasePath);
  Put32(&out, volumeOffset);
  Put32(&out, baseOffset);
  Put32(&out, 0);  // no network location
  Put32(&out, suffixOffset);
  Put32(&out, kVolumeIdSize);
  Put32(&out, kDriveFixed);
  Put32(&out, 0);     // drive serial number
  Put32(&out, 0x10);  // the label follows the four fields
  out.push_back('\0');
  out += fullTarget;
  out.push_back('\0');
  out.push_back('\0');  // common path suffix ""
  return out;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

}  // namespace

std::string RelativeWindowsPath(const std::string& folder, const std::string& file) {
  const std::vector<std::string> from = Components(folder);
  const std::vector<std::string> to = Components(file);
  if (from.empty() || to.empty() || !SameName(from[0], to[0])) return {};
  size_t common = 1;
  while (common < from.size() && common + 1 < to.size() && SameName(from[common], to[common])) ++common;
  std::string out = common == from.size() ? "." : "..";
  for (size_t i = common + 1; i < from.size(); ++i) out += "\\..";
  for (size_t i = common; i < to.size(); ++i) out += "\\" + to[i];
  return out;
}

std::string ShellLinkBytes(const W_ShellLink& link, const std::string& fullTarget,
                           const std::string& linkFolder, const LinkTargetInfo& target) {
  const std::string relative = RelativeWindowsPath(linkFolder, fullTarget);
  uint32_t flags = kHasLinkInfo | kIsUnicode;
  if (link.description) flags |= kHasName;
  if (!relative.empty()) flags |= kHasRelativePath;
  if (link.workingDirectory) flags |= kHasWorkingDir;
  if (link.arguments) flags |= kHasArguments;
  if (link.iconLocation) flags |= kHasIconLocation;

  std::string out;
  Put32(&out, kHeaderSize);
  out.append(reinterpret_cast<const char*>(kLinkClassId), sizeof kLinkClassId);
  Put32(&out, flags);
  Put32(&out, target.attributes);
  Put64(&out, target.writeTime);  // creation
  Put64(&out, target.writeTime);  // access
  Put64(&out, target.writeTime);  // write
  Put32(&out, target.size);
  Put32(&out, static_cast<uint32_t>(link.iconIndex));
  Put32(&out, kShowNormal);
  Put16(&out, 0);  // no hot key
  Put16(&out, 0);
  Put32(&out, 0);
  Put32(&out, 0);

  out += LinkInfo(fullTarget);
  if (link.description) PutCountedString(&out, link.description);
  if (!relative.empty()) PutCountedString(&out, relative);
  if (link.workingDirectory) PutCountedString(&out, link.workingDirectory);
  if (link.arguments) PutCountedString(&out, link.arguments);
  if (link.iconLocation) PutCountedString(&out, link.iconLocation);
  Put32(&out, 0);  // terminal block: no extra data
  return out;
}

}  // namespace kv_posix
