// GUI library: the panel, the container of dialogs and pages. It fills its area with a background
// colour and can show a picture: at the top-left corner, tiled, centred, stretched, shrunk to
// fit, scrollable with scroll bars of its own, or as its very surface.
#pragma once

#include <cstdint>

#include "guib/widgets/guib_window.h"

class c_GUIB_ScrollBar;

// Picture modes. Only one of STRETCH, SHRINK and SCROLL may be given, and none of them together
// with TILE or CENTRE.
inline constexpr uint32_t GUIB_PM_TOP_LEFT = 0x00;
inline constexpr uint32_t GUIB_PM_TILE = 0x01;
inline constexpr uint32_t GUIB_PM_CENTRE = 0x02;
inline constexpr uint32_t GUIB_PM_STRETCH = 0x04;  // the picture itself is rescaled to the panel
inline constexpr uint32_t GUIB_PM_SHRINK = 0x08;   // the picture itself is shrunk to fit, if larger
inline constexpr uint32_t GUIB_PM_SCROLL = 0x10;   // scroll bars where the picture is larger
inline constexpr uint32_t GUIB_PM_SURFACE = 0x100;  // the picture becomes the panel's surface
inline constexpr uint32_t GUIB_PM_PLACEMENT = 0x1F;

// The record of SetPicture and GetPicture.
struct GUIB_PanelPicture {
  uint32_t colour;  // background colour
  c_GUIB_Bitmap* picture;
  uint32_t mode;
  int32_t stepX;  // scroll steps; 0 takes them from the caption font's line height
  int32_t stepY;
};

class c_GUIB_Panel : public c_GUIB_Window {
 public:
  explicit c_GUIB_Panel(const GUIB_WindowParams* params);
  ~c_GUIB_Panel() override;

  // The wheel scrolls a scrollable picture by stepY per notch.
  void OnMouse(int event, const int32_t* point, uint32_t buttons, const GUIB_Rect* clip) override;
  void Render() override;

  // Stores the background colour, the mode and the picture (with a reference). Stretching and
  // shrinking change the given bitmap itself. W_ERR_PARAM for a mode that mixes placements (the
  // picture and mode are stored all the same).
  W_Result SetPicture(const GUIB_PanelPicture* record);
  // Colour, picture (no reference added) and mode; the steps are not written.
  W_Result GetPicture(GUIB_PanelPicture* out) const;

  c_GUIB_ScrollBar* GetHorizontalBar() const { return m_HBar; }
  c_GUIB_ScrollBar* GetVerticalBar() const { return m_VBar; }
  int32_t GetScrollX() const { return m_ScrollX; }
  int32_t GetScrollY() const { return m_ScrollY; }

 private:
  static int iScrollHandler(c_GUIB_Window* sender, void* data, int code, uintptr_t param1, uintptr_t);
  void iDropBars();
  void iSetUpBars();
  c_GUIB_ScrollBar* iMakeBar(int32_t x, int32_t y, int32_t w, int32_t h, float range, int32_t value,
                             int32_t page, int32_t step, int32_t orientation);
  void iRenderPicture(const GUIB_Rect& inner);

  c_GUIB_ScrollBar* m_HBar = nullptr;
  c_GUIB_ScrollBar* m_VBar = nullptr;
  int32_t m_ScrollX = 0;
  int32_t m_ScrollY = 0;
  GUIB_Colour* m_Background = nullptr;
  uint32_t m_Mode = GUIB_PM_TOP_LEFT;
  c_GUIB_Bitmap* m_Picture = nullptr;
  int32_t m_StepX = 1;
  int32_t m_StepY = 1;
};
