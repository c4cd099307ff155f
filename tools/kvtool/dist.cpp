// kvtool dist build, check and slots: whole distributions (dist preview is dist_preview.cpp).
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tools/kvtool/commands.h"
#include "tools/kvtool/dist_build.h"
#include "tools/kvtool/dist_check.h"
#include "tools/kvtool/dist_project.h"
#include "tools/kvtool/dist_slots.h"

namespace {

// Reads the project file with the --var values filled in, lets --method override it, and hands the
// result to BuildDistribution.
int Build(const kvtool::Args& args) {
  // --var NAME=VALUE, each given once; the last value of a name counts.
  std::map<std::string, std::string> vars;
  for (const std::string& assignment : args.Values("--var")) {
    // Splits at the first equals sign, so work=a=b gives the name work and the value a=b. An empty
    // value is accepted, an empty name is not.
    const size_t equals = assignment.find('=');
    if (equals == std::string::npos || equals == 0)
      return args.UsageError("--var takes NAME=VALUE, such as --var work=build/demo.work, not '" + assignment + "'");
    vars[assignment.substr(0, equals)] = assignment.substr(equals + 1);
  }
  kvtool::Project project;
  std::vector<std::string> errors;
  if (!kvtool::ReadProject(args.Operand(0), vars, &project, &errors)) {
    for (const std::string& error : errors) std::fprintf(stderr, "%s\n", error.c_str());
    return kvtool::kExitFault;
  }
  // Comes after ReadProject, because the command line has to win over the method in the project
  // file.
  if (args.Has("--method")) {
    const std::string method = args.Value("--method");
    if (method != "blocks" && method != "zstd")
      return args.UsageError("--method is blocks or zstd, not '" + method + "'");
    project.method = method;
    // A level of 0 makes the builder leave out --level, so a level the project file gave for zstd
    // is not passed on with blocks.
    if (method != "zstd") project.level = 0;
  }
  return kvtool::BuildDistribution(project, args.Operand(1)) ? kvtool::kExitOk : kvtool::kExitFault;
}

// The findings decide the exit code: with no errors and three warnings it is 0, or 1 under
// --strict.
int Check(const kvtool::Args& args) {
  kvtool::Findings findings;
  kvtool::CheckDistribution(args.Operand(0), &findings);
  std::printf("%d error(s), %d warning(s)\n", findings.errors(), findings.warnings());
  return findings.errors() > 0 || (args.Has("--strict") && findings.warnings() > 0) ? kvtool::kExitFault
                                                                                    : kvtool::kExitOk;
}

int Slots(const kvtool::Args& args) {
  const std::string reference = kvtool::SlotReference();
  if (args.Operands().empty()) return std::fputs(reference.c_str(), stdout) >= 0 ? kvtool::kExitOk : kvtool::kExitFault;
  // Binary mode keeps the line ends as SlotReference made them on every platform.
  std::ofstream out(args.Operand(0), std::ios::binary);
  out << reference;
  // One test covers opening and writing, because a stream that failed to open stays failed through
  // the write. The flush brings out errors of buffered data, such as a full disk, which the
  // destructor would swallow.
  if (!out.flush()) return args.Fail("cannot write '" + args.Operand(0) + "'");
  return kvtool::kExitOk;
}

// The parser and the help both read these rows: a null second field makes an option a flag, any
// other text makes it take the next word as its value.
const kvtool::Option kBuildOptions[] = {
    {"--var", "NAME=VALUE", "Fills ${NAME} in the project file's paths with VALUE (for inputs an earlier build step "
                            "made, such as --var work=build/demo.work); may be given for several names."},
    {"--method", "blocks|zstd", "How every archive stores its files, as archive pack --method: blocks (LZW, the "
                                "default) or zstd (revision 2, which older setup programs refuse); over the "
                                "project file's method."},
};
const kvtool::Option kCheckOptions[] = {
    {"--strict", nullptr, "Exits with 1 for warnings too, not only for errors."},
};

// The two numbers after the options are the least and the most operands: build needs exactly two,
// check one, and slots takes none or one. Slots relies on that when it tests for an empty list.
const kvtool::Command kCommands[] = {
    {"dist", "build", "PROJECT.toml OUT",
     "Builds the whole distribution a project file describes into the folder OUT: setup.cbf with Data.txt, the "
     "languages' texts and licenses in the encodings the program reads and their fonts, the pictures (converted "
     "where the program cannot read them), the disks disk01.cbf ... split by the size limit, the medium's "
     "documents; slots 308 and 309 come from what was packed. It ends with dist check of OUT.",
     kBuildOptions, 2, 2, Build,
     "The project file is TOML; its texts and settings are named as in docs/slots.md. Errors name the file and line "
     "and fail the build."},
    {"dist", "check", "DIR",
     "Checks a distribution folder as the setup program reads it: texts in their stored encodings, glyphs of every "
     "shown character, the files the slots name, the disks against slots 308 and 309, names Windows and the program "
     "accept, file sizes, number and date slots. Each finding names its file (and line) and what to do.",
     kCheckOptions, 1, 1, Check, "Exits with 1 for errors, 0 for warnings alone (1 with --strict)."},
    {"dist", "slots", "[OUT.md]",
     "Writes the slot reference (docs/slots.md): every slot the setup program reads with its name, type, page and "
     "font, the pictures of each page and the language table; to standard output without OUT.md.",
     {}, 0, 1, Slots},
};

}  // namespace

// The span points into the static array above, so it stays valid for as long as the program runs.
std::span<const kvtool::Command> KvTool_DistCommands() { return kCommands; }
