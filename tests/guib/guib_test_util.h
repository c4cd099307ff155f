// Helpers of the graphics tests: owned references and reproducible random pictures.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "guib/graphics/guib_object.h"

namespace guibtest {

struct ReleaseRef {
  void operator()(c_GUIB_BasicObject* object) const {
    if (object) object->Release();
  }
};
template <typename T>
using Ref = std::unique_ptr<T, ReleaseRef>;

// Pixels with every channel random, alpha included.
inline std::vector<uint32_t> RandomPixels(std::mt19937& rng, size_t count) {
  std::vector<uint32_t> pixels(count);
  for (auto& p : pixels) p = uint32_t(rng());
  return pixels;
}

}  // namespace guibtest
