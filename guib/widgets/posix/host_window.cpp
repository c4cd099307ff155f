// The host's window edge on POSIX: no window system yet, so a window output cannot be made and
// the host runs without output. The key state is that of a keyboard with nothing pressed.
#include "guib/widgets/guib_host_backend.h"
#include "guib/widgets/guib_master.h"

W_Result GUIB_iHostCreate(c_GUIB_MasterWindow*, const char*, const GUIB_OutputParams*, int32_t, int32_t,
                          GUIB_HostWindow** out) {
  if (out) *out = nullptr;
  return GUIB_ERR_WINDOW;
}

void GUIB_iHostDestroy(GUIB_HostWindow*) {}

void GUIB_iHostPresent(GUIB_HostWindow*, const c_GUIB_Bitmap*, int32_t, int32_t, const GUIB_Rect&) {}

void GUIB_iHostPump(GUIB_HostWindow*) {}

void GUIB_iHostCapture(GUIB_HostWindow*, int) {}

void GUIB_iHostScreenToClient(GUIB_HostWindow*, int32_t*, int32_t*) {}

void* GUIB_iHostHandle(GUIB_HostWindow*) { return nullptr; }

int16_t GUIB_iHostKeyState(int) { return 0; }
