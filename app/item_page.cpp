// c_INST_ItemPage: the layout of a page's items from top to bottom, their widgets, and the
// handler that keeps the bound ints and opens the links.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

#include "app/app.h"
#include "app/inst_pages.h"
#include "guib/graphics/guib_font.h"
#include "guib/widgets/guib_button.h"
#include "guib/widgets/guib_checkbox.h"
#include "guib/widgets/guib_label.h"
#include "guib/widgets/widget_draw.h"
#include "installer/inst_link_name.h"
#include "platform/w_file.h"
#include "platform/w_shell.h"

namespace {

constexpr GUIB_Colour kTextColour = 0xFFE7E3CE;
constexpr GUIB_Colour kCheckColour = 0xFFF0F0A6;
constexpr uint32_t kHeadingFormat = 0x30;

bool iCheckAfterCheck(const INST_PageItem* items, int i, int first) {
  return i > first && items[i].kind == INST_ITEM_CHECK && items[i - 1].kind == INST_ITEM_CHECK;
}

template <typename T>
T* iAllocList(int count, const char* label) {
  if (count == 0) return nullptr;
  auto* list = static_cast<T*>(W_AllocNamed(sizeof(T) * size_t(count), label, W_TAG_INST));
  if (list) std::memset(static_cast<void*>(list), 0, sizeof(T) * size_t(count));
  return list;
}

}  // namespace

namespace {

bool iStartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

// A document the shell hands to a viewer: an existing file whose extension is one of the kinds
// that are only viewed. Whatever else has an association may run something (help files, console
// snap-ins, shortcuts of all kinds, scripts), so nothing else is taken. A colon past the drive
// (a stream, another scheme) and a name ending in a blank or dot (which Windows drops, so the
// extension seen is not the one opened) are refused.
bool iViewableDocument(std::string_view text) {
  static constexpr std::string_view kViewed[] = {"txt", "htm", "html", "pdf", "rtf", "doc"};
  if (text.back() == ' ' || text.back() == '.') return false;
  const size_t colon = text.rfind(':');
  if (colon != std::string_view::npos && colon != 1) return false;
  const size_t name = text.find_last_of("\\/:");
  const size_t dot = text.rfind('.');
  if (dot == std::string_view::npos || (name != std::string_view::npos && dot < name)) return false;
  const std::string_view extension = text.substr(dot + 1);
  const bool viewed = std::any_of(std::begin(kViewed), std::end(kViewed), [extension](std::string_view kind) {
    return extension.size() == kind.size() && iStartsWithNoCase(extension, kind);
  });
  if (!viewed) return false;
  // It must exist, so that no words after a name are taken as a program's arguments.
  const uint32_t attributes = W_GetFileAttributes(std::string(text).c_str());
  return attributes != W_INVALID_ATTRIBUTES && !(attributes & W_ATTR_DIRECTORY);
}

}  // namespace

bool INST_LinkTargetAllowed(const char* target) {
  if (!target || !*target) return false;
  const std::string_view text(target);
  for (unsigned char c : text)
    if (c < 0x20 || c == '"') return false;
  // A web address has no blank, which would start the browser's arguments.
  return INST_IsWebAddress(target) || iViewableDocument(text);
}

bool INST_OpenLink(const char* target) {
  return INST_LinkTargetAllowed(target) && W_ShellOpen(target, W_SHOW_MAXIMIZED) == W_OK;
}

c_INST_ItemPage::c_INST_ItemPage(const GUIB_WindowParams* params, const INST_PageItem* items, int count)
    : c_GUIB_Window(params) {
  const c_GUIB_iCaptionFont pageFont(this);
  c_GUIB_Font* font = pageFont.Get();
  if (!font) return;
  const int32_t W = m_Rect.right, H = m_Rect.bottom;
  uintptr_t small = 10;
  m_Environment->GetProperty(GUIB_EP_SMALL_SIZE, &small);
  const int32_t indent = int32_t(small) + int32_t(small) / 2;
  const int n = std::clamp(count, 0, INST_MAX_PAGE_ITEMS);

  int32_t margin[INST_MAX_PAGE_ITEMS] = {}, height[INST_MAX_PAGE_ITEMS] = {}, y[INST_MAX_PAGE_ITEMS] = {};
  int checks = 0, links = 0;
  for (int i = 0; i < n; ++i) {
    // No item comes closer to the page's sides than a check box's text: a smaller margin would
    // put a text against the page's frame.
    margin[i] = std::max(items[i].margin ? items[i].margin : W / 10, indent);
    const int32_t A = W - 2 * margin[i];
    switch (items[i].kind) {
      case INST_ITEM_TEXT:
      case INST_ITEM_LINK:
        height[i] = font->GetTextHeight(items[i].text, A) + 2;
        break;
      case INST_ITEM_HEADING:
        height[i] = (g_App.menuFont ? g_App.menuFont : font)->GetTextHeight(items[i].text, A) + 2;
        break;
      case INST_ITEM_CHECK:
        height[i] = font->GetTextHeight(items[i].text, A - indent) + 2;
        break;
      default:
        break;
    }
    checks += items[i].kind == INST_ITEM_CHECK;
    links += items[i].kind == INST_ITEM_LINK;
  }

  // Pinned first and last items; the others share the free height between the pins.
  int first = 0, end = n;
  int32_t top = 0, bottom = H;
  if (n > 0 && items[0].anchor) {
    y[0] = 2;
    first = 1;
    top = height[0] + 1;
  }
  if (n >= 2 && items[n - 1].anchor) {
    y[n - 1] = H - height[n - 1] + 1;
    bottom = y[n - 1];
    end = n - 1;
  }
  // A gap before every item but a check box that follows a check box, and one after the last.
  int32_t sum = 0, points = 1;
  for (int i = first; i < end; ++i) {
    sum += height[i];
    if (!iCheckAfterCheck(items, i, first)) ++points;
  }
  const int32_t gap = bottom >= top && sum <= bottom - top ? (bottom - sum - top) / points : 0;
  for (int32_t at = top, i = first; i < end; ++i) {
    if (!iCheckAfterCheck(items, i, first)) at += gap;
    y[i] = at;
    at += height[i];
  }

  m_Checks = iAllocList<Check>(checks, "ComboList");
  m_Links = iAllocList<Link>(links, "LinkList");
  for (int i = 0; i < n; ++i) iCreate(items[i], margin[i], y[i], W - 2 * margin[i], height[i]);
  MarkDirty();
}

void c_INST_ItemPage::iCreate(const INST_PageItem& item, int32_t x, int32_t y, int32_t width, int32_t height) {
  GUIB_WindowParams params = GUIB_MakeParams(this, m_Environment, x, y, width, height);
  params.handler = iItemHandler;
  params.handlerData = this;
  switch (item.kind) {
    case INST_ITEM_TEXT:
    case INST_ITEM_HEADING: {
      params.x -= 2;
      params.width += 4;
      auto* label = new c_GUIB_Label(&params);
      label->SetLook(0);
      label->SetBgColour(GUIB_COL_SURFACE, 0);
      label->SetTextColour(GUIB_COL_NORMAL, kTextColour);
      label->SetTextFormat(item.kind == INST_ITEM_HEADING ? kHeadingFormat : GUIB_TF_WRAP);
      label->SetText(item.text);
      if (item.kind == INST_ITEM_HEADING && g_App.menuFont) label->SetFont(g_App.menuFont, 0);
      break;
    }
    case INST_ITEM_CHECK: {
      auto* box = new c_GUIB_CheckBox(&params);
      box->SetLook(0);
      box->SetBgColour(GUIB_COL_SURFACE, 0);
      box->SetTextColour(GUIB_COL_HOVER, kTextColour);
      box->SetTextColour(GUIB_COL_NORMAL, kCheckColour);
      box->SetCheckText(item.text);
      auto* bound = static_cast<int*>(item.binding);
      if (bound) box->SetValue(*bound);
      if (m_Checks) m_Checks[m_CheckCount++] = Check{box, bound};
      break;
    }
    case INST_ITEM_LINK: {
      auto* button = new c_GUIB_Button(&params);
      button->SetLook(0);
      for (int index : {GUIB_COL_NORMAL, GUIB_COL_HOVER, GUIB_COL_PRESSED}) button->SetBgColour(uint32_t(index), 0);
      button->SetTextColour(GUIB_COL_NORMAL, m_TextColour[GUIB_COL_MARK]);
      button->SetTextColour(GUIB_COL_PRESSED, m_TextColour[GUIB_COL_MARK]);
      button->SetTextColour(GUIB_COL_HOVER, m_TextColour[GUIB_COL_SURFACE]);
      button->SetText(item.text);
      if (m_Links) m_Links[m_LinkCount++] = Link{button, static_cast<const char*>(item.binding)};
      break;
    }
    default:
      break;
  }
}

c_INST_ItemPage::~c_INST_ItemPage() {
  W_Free(m_Checks);
  W_Free(m_Links);
}

void c_INST_ItemPage::Render() {
  if (m_Surface) {
    if (m_Look & GUIB_LOOK_FRAME) {
      m_Surface->SetColour(m_BgColour[GUIB_COL_FRAME]);
      m_Surface->DrawFilledRect(m_Rect, m_BgColour[GUIB_COL_SURFACE]);
    } else {
      m_Surface->SetColour(m_BgColour[GUIB_COL_SURFACE]);
      m_Surface->Fill(m_Rect);
    }
  }
  Invalidate(&m_Rect);
}

int c_INST_ItemPage::iItemHandler(c_GUIB_Window* sender, void* data, int code, uintptr_t param1, uintptr_t) {
  auto* page = static_cast<c_INST_ItemPage*>(data);
  int found = 0;
  if (code == GUIB_BN_CLICKED) {
    for (int i = 0; i < page->m_LinkCount; ++i)
      if (sender == page->m_Links[i].button) {
        INST_OpenLink(page->m_Links[i].target);
        found = 1;
      }
  } else if (code == GUIB_CB_CHANGED) {
    for (int i = 0; i < page->m_CheckCount; ++i)
      if (sender == page->m_Checks[i].box) {
        if (page->m_Checks[i].bound) *page->m_Checks[i].bound = int(param1);
        found = 1;
      }
  }
  return found;
}
