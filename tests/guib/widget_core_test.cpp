// The widget core: construction from the environment, IDs and the registry, flags, the setters,
// handlers, hints and ownership.
#include <gtest/gtest.h>

#include "guib/graphics/guib_font.h"
#include "tests/guib/guib_test_util.h"
#include "tests/guib/widget_fixture.h"

using guibtest::Ref;
using widgettest::HostTest;
using widgettest::Probe;

namespace {

using WidgetCore = HostTest;

// Widgets without output of their own: the flags and setters act on the widget alone.
TEST_F(WidgetCore, ConstructionTakesTheEnvironmentsDefaults) {
  // The properties must be set before Add, because the test reads them back from a widget that is
  // constructed afterwards.
  ASSERT_EQ(env->SetProperty(GUIB_EP_LOOK, 0x1234), W_OK);
  ASSERT_EQ(env->SetProperty(GUIB_EP_CUE_3, 0x5678), W_OK);
  Ref<c_GUIB_Font> font(new c_GUIB_Font());
  ASSERT_EQ(env->SetProperty(GUIB_EP_FONT_DEFAULT, reinterpret_cast<uintptr_t>(font.get())), W_OK);
  // The baseline is taken after SetProperty, so a reference the environment may hold is already
  // counted and the later difference belongs to the widget alone.
  const int32_t fontRefs = font->GetRefCount();

  // Only the modal flag is passed in; visible and focusable must come from the constructor and be
  // merged with it.
  Probe* w = Add("w", nullptr, 3, 4, 30, 20, 0xFF000000, GUIB_WF_MODAL);
  EXPECT_EQ(w->GetFlags() & (GUIB_WF_VISIBLE | GUIB_WF_FOCUSABLE | GUIB_WF_MODAL),
            GUIB_WF_VISIBLE | GUIB_WF_FOCUSABLE | GUIB_WF_MODAL);
  EXPECT_EQ(w->GetLook(), 0x1234u);
  EXPECT_EQ(w->GetTextFormat(), 5u);
  EXPECT_EQ(w->GetCue(3), reinterpret_cast<void*>(0x5678));
  EXPECT_EQ(w->GetRefCount(), 1);
  const struct {
    uint32_t index;
    GUIB_Colour bg, text;
  } colours[] = {{0, 0xD8A3BA69, 0xFF000000}, {1, 0xD8434F25, 0xFFFFFFFF}, {2, 0xD8A3BA69, 0xFF000000},
                 {4, 0xD8C1E0A5, 0xFF000000}, {6, 0xD8434F25, 0xFF738447}, {7, 0xD8434F25, 0xFFE0E0E0},
                 {8, 0xFFFFFFC0, 0xFFFFFFC0}};
  for (const auto& c : colours) {
    GUIB_Colour bg = 0, text = 0;
    EXPECT_EQ(w->GetBgColour(c.index, &bg), W_OK);
    EXPECT_EQ(w->GetTextColour(c.index, &text), W_OK);
    EXPECT_EQ(bg, c.bg) << c.index;
    EXPECT_EQ(text, c.text) << c.index;
  }
  GUIB_Colour frame = 0;
  w->GetBgColour(3, &frame);
  EXPECT_EQ(frame, 0xFF000000u);

  // The default font in slots 0, 4 and 7, one reference each; the others empty.
  EXPECT_EQ(font->GetRefCount(), fontRefs + 3);
  for (uint32_t slot = 0; slot < 9; ++slot) {
    // The pointer starts as a non-null dummy, so the check below proves that GetFont writes null
    // for an empty slot instead of leaving the variable alone.
    c_GUIB_BasicObject* object = reinterpret_cast<c_GUIB_BasicObject*>(1);
    const W_Result r = w->GetFont(slot, &object);
    const bool filled = slot == 0 || slot == 4 || slot == 7;
    EXPECT_EQ(r, filled ? W_OK : W_ERR_EMPTY) << slot;
    EXPECT_EQ(object, filled ? static_cast<c_GUIB_BasicObject*>(font.get()) : nullptr) << slot;
    // GetFont hands out a reference of its own. Without this release the count could not fall back
    // to fontRefs at the end.
    if (object) object->Release();
  }
  // The parent held the only reference, so this destroys the widget, which must give back its
  // three font references.
  w->ReleaseFromParent();
  EXPECT_EQ(font->GetRefCount(), fontRefs);
}

// Automatic IDs count up from 0x80000001 in order of creation. An ID set in the parameters
// replaces them, and the registry keeps the first widget that claims it.
TEST_F(WidgetCore, AutomaticIdsAndTheRegistry) {
  Probe* first = Add("first", nullptr, 0, 0, 1, 1);
  Probe* second = Add("second", nullptr, 0, 0, 1, 1);
  // The host took 0x80000001.
  EXPECT_EQ(host->GetId(), 0x80000001u);
  EXPECT_EQ(first->GetId(), 0x80000002u);
  EXPECT_EQ(second->GetId(), 0x80000003u);

  GUIB_WindowParams params = Params(host, 0, 0, 1, 1);
  params.id = 77;
  auto* a = new Probe(&params, "a", 0, &log);
  auto* b = new Probe(&params, "b", 0, &log);
  c_GUIB_Window* found = env->FindById(77);
  EXPECT_EQ(found, a);
  ASSERT_NE(found, nullptr);
  // One reference is the parent's, the other was added by FindById for the caller, who has to
  // release it.
  EXPECT_EQ(found->GetRefCount(), 2);
  found->Release();
  // The second widget of the ID is not in the registry, and its end does not take the first's.
  b->ReleaseFromParent();
  c_GUIB_Window* still = env->FindById(77);
  EXPECT_EQ(still, a);
  if (still) still->Release();
  a->ReleaseFromParent();
  EXPECT_EQ(env->FindById(77), nullptr);
}

// SetFlags returns the flags as they were before the call, which is why the first two calls both
// yield the same value: the first one changed nothing.
TEST_F(WidgetCore, FlagsChangeOnlyTheSettableBitsAndMarkDirty) {
  Probe* w = Add("w", nullptr, 0, 0, 10, 10);
  // A frame draws the new widget and clears its dirty bit, so a later dirty bit can only come from
  // SetFlags.
  host->Update();
  ASSERT_FALSE(w->GetFlags() & GUIB_WF_DIRTY);

  const uint32_t before = w->GetFlags();
  EXPECT_EQ(w->SetFlags(GUIB_WF_CAPTURED | GUIB_WF_HOVER | GUIB_WF_NOSURFACE), before);
  EXPECT_EQ(w->GetFlags(), before);
  EXPECT_EQ(w->SetFlags(GUIB_WF_SELF_DISABLED), before);
  EXPECT_TRUE(w->GetFlags() & GUIB_WF_SELF_DISABLED);
  EXPECT_FALSE(w->GetFlags() & GUIB_WF_DIRTY) << "the self-disabled bit alone never marks dirty";
  w->SetFlags(GUIB_WF_USER_2);
  EXPECT_TRUE(w->GetFlags() & GUIB_WF_DIRTY);
}

// The child covers 15 to 24 on both axes of the host, so the pixel at (20, 20) lies in the child
// and in its parent. The log shows that the child hears of the hiding before the parent.
TEST_F(WidgetCore, HidingBroadcastsAndRecomposesTheArea) {
  Probe* parent = Add("parent", nullptr, 10, 10, 40, 40, 0xFF0000FF);
  Add("child", parent, 5, 5, 10, 10, 0xFF00FF00);
  EXPECT_EQ(Pixel(20, 20), 0xFF00FF00u);
  log.clear();
  parent->Show(0);
  EXPECT_EQ(log, (widgettest::Log{"child:shown 0", "parent:shown 0"}));
  EXPECT_EQ(Pixel(20, 20), 0xFF00FF00u) << "nothing lies under it: the host keeps what was shown";
  Add("under", nullptr, 0, 0, 100, 100, 0xFFFF0000);
  // The widget added last lies on top. Without this step it would still cover the parent once that
  // is shown again, and the last check would read red.
  parent->BringToFront();
  EXPECT_EQ(Pixel(20, 20), 0xFFFF0000u);
  parent->Show(1);
  EXPECT_EQ(Pixel(20, 20), 0xFF00FF00u);
}

TEST_F(WidgetCore, SettersMarkDirtyOnlyOnChange) {
  Probe* w = Add("w", nullptr, 0, 0, 10, 10);
  // Runs a frame and tells whether the dirty bit is gone. Each group of checks starts with it, as
  // a bit left over from the previous group would hide a setter that fails to mark.
  const auto clean = [&] {
    host->Update();
    return !(w->GetFlags() & GUIB_WF_DIRTY);
  };
  const auto dirty = [&] { return (w->GetFlags() & GUIB_WF_DIRTY) != 0; };
  ASSERT_TRUE(clean());

  // Colour indices end at 8; a refused index must leave the widget unmarked as well.
  EXPECT_EQ(w->SetBgColour(9, 1), W_ERR_BADCODE);
  EXPECT_EQ(w->SetTextColour(9, 1), W_ERR_BADCODE);
  EXPECT_FALSE(dirty());
  GUIB_Colour current = 0;
  w->GetBgColour(2, &current);
  EXPECT_EQ(w->SetBgColour(2, current), W_OK);
  EXPECT_FALSE(dirty());
  EXPECT_EQ(w->SetBgColour(2, current + 1), W_OK);
  EXPECT_TRUE(dirty());

  ASSERT_TRUE(clean());
  w->SetText("");
  EXPECT_FALSE(dirty()) << "no caption before and none after";
  w->SetText("Ok");
  EXPECT_TRUE(dirty());
  ASSERT_NE(w->GetText(), nullptr);
  EXPECT_EQ(w->GetText()[1], u'k');
  ASSERT_TRUE(clean());
  // The cast selects the wide overload, since a bare nullptr would fit the narrow one equally
  // well. Null removes the caption.
  w->SetText(static_cast<const W_WChar*>(nullptr));
  EXPECT_TRUE(dirty());
  EXPECT_EQ(w->GetText(), nullptr);

  ASSERT_TRUE(clean());
  w->SetLook(w->GetLook());
  w->SetTextFormat(w->GetTextFormat());
  EXPECT_FALSE(dirty());
  Ref<c_GUIB_Bitmap> object(new c_GUIB_Bitmap(1, 1));
  // The slot accepts any basic object, here a bitmap, and takes its own reference: one from the
  // test plus one from the slot makes 2.
  EXPECT_EQ(w->SetFont(object.get(), 3), W_OK);
  EXPECT_FALSE(dirty()) << "a font slot does not mark dirty";
  EXPECT_EQ(object->GetRefCount(), 2);
  EXPECT_EQ(w->SetFont(object.get(), 9), W_ERR_BADCODE);
  EXPECT_EQ(w->SetCue(5, nullptr), W_ERR_BADCODE);
}

TEST_F(WidgetCore, SetSizeInvalidatesTheOldAreaOnlyWhenShrinking) {
  Probe* back = Add("back", nullptr, 0, 0, 100, 100, 0xFF0000FF);
  Probe* w = Add("w", nullptr, 0, 0, 40, 40, 0xFF00FF00);
  EXPECT_EQ(Pixel(30, 30), 0xFF00FF00u);
  // Narrowing from 40 to 20 uncovers x = 20 to 39, so (30, 30) must turn from green to the blue
  // behind it.
  w->SetSize(20, 40);
  EXPECT_EQ(Pixel(30, 30), 0xFF0000FFu) << "the uncovered part shows what lies under it";
  w->SetSize(60, 60);
  EXPECT_EQ(Pixel(50, 50), 0xFF00FF00u);
  int32_t width = 0, height = 0;
  w->GetSize(&width, &height);
  EXPECT_EQ(width, 60);
  EXPECT_EQ(height, 60);
  (void)back;
}

TEST_F(WidgetCore, SetPositionMovesThePicture) {
  Add("back", nullptr, 0, 0, 200, 100, 0xFF0000FF);
  Probe* w = Add("w", nullptr, 0, 0, 20, 20, 0xFF00FF00);
  EXPECT_EQ(Pixel(5, 5), 0xFF00FF00u);
  // The widget now covers x 100 to 119 and y 50 to 69. The old place must show the background
  // again, and (120, 70) is the first pixel past the far corner.
  w->SetPosition(100, 50);
  EXPECT_EQ(Pixel(5, 5), 0xFF0000FFu);
  EXPECT_EQ(Pixel(105, 55), 0xFF00FF00u);
  EXPECT_EQ(Pixel(120, 70), 0xFF0000FFu);
}

TEST_F(WidgetCore, EnablingAParentLeavesSelfDisabledChildrenDisabled) {
  Probe* parent = Add("parent", nullptr, 0, 0, 100, 100);
  Probe* kept = Add("kept", parent, 0, 0, 10, 10);
  Probe* other = Add("other", parent, 20, 0, 10, 10);
  Probe* grandchild = Add("grandchild", other, 0, 0, 5, 5);
  // Disabling the child directly, before its parent, sets its self-disabled bit. That bit is what
  // makes it stay disabled when the parent is enabled again, while the other child and the
  // grandchild follow the parent.
  kept->Enable(0);
  parent->Enable(0);
  for (c_GUIB_Window* w : {static_cast<c_GUIB_Window*>(parent), static_cast<c_GUIB_Window*>(kept),
                           static_cast<c_GUIB_Window*>(other), static_cast<c_GUIB_Window*>(grandchild)})
    EXPECT_TRUE(w->GetFlags() & GUIB_WF_DISABLED);
  EXPECT_TRUE(kept->GetFlags() & GUIB_WF_SELF_DISABLED);
  parent->Enable(1);
  EXPECT_FALSE(parent->GetFlags() & GUIB_WF_DISABLED);
  EXPECT_TRUE(kept->GetFlags() & GUIB_WF_DISABLED);
  EXPECT_FALSE(other->GetFlags() & GUIB_WF_DISABLED);
  EXPECT_FALSE(grandchild->GetFlags() & GUIB_WF_DISABLED);
}

// Shared by both handlers through their data pointer, so one list records the order across them
// and one answer serves both.
struct HandlerCalls {
  std::vector<std::string> order;
  int answer = 0;
};

int FirstHandler(c_GUIB_Window*, void* data, int code, uintptr_t, uintptr_t) {
  auto* calls = static_cast<HandlerCalls*>(data);
  calls->order.push_back("first " + std::to_string(code));
  return calls->answer;
}

int SecondHandler(c_GUIB_Window* widget, void* data, int code, uintptr_t param1, uintptr_t) {
  auto* calls = static_cast<HandlerCalls*>(data);
  calls->order.push_back("second " + std::to_string(code));
  // A close request carries the widget's own address in its first parameter.
  if (code == GUIB_MSG_CLOSE) {
    EXPECT_EQ(param1, reinterpret_cast<uintptr_t>(widget));
  }
  return calls->answer;
}

TEST_F(WidgetCore, NewerHandlersRunFirstAndAnAnswerEndsTheChain) {
  HandlerCalls calls;
  GUIB_WindowParams params = Params(host, 0, 0, 10, 10);
  // The handler given at construction is the older one; AddHandler puts the second in front of it.
  params.handler = FirstHandler;
  params.handlerData = &calls;
  auto* w = new Probe(&params, "w", 0, &log);
  ASSERT_EQ(w->AddHandler(SecondHandler, &calls), W_OK);

  EXPECT_EQ(w->CallHandlers(100, 0, 0), 0);
  EXPECT_EQ(calls.order, (std::vector<std::string>{"second 100", "first 100"}));
  calls.order.clear();
  calls.answer = 5;
  // With the answer 5 the newer handler ends the chain, so the older one is not called and 5 is
  // returned.
  EXPECT_EQ(w->CallHandlers(100, 0, 0), 5);
  EXPECT_EQ(calls.order, (std::vector<std::string>{"second 100"}));
  calls.order.clear();
  // The answer is still 5 here, yet both handlers run and the result is 0: hint messages ignore
  // answers.
  EXPECT_EQ(w->CallHandlers(GUIB_MSG_SHOW_HINT, 0, 0), 0) << "every handler sees a hint";
  EXPECT_EQ(calls.order.size(), 2u);

  // A refused close keeps the widget.
  calls.order.clear();
  EXPECT_EQ(w->Close(), 5);
  // The frame would carry out a pending close, so the widget found afterwards shows that the
  // refusal left none.
  host->Update();
  EXPECT_EQ(env->FindById(w->GetId()) != nullptr, true);
  w->Release();  // the look-up's reference
  calls.answer = 0;
  // An accepted close only schedules the end. The log stays empty until the next Update destroys
  // the widget, so the pointer must not be used after that frame.
  EXPECT_EQ(w->Close(), 0);
  EXPECT_TRUE(log.empty());
  host->Update();
  EXPECT_EQ(log, (widgettest::Log{"w:destroyed"}));
}

TEST_F(WidgetCore, HintsAreSharedStrings) {
  Probe* a = Add("a", nullptr, 0, 0, 10, 10);
  Probe* b = Add("b", nullptr, 0, 0, 10, 10);
  a->SetHintA("Hint");
  c_GUIB_String* hint = a->GetHint();
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->GetLength(), 4);
  EXPECT_EQ(hint->GetText()[3], u't');
  // SetHint shares the string object instead of copying it, hence the equal pointers. The second
  // widget's reference keeps the text alive after the first drops its hint.
  b->SetHint(hint);
  EXPECT_EQ(b->GetHint(), hint);
  a->SetHintW(nullptr);
  EXPECT_EQ(a->GetHint(), nullptr);
  EXPECT_EQ(b->GetHint()->GetLength(), 4);

  // Assignment replaces the five characters of this text by the four of the hint, and assigning
  // the string to itself must leave those four intact.
  auto* copy = new c_GUIB_String(u"other");
  *copy = *hint;
  *copy = *copy;
  EXPECT_EQ(copy->GetLength(), 4);
  copy->Release();
}

TEST_F(WidgetCore, ParentRootAndOwnership) {
  Probe* parent = Add("parent", nullptr, 0, 0, 50, 50);
  Probe* child = Add("child", parent, 0, 0, 10, 10);
  // The host is itself the top of the tree and reports no root. For the child, GetRoot and
  // GetParentRef return references that must be released.
  EXPECT_EQ(host->GetRoot(), nullptr);
  c_GUIB_Window* root = child->GetRoot();
  EXPECT_EQ(root, host);
  if (root) root->Release();
  c_GUIB_Window* p = child->GetParentRef();
  EXPECT_EQ(p, parent);
  if (p) p->Release();

  // A child someone still holds outlives its parent, without a parent.
  child->AddRef();
  parent->ReleaseFromParent();
  EXPECT_EQ(log, (widgettest::Log{"parent:destroyed"}));
  EXPECT_EQ(child->GetParent(), nullptr);
  // The parent's reference went with the parent, leaving the one the test added; releasing that
  // destroys the child.
  EXPECT_EQ(child->GetRefCount(), 1);
  EXPECT_EQ(child->Close(), 0) << "a widget without parent cannot be closed";
  child->Release();
  EXPECT_EQ(log.back(), "child:destroyed");
}

}  // namespace
