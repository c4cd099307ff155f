// kvtool dist build and dist check, run as a release engineer runs them: a small project is built
// into a distribution once, then each mistake that fails silently at install time is planted in a
// copy of it, and the check must name it (file, and line where there is one) and exit with 1.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/inst_gui.h"
#include "kv_test_support.h"
#include "textdb/ml_slots.h"

namespace fs = std::filesystem;

namespace {

// Runs the kvtool program as a separate process and judges it by its exit code and by fragments of
// its output. One project, written with generated pictures and random game files, is built once
// for the whole suite. Each test then works on its own copy of that distribution. To plant a
// mistake, a test unpacks setup.cbf, edits the extracted files and packs them again, or replaces a
// disk archive. It then runs the check and looks for the expected finding. Expected line numbers
// are counted from the edited file, so they follow changes of the project's texts.
constexpr const char* kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// One file must fit the project's 512 KiB limit (524,288 bytes) while two must not: 400,000 fits,
// 800,000 does not. The tests that expect exactly three disks depend on this.
constexpr uint64_t kGameFileBytes = 400000;

using Result = kvtest::CommandResult;

Result Kvtool(const std::string& dir, const std::string& args) {
  return kvtest::RunCaptured(std::string(KV_KVTOOL) + " " + args, dir);
}

// Takes the low byte of each generator output. A fixed seed gives the same bytes on every run, and
// random bytes do not shrink when packed, so the size on the disks stays predictable.
std::string Incompressible(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = char(random());
  return bytes;
}

// Little-endian UTF-16 behind a byte-order mark: the low byte of each unit comes first, so U+2019
// is written as 19 20.
std::string Utf16(const std::u16string& text) {
  std::string bytes = "\xFF\xFE";
  for (const char16_t unit : text) {
    bytes += char(unit & 0xFF);
    bytes += char(unit >> 8);
  }
  return bytes;
}

// `format` is pasted directly before the file name. It is therefore either options ending in a
// space, a prefix such as "BMP3:", or empty, which leaves the choice to the file extension. A
// failed ASSERT leaves only this function; the caller goes on.
void MakePicture(const std::string& format, const std::string& file) {
  ASSERT_EQ(0, std::system(("convert -size 16x8 xc:'#3A6EA5' " + format + file).c_str())) << file;
}

// The project: every required text of the base file from the slot table, a German language, pictures
// in the formats the program reads and one PNG, the widgets' icons, three game files of which two
// never fit one disk.
void WriteProject(const std::string& dir) {
  fs::create_directories(dir + "/pictures");
  fs::create_directories(dir + "/icons");
  MakePicture("-depth 8 ", dir + "/icons/icon.tga");
  // substr(6) drops as many characters as "Icons\" has, which leaves the bare file name to create
  // in the project's own icons folder.
  for (const INST_IconPicture& icon : INST_ICON_PICTURES)
    fs::copy_file(dir + "/icons/icon.tga", dir + "/icons/" + std::string(icon.file).substr(6));
  // The [setup] section names the whole icons folder, so the template must not stay behind in it.
  fs::remove(dir + "/icons/icon.tga");
  fs::create_directories(dir + "/game/data");
  std::string base = "// base texts\n";
  // Only the required texts below slot 300 are written here; later ones such as product_name (401)
  // get their value from project.toml. Slot 1 becomes "#1:" followed by "#ENG Text 1", while slot
  // 56 gets a text with a %d for a number.
  for (const ML_SlotInfo& row : ML_SlotTable())
    if (row.required && row.type == ML_SlotType::Text && row.first < 300)
      base += "#" + std::to_string(row.first) + ":\n#ENG " + (row.first == 56 ? "Needs %d MB." : "Text " + std::to_string(row.first)) + "\n";
  kvtest::WriteFile(dir + "/Data.txt", base);
  kvtest::WriteFile(dir + "/ENG.txt", "// English is the base file\n");
  // Written as UTF-8; the build test expects it converted. The literal is split after \x9F because
  // the "e" that follows would otherwise be read as another hex digit of the escape.
  kvtest::WriteFile(dir + "/GER.txt", "#1:\n#GER Spielen\n#20:\n#GER Gr\xC3\xBC\xC3\x9F" "e an alle!\n");
  kvtest::WriteFile(dir + "/ENG.la", "The license.\n");
  kvtest::WriteFile(dir + "/GER.la", "Die Lizenz f\xC3\xBCr alle.\n");
  kvtest::WriteFile(dir + "/Readme.txt", "Read me.\n");
  MakePicture("", dir + "/pictures/back.png");
  // BMP3 asks for the Windows 3 header, and TrueColor keeps ImageMagick from storing this
  // one-colour picture with a palette.
  MakePicture("-type TrueColor BMP3:", dir + "/pictures/page.bmp");
  MakePicture("-depth 8 ", dir + "/pictures/page.tga");
  kvtest::WriteFile(dir + "/game/Game.exe", Incompressible(kGameFileBytes, 1));
  kvtest::WriteFile(dir + "/game/data/a.bin", Incompressible(kGameFileBytes, 2));
  kvtest::WriteFile(dir + "/game/data/b.bin", Incompressible(kGameFileBytes, 3));

  std::string files = "background_picture = \"pictures/back.png\"\nstart_picture = \"pictures/page.bmp\"\n";
  // The two pictures named above are left out by the limit of 201, since TOML does not allow a key
  // twice in one table. All later picture slots share one TGA.
  for (const ML_SlotInfo& row : ML_SlotTable())
    if (row.type == ML_SlotType::File && std::string(row.folder) == "Pictures" && row.first > 201)
      files += std::string(row.name) + " = \"pictures/page.tga\"\n";
  const std::string font = "{ face = \"" + std::string(kFace) + "\", size = 11, colour = 0xFFE7E3CE }";
  // In TOML a key belongs to the last table header before it, so `files` has to be inserted while
  // [files] is the open table. The second link target is written with a slash; the build test
  // expects it with backslashes.
  kvtest::WriteFile(dir + "/project.toml",
                    "[distribution]\nbase_texts = \"Data.txt\"\ndisk_size_limit = \"512 KiB\"\n"
                    "release_time = 2005-09-14T12:00:00Z\n\n[game]\nfolder = \"game\"\n\n[texts]\n"
                    "window_title = \"Test Setup\"\nmain_program = \"Game.exe\"\nproduct_name = \"Test\"\n"
                    "display_name = \"Test Game\"\nproduct_folder = \"Test\"\nstart_menu_folder = \"Test\"\n"
                    "uninstaller_name = \"Uninstall.exe\"\nuninstaller_link_name = \"Uninstall Test\"\n"
                    "install_path_value = \"Install Path\"\nversion_name = \"Test 1.0\"\nedition = 0\n"
                    "version_date = \"6.1.2\"\nmarketing_line = 1\nfirst_link_target = \"https://example.org/a\"\n"
                    "first_link_name = \"Test on the Web\"\nsecond_link_name = \"Test Tool\"\nsecond_link_target = \"data/a.bin\"\n\n[files]\n" + files +
                    "readme_document = \"Readme.txt\"\n\n[setup]\n\"Icons\" = \"icons\"\n\n[fonts]\n\"tahoma08.fnt\" = " + font + "\n\"tahoma15.fnt\" = " + font + "\n\n"
                    "[[language]]\nid = \"ENG\"\ntexts = \"ENG.txt\"\nlicense = \"ENG.la\"\nfont = " + font + "\n\n"
                    "[[language]]\nid = \"GER\"\ntexts = \"GER.txt\"\nlicense = \"GER.la\"\nfont = " + font + "\n");
}

int LinesOf(const std::string& text) {
  int lines = 0;
  for (const char c : text) lines += c == '\n';
  return lines;
}

// The built distribution and the result of the build are static and shared by the tests. Whatever
// a test damages must lie below dir_, or the tests after it would start from a changed
// distribution.
class KvToolDist : public ::testing::Test {
 public:
  // The result of the build is only stored here. SetUp asserts on it, so a failed build shows its
  // output in each test that needs it.
  static void SetUpTestSuite() {
    root_ = kvtest::MakeScratchDir("kvtool-dist");
    WriteProject(root_ + "/project");
    built_ = Kvtool(root_, "dist build " + root_ + "/project/project.toml " + root_ + "/dist");
  }
  static void TearDownTestSuite() { kvtest::RemoveTree(root_); }

  void SetUp() override {
    // A fatal failure in SetUp makes googletest skip the test body, so no test runs against a
    // distribution that was not built.
    ASSERT_EQ(0, built_.code) << built_.out << built_.err;
    ASSERT_TRUE(fs::exists(root_ + "/dist/setup.cbf")) << built_.out << built_.err;
    // Test names are unique within the suite, which gives each test a folder of its own below
    // root_.
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    dir_ = root_ + "/" + name;
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::copy(root_ + "/dist", dir_ + "/dist", fs::copy_options::recursive);
  }

  // Changes files of setup.cbf: extracted, edited, packed again.
  void EditSetup(const std::function<void(const std::string&)>& edit) {
    const std::string setup = dir_ + "/setup";
    // Files left by an earlier edit would otherwise be packed again, even after they were removed
    // from the archive. The folder is kept after packing, and a test may still read from it.
    fs::remove_all(setup);
    ASSERT_EQ(0, Kvtool(dir_, "archive extract " + dist() + "/setup.cbf " + setup).code);
    edit(setup);
    // setup.cbf already exists at this point, hence --force.
    ASSERT_EQ(0, Kvtool(dir_, "archive pack " + dist() + "/setup.cbf " + setup + " --force").code);
  }
  // Adds slot lines at the end of Data.txt; returns the line of the first added line.
  int AddToBase(const std::string& lines) {
    // The first added line is normally "#slot:" and its text stands one line below, which is why
    // callers expect findings at the returned line + 1.
    int first = 0;
    EditSetup([&](const std::string& setup) {
      const std::string base = kvtest::ReadFile(setup + "/Data.txt");
      first = LinesOf(base) + 1;
      kvtest::WriteFile(setup + "/Data.txt", base + lines);
    });
    return first;
  }
  // Puts a picture ImageMagick makes with `format` into setup.cbf and names it in the slot; returns
  // the finding expected.
  std::string PlantPicture(unsigned slot, const std::string& name, const std::string& format, const std::string& file) {
    // The text file holds the path with a doubled backslash, the escaped form of a single one,
    // while the expected message shows the path with one. The picture and the slot line are added
    // in two separate rounds of unpacking and packing.
    EditSetup([&](const std::string& setup) { MakePicture(format, setup + "/Pictures/" + file); });
    const int line = AddToBase("#" + std::to_string(slot) + ":\n#ENG Pictures\\\\" + file + "\n");
    return "setup.cbf:Data.txt:" + std::to_string(line + 1) + ": error: slot " + std::to_string(slot) + " " + name +
           " names the picture \"Pictures\\" + file + "\", which the program cannot read";
  }
  // The options are appended directly to the path, so they need a leading space, as in "
  // --strict".
  Result Check(const std::string& options = "") { return Kvtool(dir_, "dist check " + dist() + options); }
  std::string dist() const { return dir_ + "/dist"; }

  static std::string root_;
  static Result built_;
  std::string dir_;
};
std::string KvToolDist::root_;
Result KvToolDist::built_;

TEST_F(KvToolDist, BuildsTheProjectIntoACleanDistribution) {
  // With --strict a warning fails the check as well. This run is the baseline for the other tests:
  // the distribution has no findings before a mistake is planted.
  const Result check = Check(" --strict");
  EXPECT_EQ(0, check.code) << check.out << check.err;
  EXPECT_NE(std::string::npos, check.out.find("0 error(s), 0 warning(s)")) << check.out;
  // Three files of 400,000 bytes on disks of 512 KiB: one disk each, counted into slot 309; the
  // space is what they need (rounded up) with room for the uninstaller.
  for (const char* disk : {"disk01.cbf", "disk02.cbf", "disk03.cbf"}) EXPECT_TRUE(kvtest::FileExists(dist() + "/" + disk));
  // A fourth disk would mean that the files were split differently from one per disk.
  EXPECT_FALSE(kvtest::FileExists(dist() + "/disk04.cbf"));
  EXPECT_TRUE(kvtest::FileExists(dist() + "/Readme.txt"));
  ASSERT_EQ(0, Kvtool(dir_, "archive extract " + dist() + "/setup.cbf " + dir_ + "/setup").code);
  const Result dump = Kvtool(dir_, "text dump " + dir_ + "/setup/Data.txt ENG");
  // The line feeds and the tab pin down the whole line of the dump, so that a count of 30 or a
  // slot 1309 cannot match.
  EXPECT_NE(std::string::npos, dump.out.find("\n309\t3\n")) << dump.out;
  EXPECT_NE(std::string::npos, dump.out.find("\n308\t10\n")) << dump.out;
  // The dump shows the text still escaped, so the slash of the project file appears here as two
  // backslashes.
  EXPECT_NE(std::string::npos, dump.out.find("\n415\tdata\\\\a.bin\n")) << dump.out;
  // The PNG became a TGA the program reads; the BMP and TGA stay as they were.
  EXPECT_NE(std::string::npos, dump.out.find("\n200\tPictures\\\\back.tga\n")) << dump.out;
  EXPECT_EQ(kvtest::ReadFile(root_ + "/project/pictures/page.bmp"), kvtest::ReadFile(dir_ + "/setup/Pictures/page.bmp"));
  // German fits ISO-8859-1 and is stored so; its font has what the texts use.
  EXPECT_EQ("#1:\n#GER Spielen\n#20:\n#GER Gr\xFC\xDF" "e an alle!\n", kvtest::ReadFile(dir_ + "/setup/Languages/GER.txt"));
  EXPECT_NE(std::string::npos, built_.out.find("disk02.cbf")) << built_.out;
  // The two texts are slots 1 and 20, the only ones GER.txt sets.
  EXPECT_NE(std::string::npos, built_.out.find("GER: 2 texts of its own")) << built_.out;
}

// One mistake per case, each of which the program passes over silently.
struct Planted {
  // Shown by SCOPED_TRACE, so that a failure inside the loop tells which case it belongs to.
  const char* what;
  // The expected text is returned by the edit itself because its line number is known only once
  // the lines have been added.
  std::function<std::string(KvToolDist*)> plant;  // returns the text the check must print
};

TEST_F(KvToolDist, NamesEveryPlantedMistakeWithItsFileAndLine) {
  // Findings name files as the archive does, with a backslash, although the extracted file is
  // reached with a slash.
  const std::string german = "setup.cbf:Languages\\GER.txt";
  const std::vector<Planted> cases = {
      {"a language file saved as UTF-8", [&](KvToolDist* t) {
         t->EditSetup([](const std::string& s) { kvtest::WriteFile(s + "/Languages/GER.txt", "#1:\n#GER Lichter allum\xC3\xA9" "es\n"); });
         return german + ":2: error: UTF-8 bytes";
       }},
      {"a language file saved as Windows-1252", [&](KvToolDist* t) {
         // Byte 0x92 is a curly apostrophe in Windows-1252 but a control character in ISO-8859-1.
         // The literal is split because the "a" of "accepte" is a hex digit.
         t->EditSetup([](const std::string& s) { kvtest::WriteFile(s + "/Languages/GER.txt", "#1:\n#GER J\x92" "accepte\n"); });
         return german + ":2: error: the Windows-1252 byte 0x92";
       }},
      {"a UTF-16 file cut to an odd size", [&](KvToolDist* t) {
         t->EditSetup([](const std::string& s) {
           const std::string text = Utf16(u"#1:\n#GER Spielen\n");
           kvtest::WriteFile(s + "/Languages/GER.txt", text.substr(0, text.size() - 1));
         });
         return german + ":1: error: a zero byte in an 8-bit file";
       }},
      {"a character the font lacks", [&](KvToolDist* t) {
         // GER.fnt was made from the texts as they were at build time, and none of them uses
         // U+2019. UTF-16 lets the file hold the character, so the missing glyph is what the check
         // reports.
         t->EditSetup([](const std::string& s) { kvtest::WriteFile(s + "/Languages/GER.txt", Utf16(u"#20:\n#GER Das ist\u2019s\n")); });
         return german + ":2: error: slot 20 start_text: Languages\\GER.fnt has no glyph for \u2019 (U+2019)";
       }},
      {"a PNG named in a slot", [&](KvToolDist* t) { return t->PlantPicture(203, "license_picture", "", "shot.png"); }},
      {"a CMYK JPEG", [&](KvToolDist* t) { return t->PlantPicture(204, "directory_picture", "-colorspace CMYK ", "cmyk.jpg"); }},
      {"an OS/2 BMP", [&](KvToolDist* t) { return t->PlantPicture(205, "links_picture", "BMP2:", "os2.bmp"); }},
      {"a missing picture", [&](KvToolDist* t) {
         // Only the slot line is added; no file none.tga goes into the archive.
         const int line = t->AddToBase("#207:\n#ENG Pictures\\\\none.tga\n");
         return "setup.cbf:Data.txt:" + std::to_string(line + 1) + ": error: slot 207 extras_picture names \"Pictures\\none.tga\", which setup.cbf does not hold";
       }},
      {"a widget icon missing", [&](KvToolDist* t) {
         t->EditSetup([](const std::string& s) { fs::remove(s + "/Icons/ft_dir.tga"); });
         return std::string("setup.cbf:Icons\\ft_dir.tga: error: missing: the program draws the scroll bars");
       }},
      {"a widget icon the program cannot read", [&](KvToolDist* t) {
         // ImageMagick chooses the format by the extension, so the picture is first written as
         // .png and then renamed over the icon. The result is a file with a TGA name and PNG
         // content.
         t->EditSetup([](const std::string& s) { MakePicture("", s + "/Icons/Icon_slide.tga.png"); fs::rename(s + "/Icons/Icon_slide.tga.png", s + "/Icons/Icon_slide.tga"); });
         return std::string("setup.cbf:Icons\\Icon_slide.tga: error: cannot be read by the program");
       }},
      {"a disk packed without its folder", [&](KvToolDist* t) {
         fs::create_directories(t->dir_ + "/flat");
         // Packed from the root of "flat", the file lies at the top of the archive and not below
         // disk02\, where the check looks for the files of this disk.
         kvtest::WriteFile(t->dir_ + "/flat/Game2.exe", "MZ");
         // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda has to
         // return a string.
         EXPECT_EQ(0, Kvtool(t->dir_, "archive pack " + t->dist() + "/disk02.cbf " + t->dir_ + "/flat --force").code);
         return std::string("disk02.cbf: error: holds no files below its folder disk02\\");
       }},
      {"a disk count below the disks present", [&](KvToolDist* t) {
         // The build made three disks. A count of 2 leaves disk03.cbf over, so the finding names
         // that archive and not a line of Data.txt.
         t->AddToBase("#309:\n#ENG 2\n");
         return std::string("disk03.cbf: error: is there, but slot 309");
       }},
      {"a required space far below the disks", [&](KvToolDist* t) {
         // The three game files take 1,200,000 bytes, more than the 1,048,576 of one MB.
         const int line = t->AddToBase("#308:\n#ENG 1\n");
         return "setup.cbf:Data.txt:" + std::to_string(line + 1) + ": error: slot 308 required_space_mb asks for 1 MB";
       }},
      {"a product name with a colon", [&](KvToolDist* t) {
         const int line = t->AddToBase("#401:\n#ENG Test: the Game\n");
         return "setup.cbf:Data.txt:" + std::to_string(line + 1) + ": error: slot 401 product_name holds \"Test: the Game\", a name Windows or the program refuses";
       }},
      {"a product name outside the code page", [&](KvToolDist* t) {
         t->EditSetup([](const std::string& s) { kvtest::WriteFile(s + "/Languages/GER.txt", Utf16(u"#1:\n#GER Spielen\n#401:\n#GER \u0418\u0433\u0440\u0430\n")); });
         return german + ":4: error: slot 401 product_name holds \u0418 (U+0418), outside the 8-bit code page";
       }},
      {"a file over 4 GiB", [&](KvToolDist* t) {
         // A revision 0 archive laid out by hand: its one plain file of 4 GiB is a hole in the file.
         const uint64_t size = uint64_t(1) << 32, data = 52, directory = data + size;
         // The file is 4,294,967,296 bytes long, one more than the limit in the expected message.
         const std::string name = "disk02\\big.dat";
         // 40 bytes of fixed fields come first, with the offset of the data at 0 and its size at
         // 0x14, both little-endian. The name and its zero byte follow: 14 + 1 characters, which
         // makes 55 bytes in all.
         std::string entry(40, '\0');
         for (int i = 0; i < 8; ++i) entry[size_t(i)] = char(data >> (8 * i));
         for (int i = 0; i < 8; ++i) entry[size_t(0x14 + i)] = char(size >> (8 * i));
         entry += name + '\0';
         // The explicit length is needed because the second literal starts with a zero byte and
         // would otherwise give an empty string.
         std::string header = "BIGF" + std::string("\0QVR", 4);
         // The directory stands behind the data, so the total is 52 + 4,294,967,296 + 55 bytes.
         const uint64_t total = directory + entry.size();
         for (int i = 0; i < 8; ++i) header += char(total >> (8 * i));
         header += std::string("\x01\0\0\0", 4);
         for (int i = 0; i < 8; ++i) header += char(directory >> (8 * i));
         for (int i = 0; i < 4; ++i) header += char(entry.size() >> (8 * i));
         // The fields so far take 4 + 4 + 8 + 4 + 8 + 4 = 32 bytes; 20 more reach offset 52, where
         // the data is said to begin.
         header += std::string(20, '\0');
         std::ofstream out(t->dist() + "/disk02.cbf", std::ios::binary | std::ios::trunc);
         out.write(header.data(), std::streamsize(header.size()));
         // Seeking past the end and writing there leaves a gap that reads as zeros, so the 4 GiB
         // never have to be written. The stream closes when the lambda returns, before the check
         // opens the archive.
         out.seekp(std::streamoff(directory));
         out.write(entry.data(), std::streamsize(entry.size()));
         return std::string("disk02.cbf: error: holds \"big.dat\", larger than the 4,294,967,295 bytes");
       }},
      {"a version where a date is meant", [&](KvToolDist* t) {
         // Three numbers with dots have the form of a date, but 0 is not a day. The project's own
         // "6.1.2" passes.
         const int line = t->AddToBase("#422:\n#ENG 1.2.0\n");
         return "setup.cbf:Data.txt:" + std::to_string(line + 1) + ": error: slot 422 version_date holds \"1.2.0\": a date y.m.d is meant";
       }},
      {"a comment left open", [&](KvToolDist* t) {
         // The comment opens on the first added line, so the finding is expected at `line` itself
         // and not one below. The slot lines after it are part of the comment.
         const int line = t->AddToBase("/* the settings\n#300:\n#ENG Title\n");
         return "setup.cbf:Data.txt:" + std::to_string(line) + ": error: the comment that \"/*\" opens here is never closed";
       }},
  };
  for (const Planted& mistake : cases) {
    SCOPED_TRACE(mistake.what);
    // Each case starts from a fresh copy, so a finding cannot come from the case before. Removing
    // dir_ as a whole also clears the extracted setup folder.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::copy(root_ + "/dist", dist(), fs::copy_options::recursive);
    // Has to run before the check, since it both damages the copy and tells what to look for.
    const std::string expected = mistake.plant(this);
    const Result check = Check();
    EXPECT_EQ(1, check.code) << check.out << check.err;
    // A mistake may lead to further findings; the expected one only has to be among them.
    EXPECT_NE(std::string::npos, check.out.find(expected)) << "expected: " << expected << "\n" << check.out;
  }
}

// The warnings pile up in one copy, and the plain check must still exit with 0 after each of them.
TEST_F(KvToolDist, WarningsAloneFailOnlyWhenStrict) {
  // Unescaped, the "//" starts a comment and cuts the text down to "https:". The text format
  // writes such slashes as "\/".
  const int line = AddToBase("#305:\n#ENG https://example.org/network\n");
  const std::string expected = "setup.cbf:Data.txt:" + std::to_string(line + 1) + ": warning: the \"//\" of the address";
  const Result lenient = Check();
  EXPECT_EQ(0, lenient.code) << lenient.out;
  EXPECT_NE(std::string::npos, lenient.out.find(expected)) << lenient.out;
  EXPECT_EQ(1, Check(" --strict").code);
  // A disk with a file beside its folder: installed without it.
  fs::create_directories(dir_ + "/disk/disk02");
  kvtest::WriteFile(dir_ + "/disk/disk02/Game2.exe", "MZ");
  kvtest::WriteFile(dir_ + "/disk/stray.txt", "beside the folder");
  ASSERT_EQ(0, Kvtool(dir_, "archive pack " + dist() + "/disk02.cbf " + dir_ + "/disk --force").code);
  const Result stray = Check();
  EXPECT_EQ(0, stray.code) << stray.out;
  EXPECT_NE(std::string::npos, stray.out.find("disk02.cbf: warning: holds 1 file(s) outside its folder disk02\\")) << stray.out;
  // Link names are made from the wide text: any character of the language is fine, one Windows
  // refuses in names is replaced, which the check says.
  EditSetup([](const std::string& s) {
    // Slot 408 takes Cyrillic without a finding, while the same kind of text in the product name,
    // slot 401, is an error.
    kvtest::WriteFile(s + "/Languages/GER.txt",
                      Utf16(u"#1:\n#GER Spielen\n#408:\n#GER \u0423\u0434\u0430\u043B\u0438\u0442\u044C\n"));
  });
  const int linkLine = AddToBase("#410:\n#ENG Test: the Web\n");
  const Result links = Check();
  EXPECT_EQ(0, links.code) << links.out;
  EXPECT_EQ(std::string::npos, links.out.find("slot 408")) << links.out;
  EXPECT_NE(std::string::npos, links.out.find("setup.cbf:Data.txt:" + std::to_string(linkLine + 1) +
                                              ": warning: slot 410 first_link_name holds \"Test: the Web\", a name "
                                              "Windows refuses as it stands: it is made as \"Test_ the Web\""))
      << links.out;
  // text check names the line too.
  EditSetup([](const std::string&) {});
  const Result text = Kvtool(dir_, "text check " + dir_ + "/setup/Data.txt");
  // `line` still holds although slot 410 was added since, because new lines only go to the end of
  // the file.
  EXPECT_NE(std::string::npos, text.out.find("Data.txt:" + std::to_string(line + 1) + ": warning: the \"//\"")) << text.out;
}

TEST_F(KvToolDist, TextCheckNamesTheLineWhereAnOpenCommentStarts) {
  kvtest::WriteFile(dir_ + "/Open.txt", "#1:\n#ENG One\n/* from here\n#2:\n#ENG Two\n");
  const Result text = Kvtool(dir_, "text check " + dir_ + "/Open.txt");
  EXPECT_EQ(1, text.code);
  EXPECT_NE(std::string::npos, text.out.find("Open.txt:3: error: the comment that \"/*\" opens here is never closed"))
      << text.out;
}

TEST_F(KvToolDist, RefusesBadUsageAndBadProjectsByName) {
  // Exit code 2 stands for a wrong command line: a missing path, an unknown option, or a build
  // without an output folder. Code 1 means that the command was understood but its input was
  // refused.
  EXPECT_EQ(2, Kvtool(dir_, "dist check").code);
  EXPECT_EQ(2, Kvtool(dir_, "dist check " + dist() + " --loose").code);
  EXPECT_EQ(2, Kvtool(dir_, "dist build " + dir_).code);
  EXPECT_EQ(1, Kvtool(dir_, "dist check " + dir_).code);  // no setup.cbf
  kvtest::WriteFile(dir_ + "/bad.toml", "[distribution]\nbase_texts = \"Data.txt\"\n\n[texts]\nwindow_titel = \"x\"\n");
  const Result bad = Kvtool(dir_, "dist build " + dir_ + "/bad.toml " + dir_ + "/out");
  EXPECT_EQ(1, bad.code);
  EXPECT_NE(std::string::npos, bad.err.find("bad.toml:5: error: \"window_titel\" names no slot")) << bad.err;
  EXPECT_NE(std::string::npos, bad.err.find("needs disk_size_limit")) << bad.err;
  // The codec is the project's to choose, by name, and its level only with zstd.
  kvtest::WriteFile(dir_ + "/codec.toml", "[distribution]\nmethod = \"lzma\"\nlevel = 30\n");
  const Result codec = Kvtool(dir_, "dist build " + dir_ + "/codec.toml " + dir_ + "/out");
  EXPECT_EQ(1, codec.code);
  EXPECT_NE(std::string::npos, codec.err.find("codec.toml:2: error: method is blocks or zstd")) << codec.err;
  EXPECT_NE(std::string::npos, codec.err.find("codec.toml:3: error: level sets the zstd level")) << codec.err;
}

// A project asking for zstd gets zstd archives (revision 2), setup.cbf included; files that do not
// shrink stay as they are, as with LZW.
TEST_F(KvToolDist, TheProjectChoosesTheCodec) {
  std::string project = kvtest::ReadFile(root_ + "/project/project.toml");
  const size_t section = project.find("[distribution]\n");
  ASSERT_NE(std::string::npos, section);
  // "[distribution]" and its line feed are 15 characters, so the new keys land directly below the
  // header and belong to that table.
  project.insert(section + 15, "method = \"zstd\"\nlevel = 9\n");
  // Written beside project.toml because the paths in it, such as "Data.txt" and "game", are
  // relative.
  kvtest::WriteFile(root_ + "/project/zstd.toml", project);
  const Result built = Kvtool(dir_, "dist build " + root_ + "/project/zstd.toml " + dir_ + "/zstd");
  ASSERT_EQ(0, built.code) << built.out << built.err;
  for (const char* archive : {"setup.cbf", "disk01.cbf"}) {
    const Result list = Kvtool(dir_, std::string("archive list --verbose ") + dir_ + "/zstd/" + archive);
    // rfind with position 0 can match only at the very start, which makes this a test for a
    // prefix.
    EXPECT_EQ(0u, list.out.rfind("revision 2,", 0)) << archive << ": " << list.out;
  }
  // The compressed entry is looked for in setup.cbf, since the game files on the disks are random
  // bytes that do not shrink.
  const Result setup = Kvtool(dir_, "archive list " + dir_ + "/zstd/setup.cbf");
  EXPECT_NE(std::string::npos, setup.out.find("zstd\t")) << setup.out;
}

}  // namespace
