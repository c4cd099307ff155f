// kvtool archive list, cat, extract and verify: they mount the archive with the setup program's
// own reader (BigFile) and read every file through it.
#pragma once

#include "tools/kvtool/cli.h"

int KvTool_ArchiveList(const kvtool::Args& args);
int KvTool_ArchiveCat(const kvtool::Args& args);
int KvTool_ArchiveExtract(const kvtool::Args& args);
int KvTool_ArchiveVerify(const kvtool::Args& args);
