// kvtool dist: whole distributions.
//   dist build PROJECT OUT [--var NAME=VALUE]...   the distribution a project file describes
//   dist check DIR [--strict]                      a distribution folder as the program reads it
//   dist slots [OUT.md]                            the slot reference (docs/slots.md)
#include <cstdio>
#include <cstring>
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

constexpr const char* kUsage =
    "usage: kvtool dist build PROJECT.toml OUT_DIR [--var NAME=VALUE]...\n"
    "       kvtool dist check DIR [--strict]\n"
    "       kvtool dist slots [OUT.md]\n";

int Usage(const std::string& message) {
  if (!message.empty()) std::fprintf(stderr, "kvtool dist: %s\n", message.c_str());
  std::fputs(kUsage, stderr);
  return 2;
}

int Build(int argc, char** argv) {
  std::vector<std::string> positional;
  std::map<std::string, std::string> vars;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--var") == 0) {
      const std::string assignment = i + 1 < argc ? argv[++i] : "";
      const size_t equals = assignment.find('=');
      if (equals == std::string::npos || equals == 0) return Usage("--var takes NAME=VALUE");
      vars[assignment.substr(0, equals)] = assignment.substr(equals + 1);
    } else if (argv[i][0] == '-') {
      return Usage(std::string("unknown option ") + argv[i]);
    } else {
      positional.push_back(argv[i]);
    }
  }
  if (positional.size() != 2) return Usage("build takes a project file and an output folder");
  kvtool::Project project;
  std::vector<std::string> errors;
  if (!kvtool::ReadProject(positional[0], vars, &project, &errors)) {
    for (const std::string& error : errors) std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return kvtool::BuildDistribution(project, positional[1]) ? 0 : 1;
}

int Check(int argc, char** argv) {
  bool strict = false;
  std::vector<std::string> positional;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--strict") == 0) strict = true;
    else if (argv[i][0] == '-') return Usage(std::string("unknown option ") + argv[i]);
    else positional.push_back(argv[i]);
  }
  if (positional.size() != 1) return Usage("check takes one distribution folder");
  kvtool::Findings findings;
  kvtool::CheckDistribution(positional[0], &findings);
  std::printf("%d error(s), %d warning(s)\n", findings.errors(), findings.warnings());
  return findings.errors() > 0 || (strict && findings.warnings() > 0) ? 1 : 0;
}

int Slots(int argc, char** argv) {
  if (argc > 1) return Usage("slots takes at most an output file");
  const std::string reference = kvtool::SlotReference();
  if (argc == 0) return std::fputs(reference.c_str(), stdout) >= 0 ? 0 : 1;
  std::ofstream out(argv[0], std::ios::binary);
  out << reference;
  if (!out.flush()) {
    std::fprintf(stderr, "kvtool dist slots: cannot write %s\n", argv[0]);
    return 1;
  }
  return 0;
}

}  // namespace

int KvTool_Dist(int argc, char** argv) {
  if (argc < 2) return Usage("");
  const std::string command = argv[1];
  if (command == "build") return Build(argc - 2, argv + 2);
  if (command == "check") return Check(argc - 2, argv + 2);
  if (command == "slots") return Slots(argc - 2, argv + 2);
  return Usage("unknown command '" + command + "'");
}
