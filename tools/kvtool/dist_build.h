// kvtool dist build PROJECT OUT: the whole distribution from one project file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "tools/kvtool/dist_project.h"

namespace kvtool {

// Builds the distribution into `out` and checks it; false (after its messages) on any error.
bool BuildDistribution(const Project& project, const std::filesystem::path& out);

bool WriteFileBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes);

}  // namespace kvtool
