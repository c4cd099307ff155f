// The command groups of kvtool. Each returns the process exit status: 0 success, 1 a fault in
// the data, 2 a usage error.
#pragma once

int KvTool_Version(int argc, char** argv);
int KvTool_Lzw(int argc, char** argv);
int KvTool_Archive(int argc, char** argv);
