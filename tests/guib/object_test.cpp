/*
 * Tests the reference count of c_GUIB_BasicObject: a new object starts with one holder, and a
 * derived class notes its destruction in an int the test owns.
 */
#include <gtest/gtest.h>

#include "guib/graphics/guib_object.h"

namespace {

class Counted : public c_GUIB_BasicObject {
 public:
  explicit Counted(int* destroyed) : m_Destroyed(destroyed) {}
  ~Counted() override { ++*m_Destroyed; }

 private:
  // Lies outside the object, so the test can still read it after destruction.
  int* m_Destroyed;
};

TEST(BasicObject, DestroyedOnceWhenTheLastHolderReleases) {
  int destroyed = 0;
  auto* object = new Counted(&destroyed);
  EXPECT_EQ(object->GetRefCount(), 1);
  EXPECT_EQ(object->AddRef(), 2);
  EXPECT_EQ(object->Release(), 1);
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(object->Release(), 0);
  EXPECT_EQ(destroyed, 1);
}

TEST(BasicObject, DirectDestructionWithHoldersStillDestroys) {
  int destroyed = 0;
  auto* object = new Counted(&destroyed);
  object->AddRef();
  delete object;  // reported to the diagnostics hook, destroyed regardless
  EXPECT_EQ(destroyed, 1);
}

}  // namespace
