// kvtool archive list, cat, extract and verify: they mount the archive with the setup program's
// own reader (BigFile) and read every file through it.
#pragma once

int KvTool_ArchiveList(int argc, char** argv);
int KvTool_ArchiveCat(int argc, char** argv);
int KvTool_ArchiveExtract(int argc, char** argv);
int KvTool_ArchiveVerify(int argc, char** argv);
