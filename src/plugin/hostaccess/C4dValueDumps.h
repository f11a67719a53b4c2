#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "host/values/Matrix.h"
#include "host/values/String.h"

namespace kvhost {
class BaseObject;
class GeData;
}  // namespace kvhost

// Debugging aids that turn host values into text for the host console (GePrint), one line per
// call of the console. Numbers are written in the host's short decimal form (at most three digits
// after the point).
namespace pryden::C4dHelper {

// "[GeData]: " and the value's kind (and value, for numbers, vectors, texts and file names); a
// matrix prints its five lines after "[GeData]: Matrix - ". Nothing for none.
void printGeData(const kvhost::GeData* value);
// The same text as printGeData's first line, "[GeData]: Matrix" for a matrix, "null" for none.
kvhost::String geDataToString(const kvhost::GeData* value);
// "Cinema Matrix:", then "Translation: [x, y, z]" and the "X-Axis: [", "Y-Axis: [", "Z-Axis: [" lines.
void printMatrix(const kvhost::Matrix& matrix);
// The same five lines of a renderer matrix ("GLM Matrix:"; translation from the fourth column).
void printGlmMatrix(const glm::mat4& matrix);
// "EntryId: <id>" and the value's lines; nothing for none.
void printContainerEntry(kvhost::Int32 id, const kvhost::GeData* value);
// entries[id] = geDataToString(value), or the empty text for none.
void storeContainerEntry(std::map<kvhost::Int32, kvhost::String>& entries, kvhost::Int32 id,
                         const kvhost::GeData* value);
// The host's command call with an optional sub-id, as its core message; the host's answer.
bool sendHostCommandMessage(kvhost::Int32 commandId, std::optional<kvhost::Int32> subId = std::nullopt);
// For a parametric sphere (5160) whose "Render Perfect" (1113) is on: its name appended to `names`
// and the switch turned off. Always true (the walk goes on).
bool turnOffSpherePerfect(std::vector<std::string>& names, kvhost::BaseObject* object);

}  // namespace pryden::C4dHelper
