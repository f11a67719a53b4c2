/*
 * Builds the option sets for the kinds of parse, each naming only what differs from a default
 * ParseOptions.
 */
#include "plugin/parsing/ParseOptions.h"

namespace pryden {

ParseOptions ParseOptions::liveUpdate(std::int32_t updateKind, bool instanceOption) {
  ParseOptions options;
  options.updateKind = updateKind;
  options.instanceOption = instanceOption;
  // ObjectParserHierarchy::parseObject hands this on to the state update.
  options.checkGeneratorVisibility = true;
  return options;
}

ParseOptions ParseOptions::livePrepare() {
  ParseOptions options;
  options.cacheParseFlags = 1;
  options.useHostHierarchy = true;
  options.sendOption = true;
  options.resetInstanceCache = true;
  return options;
}

ParseOptions ParseOptions::materialPreview() {
  ParseOptions options;
  options.cacheParseFlags = 1;
  options.useHostHierarchy = true;
  options.sendOption = true;
  return options;
}

ParseOptions ParseOptions::finalRender() {
  // Based on the preview set, so a change to materialPreview also reaches final renders.
  ParseOptions options = materialPreview();
  options.meshCacheOption = false;
  options.instanceCacheOption = false;
  return options;
}

}  // namespace pryden
