#pragma once

#include <functional>

#include "base/data/Identifier.h"

namespace kvhost {
class BaseDocument;
}

// Ids of a document's materials (kept on each material, standard materials in their container).
namespace pryden::MaterialUtils {

using IdGenerator = std::function<quillo::data::Identifier()>;

// Gives every material of the document without an assigned id one from the generator, in material
// order, and stores it on the material.
void assignMissingPrydenIds(kvhost::BaseDocument* document, const IdGenerator& nextId);
// The highest assigned id among the document's materials; the invalid id when none has one.
quillo::data::Identifier getHighestMaterialId(const kvhost::BaseDocument* document);

}  // namespace pryden::MaterialUtils
