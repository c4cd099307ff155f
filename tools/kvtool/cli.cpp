/*
 * Turns a command table into help texts and into the parsing of a command line. RunCommandLine
 * picks the table rows of the first word's group, then one row by name, sorts the remaining words
 * into operands and options against that row, and calls its run function with the resulting Args.
 * Help that was asked for goes to standard output with exit code 0; faults in the command line go
 * to standard error with kExitUsage. Args keeps a reference to its row, so the table must outlive
 * it.
 */
#include "tools/kvtool/cli.h"

#include <algorithm>
#include <cstdio>

#include "tools/kvtool/tool_io.h"

namespace kvtool {

namespace {

constexpr size_t kWidth = 100;

std::string NameOf(const Command& c) { return c.name ? Join(c.group, " ", c.name) : std::string(c.group); }

std::string Synopsis(const Command& c) {
  std::string line = Join("kvtool ", NameOf(c));
  if (*c.operands) line = Join(line, " ", c.operands);
  if (!c.options.empty()) line += " [options]";
  return line;
}

// The text wrapped at kWidth, every line after the first indented by `indent` blanks.
std::string Wrapped(const std::string& text, size_t indent, size_t first) {
  // The column starts at first, the width the caller has already put on the line. In Overview that
  // is width + 4: two blanks, the padded name and two more blanks.
  std::string out, line;
  size_t column = first;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    // The blank before the word counts too: at column 95 a word of 4 letters ends at 100 and
    // stays, one of 5 would reach 101 and wraps. A word on an empty line is taken however long it
    // is, so the loop cannot stall on it.
    if (column + (line.empty() ? 0 : 1) + word.size() > kWidth && !line.empty()) {
      out += line + "\n" + std::string(indent, ' ');
      line.clear();
      column = indent;
    }
    if (!line.empty()) {
      line += ' ';
      ++column;
    }
    line += word;
    column += word.size();
    start = end + 1;
  }
  return out + line;
}

std::string OptionLabel(const Option& o) { return o.value ? Join(o.name, " ", o.value) : std::string(o.name); }

const Option* FindOption(const Command& c, const std::string& name) {
  for (const Option& o : c.options)
    if (name == o.name) return &o;
  return nullptr;
}

std::vector<const Command*> GroupOf(std::span<const Command> commands, const std::string& group) {
  std::vector<const Command*> rows;
  for (const Command& c : commands)
    if (group == c.group) rows.push_back(&c);
  return rows;
}

std::string Overview(std::span<const Command> commands) {
  std::string text = "usage: kvtool COMMAND [OPERANDS] [options]\n"
                     "The studio's authoring tool: it makes and checks the data the setup program reads.\n\n"
                     "commands:\n";
  size_t width = 0;
  for (const Command& c : commands) width = std::max(width, NameOf(c).size());
  for (const Command& c : commands) {
    const std::string name = NameOf(c);
    text += Join("  ", name, std::string(width - name.size() + 2, ' '), Wrapped(c.summary, width + 4, width + 4), "\n");
  }
  text += "\nRun 'kvtool help COMMAND' or 'kvtool COMMAND --help' for a command's operands and options.\n"
          "Exit codes: 0 success, 1 a fault in the data, 2 a usage error.\n";
  return text;
}

// Needs at least one row because it reads rows.front(); its callers turn an empty group into
// NotACommand first.
std::string GroupHelp(const std::vector<const Command*>& rows) {
  std::string text;
  for (const Command* c : rows) text += Join("usage: ", Synopsis(*c), "\n  ", Wrapped(c->summary, 2, 2), "\n");
  return Join(text, "\nRun 'kvtool help ", rows.front()->group, " COMMAND' for a command's options.\n");
}

int NotACommand(const std::string& word) {
  std::fprintf(stderr, "kvtool: '%s' is not a command; run 'kvtool --help' for the list of commands\n", word.c_str());
  return kExitUsage;
}

int NotInGroup(const std::vector<const Command*>& rows, const std::string& word) {
  std::string names;
  for (const Command* c : rows) names += Join(names.empty() ? "" : ", ", c->name);
  const char* group = rows.front()->group;
  std::fprintf(stderr, "kvtool %s: '%s' is not one of its commands (%s); run 'kvtool help %s'\n", group, word.c_str(),
               names.c_str(), group);
  return kExitUsage;
}

// A row without a name matches whatever is asked, which is how a group of one command is found.
// The null test has to come first, as a string cannot be compared with a null pointer.
const Command* Named(const std::vector<const Command*>& rows, const std::string& name) {
  for (const Command* c : rows)
    if (!c->name || name == c->name) return c;
  return nullptr;
}

bool IsHelp(const std::string& word) { return word == "--help" || word == "-h"; }

// kvtool help [GROUP [NAME]]
int Help(std::span<const Command> commands, const std::vector<std::string>& words) {
  if (words.size() < 2) {
    std::fputs(Overview(commands).c_str(), stdout);
    return kExitOk;
  }
  const std::vector<const Command*> rows = GroupOf(commands, words[1]);
  if (rows.empty()) return NotACommand(words[1]);
  if (rows.front()->name && words.size() < 3) {
    std::fputs(GroupHelp(rows).c_str(), stdout);
    return kExitOk;
  }
  // With fewer than three words the first row has no name here, so Named returns it for the empty
  // string and words[2] is not read below.
  const Command* c = Named(rows, words.size() < 3 ? "" : words[2]);
  if (!c) return NotInGroup(rows, words[2]);
  std::fputs(CommandHelp(*c).c_str(), stdout);
  return kExitOk;
}

}  // namespace

std::string Args::Value(const char* option, const std::string& otherwise) const {
  const auto it = m_Values.find(option);
  return it == m_Values.end() ? otherwise : it->second;
}

std::vector<std::string> Args::Values(const char* option) const {
  const auto it = m_AllValues.find(option);
  return it == m_AllValues.end() ? std::vector<std::string>{} : it->second;
}

bool Args::Number(const char* option, uint64_t max, uint64_t* value) const {
  const std::string text = Value(option);
  if (ParseNumber(text, max, value)) return true;
  UsageError(Join(option, " wants a number from 0 to ", std::to_string(max), " (decimal or 0x hexadecimal), not '",
                  text, "'"));
  return false;
}

std::string Args::Name() const { return NameOf(m_Command); }

int Args::Fail(const std::string& message) const {
  std::fprintf(stderr, "%s: %s\n", Who().c_str(), message.c_str());
  return kExitFault;
}

// Returns the exit code so that a command can end with a single return of this call, as Fail does
// for faults in the data.
int Args::UsageError(const std::string& message) const {
  std::fprintf(stderr, "%s: %s\nusage: %s\nRun 'kvtool help %s' for its operands and options.\n", Who().c_str(),
               message.c_str(), Synopsis(m_Command).c_str(), NameOf(m_Command).c_str());
  return kExitUsage;
}

std::string CommandHelp(const Command& c) {
  std::string text = Join("usage: ", Synopsis(c), "\n  ", Wrapped(c.summary, 2, 2), "\n");
  if (!c.options.empty()) {
    size_t width = 0;
    for (const Option& o : c.options) width = std::max(width, OptionLabel(o).size());
    text += "\noptions:\n";
    for (const Option& o : c.options) {
      const std::string label = OptionLabel(o);
      text += Join("  ", label, std::string(width - label.size() + 2, ' '), Wrapped(o.help, width + 4, width + 4), "\n");
    }
  }
  text += "\n--help shows this help.\n";
  if (c.notes) text += Join("\n", Wrapped(c.notes, 0, 0), "\n");
  return text;
}

int RunCommandLine(std::span<const Command> commands, int argc, char** argv) {
  const std::vector<std::string> words(argv + 1, argv + argc);
  if (words.empty()) {
    std::fputs(Overview(commands).c_str(), stderr);
    return kExitUsage;
  }
  if (IsHelp(words[0]) || words[0] == "help") return Help(commands, words);
  const std::vector<const Command*> rows = GroupOf(commands, words[0]);
  if (rows.empty()) return NotACommand(words[0]);
  size_t used = 1;
  const Command* c = rows.front();
  // A named row means the group has several commands, so the second word must choose one.
  // Otherwise parsing starts right after the group, at word 1.
  if (c->name) {
    if (words.size() < 2 || IsHelp(words[1])) {
      std::fputs(GroupHelp(rows).c_str(), words.size() < 2 ? stderr : stdout);
      return words.size() < 2 ? kExitUsage : kExitOk;
    }
    c = Named(rows, words[1]);
    if (!c) return NotInGroup(rows, words[1]);
    used = 2;
  }

  std::vector<std::string> operands;
  std::map<std::string, std::string> values;
  std::map<std::string, std::vector<std::string>> allValues;
  const Args usage(*c, {}, {});  // for the usage errors of the parse
  for (size_t i = used; i < words.size(); ++i) {
    const std::string& word = words[i];
    // Words are handled from left to right: help wins over a missing operand, but an unknown
    // option standing before it is reported first.
    if (IsHelp(word)) {
      std::fputs(CommandHelp(*c).c_str(), stdout);
      return kExitOk;
    }
    // A lone "-" is an operand; a longer word that starts with "-" must be an option of the row.
    if (word.size() < 2 || word[0] != '-') {
      operands.push_back(word);
      continue;
    }
    const Option* option = FindOption(*c, word);
    if (!option) return usage.UsageError(Join("'", word, "' is not one of its options"));
    if (!option->value) {
      // The empty entry makes Has true for a flag. Values stays empty for it, since allValues is
      // filled only for options that take a value.
      values[word] = "";
    } else if (i + 1 < words.size()) {
      // The next word is taken as the value whatever it looks like, even "--help". A repeated
      // option overwrites its entry in values, while allValues keeps each one in order.
      values[word] = words[++i];
      allValues[word].push_back(words[i]);
    } else {
      return usage.UsageError(Join(word, " wants a value (", option->value, ") after it"));
    }
  }
  const int count = int(operands.size());
  // A maxOperands of -1 sets no upper limit. Otherwise operands[maxOperands] is the first one too
  // many: with a maximum of 2 and three given, operands[2] is named.
  if (count < c->minOperands || (c->maxOperands >= 0 && count > c->maxOperands))
    return usage.UsageError(count < c->minOperands ? Join("it wants ", c->operands, "; ", std::to_string(count),
                                                         count == 1 ? " operand was" : " operands were", " given")
                                                  : Join("'", operands[size_t(c->maxOperands)], "' is one operand too many"));
  return c->run(Args(*c, std::move(operands), std::move(values), std::move(allValues)));
}

}  // namespace kvtool
