// kvtool archive list, cat, extract and verify. They read the archive whole into memory and go
// through the format parser and the block decoder directly (bigfile/writer/bf_image.h); they are
// kept apart from pack so that they can move onto the setup program's own file reader.
#pragma once

int KvTool_ArchiveList(int argc, char** argv);
int KvTool_ArchiveCat(int argc, char** argv);
int KvTool_ArchiveExtract(int argc, char** argv);
int KvTool_ArchiveVerify(int argc, char** argv);
