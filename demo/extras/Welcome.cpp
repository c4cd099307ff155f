// The welcome message of the demo distribution: the extra program the setup program offers on its
// options page and runs after the copy. A Windows GUI program with no window of its own; it ends
// when the player closes its message box.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  MessageBoxW(nullptr,
              L"Korvanta is installed.\n\nThe seven valleys are waiting for your caravan. Have a good journey!",
              L"Welcome to Korvanta", MB_OK | MB_ICONINFORMATION);
  return 0;
}
