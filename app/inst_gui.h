// Application shell: the installer's window and the wizard's frame inside it (background,
// step column with Next and Previous, picture frame, caption line, step buttons).
#pragma once

#include <cstdint>

#include "guib/widgets/guib_window.h"

inline constexpr int32_t INST_WINDOW_WIDTH = 640;
inline constexpr int32_t INST_WINDOW_HEIGHT = 284;
inline constexpr int32_t INST_MARGIN = 6;

// Step button indexes.
inline constexpr int INST_STEP_RUN = 0;
inline constexpr int INST_STEP_INSTALL = 1;
inline constexpr int INST_STEP_UNINSTALL = 2;
inline constexpr int INST_STEP_DOCUMENT = 3;
inline constexpr int INST_STEP_EXTRA_DOCUMENT = 4;  // language number 5 only
inline constexpr int INST_STEP_EXIT = 5;

// Phases of INST_UpdateStepButtons.
inline constexpr int INST_PHASE_START = 1;
inline constexpr int INST_PHASE_INSTALLING = 2;
inline constexpr int INST_PHASE_UNINSTALLED = 10;
inline constexpr int INST_PHASE_UNINSTALLING = 11;

// Step button text colours: normal, under the mouse, disabled, pressed.
inline constexpr GUIB_Colour INST_STEP_NORMAL = 0xFFC0C090;
inline constexpr GUIB_Colour INST_STEP_HOVER = 0xFFF8F090;
inline constexpr GUIB_Colour INST_STEP_DISABLED = 0xFF5A554A;
inline constexpr GUIB_Colour INST_STEP_PRESSED = 0xFFFFFFFF;

// The icon pictures of the widget classes (scroll bars, combo boxes, the folder tree), in the
// order they are loaded: each image key and its file in setup.cbf.
struct INST_IconPicture {
  int32_t key;
  const char* file;
};
inline constexpr INST_IconPicture INST_ICON_PICTURES[] = {
    {9, "Icons\\Icon_combo.tga"},
    {10, "Icons\\Icon_combo_mo.tga"},
    {1, "Icons\\Icon_scroll_up.tga"},
    {2, "Icons\\Icon_scroll_up_mo.tga"},
    {3, "Icons\\Icon_scroll_dn.tga"},
    {4, "Icons\\Icon_scroll_dn_mo.tga"},
    {5, "Icons\\Icon_scroll_lf.tga"},
    {6, "Icons\\Icon_scroll_lf_mo.tga"},
    {7, "Icons\\Icon_scroll_rg.tga"},
    {8, "Icons\\Icon_scroll_rg_mo.tga"},
    {11, "Icons\\Icon_slide.tga"},
    {12, "Icons\\Icon_slide_mo.tga"},
    {20, "Icons\\Icon_scrollbutton.tga"},
    {21, "Icons\\Icon_scrollbutton_down.tga"},
    {22, "Icons\\Icon_scrollbutton_up.tga"},
    {23, "Icons\\Icon_scrollbutton_scroll.tga"},
    {26, "Icons\\ft_file.tga"},
    {24, "Icons\\ft_dir.tga"},
    {25, "Icons\\ft_dir_o.tga"},
};

// The pixel scale of the program's windows: /SCALE's, else the one the screen's DPI asks for the
// installer's window (the largest), so that the language dialog takes the same.
int32_t INST_WindowScale();

// What INST_InitGUI puts into the environment besides the window: the icon pictures under
// their image keys, the language's font as the default font, the menu font into the application
// state, and the look of new widgets.
void INST_LoadGuiResources();

// The frame of the wizard in the main window (the first part of INST_StartWizard).
void INST_BuildFrame();
void INST_CreateStepButtons();
void INST_UpdateStepButtons(int phase);
// Shows the picture the slot names in the picture frame, centred.
void INST_SetPicture(unsigned slot);

// The handler of every widget of the frame and of the pages. Always 0, so that further handlers
// still see the event.
int INST_OnEvent(c_GUIB_Window* widget, void* data, int code, uintptr_t param1, uintptr_t param2);
