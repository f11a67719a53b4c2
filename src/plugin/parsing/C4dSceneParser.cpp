#include "plugin/parsing/C4dSceneParser.h"

#include "base/data/Profiler.h"
#include "base/data/ProfilerScope.h"
#include "base/data/TimelineLogger.h"
#include "plugin/parsing/SceneParseIO.h"

namespace pryden {

namespace {

quillo::data::TimelineLogger& timelineOf(const SceneParseIO* io) {
  return io != nullptr ? io->timelineLogger() : quillo::data::Profiler::instance().getDefaultTimelineLogger();
}

}  // namespace

std::vector<MaterialGroup> C4dSceneParser::extractMaterialGroups(const kvhost::BaseObject* object,
                                                                 bool& hasRestricted) const {
  const auto entry = timelineOf(io).beginEntry("extract mat-groups", "parsing poly-object");
  return C4dHelper::getMaterialGroups(object, state.textureTags, hasRestricted);
}

}  // namespace pryden
