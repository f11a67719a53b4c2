#pragma once

#include <json/value.h>

#include "analytics/ConnectorEvent.h"
#include "analytics/RenderRequestRecords.h"

namespace kalvo::analytics {

// "SrcTool", then one member per attribute (bool, integer or text); an attribute named "SrcTool"
// replaces the source-tool object.
Json::Value buildConnectorPayload(const SourceToolInfo& sourceTool,
                                  const std::map<std::string, ConnectorEvent::Value>& attributes);

}  // namespace kalvo::analytics
