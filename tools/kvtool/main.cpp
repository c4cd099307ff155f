// kvtool: the studio's authoring tool. Each command group lives in a file of its own and gives
// its rows of the one command table.
#include <vector>

#include "tools/kvtool/cli.h"
#include "tools/kvtool/commands.h"

int main(int argc, char** argv) {
  std::vector<kvtool::Command> commands;
  for (const auto group : {KvTool_VersionCommands, KvTool_TextCommands, KvTool_StoreCommands, KvTool_LzwCommands,
                           KvTool_ArchiveCommands, KvTool_FontCommands, KvTool_ImageCommands, KvTool_GuiCommands,
                           KvTool_DistCommands, KvTool_DistPreviewCommands})
    for (const kvtool::Command& command : group()) commands.push_back(command);
  return kvtool::RunCommandLine(commands, argc, argv);
}
