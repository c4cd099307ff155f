// /VERIFY: the installed files checked against the installation record, one line for each that
// is not whole. Reading only: nothing is written, mended or removed.
#include <string>
#include <vector>

#include "app/app.h"
#include "installer/inst_verify.h"
#include "platform/w_system.h"

int APP_VerifyInstallation() {
  if (!g_App.installed || !g_App.installDir[0]) {
    W_MessageBox("The product is not installed: there is nothing to check.", "Error", W_MB_OK);
    return APP_EXIT_START_FAILED;
  }
  std::vector<INST_Damage> damage;
  const int result = INST_VerifyInstallation(g_App.installDir, &damage);
  if (result == INST_VERIFY_NO_FOLDER || result == INST_VERIFY_NO_RECORD) {
    W_MessageBox(result == INST_VERIFY_NO_FOLDER ? "The installation folder cannot be checked."
                                                 : "The installation has no record of its files to check them against.",
                 "Error", W_MB_OK);
    return APP_EXIT_START_FAILED;
  }
  for (const INST_Damage& file : damage)
    W_PrintLine(((file.state == INST_FILE_MISSING ? "missing: " : "changed: ") + file.name).c_str());
  return damage.empty() ? APP_EXIT_OK : APP_EXIT_DAMAGED;
}
