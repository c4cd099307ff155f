// The program file's resources as Windows reads them: the icon the windows show, the version
// record and the manifest that asks for administrator rights.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Loads the built setup program as a data file for each test, so none of its code runs, and reads
// the icon group and the manifest through that module handle. Resource hands their raw bytes to
// the tests, with an empty string for a resource that is not there. The version record is read by
// file path through the version API and does not use the handle.
class ProgramResources : public ::testing::Test {
 protected:
  void SetUp() override {
    module = LoadLibraryExA(KV_SETUP_EXE, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
  }
  void TearDown() override { FreeLibrary(module); }

  std::string Resource(LPCSTR type, int id) const {
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), type);
    if (!found) return {};
    HGLOBAL loaded = LoadResource(module, found);
    const char* bytes = static_cast<const char*>(LockResource(loaded));
    // The size comes from SizeofResource because resource bytes carry no closing zero. The copy
    // outlives the module, which owns the locked memory.
    return bytes ? std::string(bytes, SizeofResource(module, found)) : std::string();
  }

  HMODULE module = nullptr;
};

TEST_F(ProgramResources, CarryTheIconTheWindowsLoad) {
  EXPECT_FALSE(Resource(RT_GROUP_ICON, 101).empty());
  HICON icon = LoadIconA(module, MAKEINTRESOURCEA(101));
  ASSERT_NE(icon, nullptr);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(icon, &info));
  BITMAP picture{};
  GetObjectA(info.hbmColor, sizeof picture, &picture);
  EXPECT_EQ(picture.bmWidth, 32);
  // GetIconInfo makes both bitmaps for the caller, who must delete them; the icon from LoadIconA
  // is shared and is not destroyed.
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
}

TEST_F(ProgramResources, CarryTheVersionRecord) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(KV_SETUP_EXE, &ignored);
  ASSERT_GT(size, 0u);
  std::vector<char> block(size);
  ASSERT_TRUE(GetFileVersionInfoA(KV_SETUP_EXE, 0, size, block.data()));
  const auto value = [&](const char* name) -> std::string {
    char* text = nullptr;
    UINT length = 0;
    const std::string path = std::string("\\StringFileInfo\\040904B0\\") + name;
    // The text found lies inside block, so there is nothing to free. A name missing from this
    // language block gives an empty string.
    if (!VerQueryValueA(block.data(), path.c_str(), reinterpret_cast<void**>(&text), &length)) return {};
    return text;
  };
  EXPECT_EQ(value("ProductName"), "Korvanta");
  EXPECT_EQ(value("CompanyName"), "Halvorin");
  EXPECT_EQ(value("ProductVersion"), KV_VERSION);
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  // Each DWORD packs two 16-bit numbers: 1.2.3 is 0x00010002 and 0x00030000. The fourth number is
  // left out, so KV_VERSION must have three parts.
  const std::string numbers = std::to_string(HIWORD(fixed->dwProductVersionMS)) + "." +
                              std::to_string(LOWORD(fixed->dwProductVersionMS)) + "." +
                              std::to_string(HIWORD(fixed->dwProductVersionLS));
  EXPECT_EQ(numbers, KV_VERSION);
}

TEST_F(ProgramResources, TheManifestAsksForAdministratorRights) {
  // Type 24 is RT_MANIFEST, and id 1 is the one Windows reads for an executable.
  const std::string manifest = Resource(MAKEINTRESOURCEA(24), 1);
  EXPECT_NE(manifest.find("level=\"requireAdministrator\""), std::string::npos) << manifest;
  EXPECT_NE(manifest.find("<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"), std::string::npos);
}

// The windows scale themselves by whole factors: Windows must not stretch them as well.
TEST_F(ProgramResources, TheManifestDeclaresPerMonitorDpiAwareness) {
  const std::string manifest = Resource(MAKEINTRESOURCEA(24), 1);
  // The match starts at the end of the opening tag, so the element's attributes do not matter.
  EXPECT_NE(manifest.find(">PerMonitorV2, PerMonitor</dpiAwareness>"), std::string::npos) << manifest;
  EXPECT_NE(manifest.find(">true/pm</dpiAware>"), std::string::npos) << manifest;
}

}  // namespace
