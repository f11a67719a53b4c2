#include "scenemodel/VersionInformation.h"


namespace pryden::shared {


std::string_view releaseChannelLabel(std::int32_t channel) {
  switch (channel) {
    case 0:
      return "Alpha";
    case 1:
      return "Beta";
    case 2:
      return "Insider";
    case 3:
      return "Preview";
    default:
      return "Stable";
  }
}

}  // namespace pryden::shared
