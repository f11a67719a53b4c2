#pragma once

#include <string>
#include <vector>

namespace pryden {

// The 17 multi-pass outputs in export order, beginning with "RGBA - Beauty".
const std::vector<std::string>& renderPassNames();

}  // namespace pryden
