/*
 * Counts references to a shared object, which deletes itself when Release brings the count to
 * zero; destruction at another count is reported.
 */
#include "guib/graphics/guib_object.h"

#include "platform/w_base.h"

int32_t c_GUIB_BasicObject::AddRef() { return ++m_RefCount; }

int32_t c_GUIB_BasicObject::Release() {
  if (--m_RefCount != 0) return m_RefCount;
  delete this;
  return 0;
}

c_GUIB_BasicObject::~c_GUIB_BasicObject() {
  if (m_RefCount != 0)
    W_Report(W_TAG_GUIB_OBJECTS, 0, "c_GUIB_BasicObject error: Reference count is not 0!");
}
