// The command groups of kvtool, one source file each. Every group gives its rows of the command
// table (tools/kvtool/cli.h): operands, options and their explanations, and the function run.
#pragma once

#include <span>

#include "tools/kvtool/cli.h"

std::span<const kvtool::Command> KvTool_VersionCommands();
std::span<const kvtool::Command> KvTool_TextCommands();
std::span<const kvtool::Command> KvTool_StoreCommands();
std::span<const kvtool::Command> KvTool_LzwCommands();
std::span<const kvtool::Command> KvTool_ArchiveCommands();
std::span<const kvtool::Command> KvTool_FontCommands();
std::span<const kvtool::Command> KvTool_ImageCommands();
std::span<const kvtool::Command> KvTool_GuiCommands();
std::span<const kvtool::Command> KvTool_DistPreviewCommands();
std::span<const kvtool::Command> KvTool_DistCommands();
