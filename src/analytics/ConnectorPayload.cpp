/*
 * Builds an event's payload by placing its attributes next to the source-tool object in one JSON
 * object.
 */
#include "analytics/ConnectorPayload.h"

#include "analytics/RenderRequestPayload.h"

namespace kalvo::analytics {

Json::Value buildConnectorPayload(const SourceToolInfo& sourceTool,
                                  const std::map<std::string, ConnectorEvent::Value>& attributes) {
  Json::Value payload(Json::objectValue);
  payload["SrcTool"] = buildSourceToolPayload(sourceTool);
  for (const auto& [name, value] : attributes) {
    // The generic lambda lets the held alternative choose the matching Json::Value constructor.
    payload[name] = std::visit([](const auto& v) { return Json::Value(v); }, value);
  }
  return payload;
}

}  // namespace kalvo::analytics
