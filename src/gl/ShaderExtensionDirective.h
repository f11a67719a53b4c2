#pragma once

#include <string>

namespace quillo::gl {

// One entry of the process-wide extension list written into every shader stage's prologue.
struct ShaderExtensionDirective {
  std::string name;
  bool require = false;  // " : require" instead of " : enable"
  bool enabled = true;   // a disabled entry writes an empty line

  // "#extension <name> : require|enable", or empty when disabled.
  std::string toDirective() const;
};

}  // namespace quillo::gl
