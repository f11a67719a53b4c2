#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/LogCapture.h"

namespace kalvo::test {

// The texts of the WARNING records captured so far, in order; with a source file name, only those
// logged from that file.
std::vector<std::string> warningLines(const LogCapture& log, std::string_view file = {});

}  // namespace kalvo::test
