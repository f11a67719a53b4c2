/*
 * Holds the fixed list of render-pass names; the position is what selectedExport counts, so 0 is
 * "RGBA - Beauty" and 8 is "Depth".
 */
#include "settings/RenderPassNames.h"

namespace pryden {

const std::vector<std::string>& renderPassNames() {
  // Built once, on the first call, so the returned reference stays valid until program exit.
  static const std::vector<std::string> names = {
      "RGBA - Beauty",     "Direct Diffuse Light", "Direct Specular Light", "Shadow",
      "Indirect Reflection", "Refraction",        "Ambient Occlusion",     "Object Id",
      "Depth",             "Material Id",          "Material Diffuse",      "Material Specular",
      "Material Normals",  "Material UVs",         "Indirect Diffusion",    "Material Emission",
      "Instance Color",
  };
  return names;
}

}  // namespace pryden
