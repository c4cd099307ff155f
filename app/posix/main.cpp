// Linux entry point: hands the backend the command line, then runs the shared entry.
#include "app/app.h"
#include "platform/posix/process.h"

int main(int argc, char** argv) {
  kv_posix::SetCommandLine(argc, argv);
  return APP_Main(nullptr);
}
