// The title line shared by the license and directory pages.
#include "app/inst_pages.h"
#include "guib/widgets/guib_label.h"
#include "textdb/ml_text.h"

namespace {
constexpr GUIB_Colour kTitleColour = 0xFFE7E3CE;
constexpr uint32_t kTitleFormat = 0x30;
}  // namespace

// A null environment is allowed and yields the preset 16.
int32_t INST_ElementSize(c_GUIB_Environment* env) {
  uintptr_t size = 16;
  if (env) env->GetProperty(GUIB_EP_ELEMENT_SIZE, &size);
  return int32_t(size);
}

// The label's extent is taken from the page's right edge and one element size, so page must not be
// null. The label is created here with new and not deleted here.
c_GUIB_Label* INST_PageTitle(c_GUIB_Window* page, unsigned slot, GUIB_Handler handler, void* data) {
  GUIB_WindowParams params = GUIB_MakeParams(page, page->GetEnvironment(), 0, 0, page->GetRect().right,
                                             INST_ElementSize(page->GetEnvironment()));
  params.handler = handler;
  params.handlerData = data;
  auto* title = new c_GUIB_Label(&params);
  title->SetTextFormat(kTitleFormat);
  title->SetTextColour(GUIB_COL_NORMAL, kTitleColour);
  // A slot for which the lookup returns null gives an empty title.
  const W_WChar* text = ML_GetStringW(slot);
  title->SetText(text ? text : u"");
  return title;
}
