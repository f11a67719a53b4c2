#pragma once

#include <set>
#include <string>

namespace quillo::gl {

// Names of included files already expanded into one stage, exactly as written in the directives.
using IncludeSet = std::set<std::string>;

// Reads shader files from the data folder and expands their include directives.
class ResourceLoader {
public:
  // The whole file, byte for byte. Relative paths are resolved against the data root. Empty when
  // nothing is there or it cannot be read (a failure other than absence is logged).
  static std::string readFromFile(const std::string& path);

  // Expands every live `#include "name"` (one blank, double quotes, not behind "//" on its line)
  // with the named file read from the data root, recursively, and marks where each included text
  // starts and ends. A name already in the set becomes a "skipped secondary include" line; names
  // enter the set once expanded, unless the file starts with "#pragma once_disabled". A name that
  // is being expanded further up (an include cycle) is not expanded again. The "// MAIN FILE: "
  // line is written when mainFilePath is not empty and the source had a directive. A source
  // without a live directive comes back unchanged.
  static std::string preprocessShader(const std::string& source, IncludeSet& includes,
                                      const std::string& mainFilePath);

private:
  static std::string expand(const std::string& source, IncludeSet& includes, const std::string& mainFilePath,
                            IncludeSet& inProgress);
};

}  // namespace quillo::gl
