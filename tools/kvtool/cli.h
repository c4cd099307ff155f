// kvtool's command table: every command with its operands, its options and a sentence for each.
// The one table gives both the help texts and the parsing of the command line, so an option
// cannot be taken without being explained, nor explained without being taken.
// Exit codes: 0 success, 1 a fault in the data (or warnings under --strict), 2 a usage error.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace kvtool {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFault = 1;
inline constexpr int kExitUsage = 2;

struct Option {
  const char* name;   // "--revision", "-j"
  const char* value;  // the value's placeholder ("0|1", "N"), or null for a flag
  const char* help;   // one sentence
};

class Args;

struct Command {
  const char* group;     // "archive"
  const char* name;      // "pack"; null for a group of one command ("version")
  const char* operands;  // "OUT.cbf DIR"
  const char* summary;   // one line
  std::span<const Option> options;
  int minOperands;
  int maxOperands;  // -1: any number
  int (*run)(const Args& args);
  const char* notes = nullptr;  // a paragraph after the options, or null
};

// The command line of one command, parsed against its table row.
class Args {
 public:
  Args(const Command& command, std::vector<std::string> operands, std::map<std::string, std::string> values,
       std::map<std::string, std::vector<std::string>> allValues = {})
      : m_Command(command), m_Operands(std::move(operands)), m_Values(std::move(values)), m_AllValues(std::move(allValues)) {}

  const std::vector<std::string>& Operands() const { return m_Operands; }
  const std::string& Operand(size_t i) const { return m_Operands.at(i); }
  bool Has(const char* option) const { return m_Values.count(option) != 0; }
  // The option's value (the last one given), or `otherwise`.
  std::string Value(const char* option, const std::string& otherwise = "") const;
  // Every value of an option that may be given more than once, in the order given.
  std::vector<std::string> Values(const char* option) const;
  // The option's value as a number up to max (decimal or 0x hexadecimal); false after saying
  // what is wrong (the caller returns kExitUsage).
  bool Number(const char* option, uint64_t max, uint64_t* value) const;

  // "archive pack", and "kvtool archive pack" as messages begin.
  std::string Name() const;
  std::string Who() const { return "kvtool " + Name(); }
  // Prints "kvtool CMD: message" and returns kExitFault.
  int Fail(const std::string& message) const;
  // Prints "kvtool CMD: message", the usage line and where the help is; returns kExitUsage.
  int UsageError(const std::string& message) const;

 private:
  const Command& m_Command;
  std::vector<std::string> m_Operands;
  std::map<std::string, std::string> m_Values;
  std::map<std::string, std::vector<std::string>> m_AllValues;
};

// Runs the command line argv[1..] against the table: help (`--help`, `help CMD`, `CMD --help`),
// usage errors, or the command. Returns the exit code.
int RunCommandLine(std::span<const Command> commands, int argc, char** argv);

// The help of one command, as `kvtool help GROUP NAME` prints it.
std::string CommandHelp(const Command& command);

}  // namespace kvtool
