/*
 * Reads and fills the ids kept on a document's materials. Both functions walk the host's material
 * list through GetNext and leave the access to the ids to PrydenIdUtils.
 */
#include "plugin/parsing/MaterialUtils.h"

#include "host/nodes/BaseDocument.h"
#include "host/nodes/BaseMaterial.h"
#include "logging/Log.h"
#include "plugin/core/StringHelper.h"
#include "plugin/parsing/PrydenIdUtils.h"

namespace pryden::MaterialUtils {

using quillo::data::Identifier;

void assignMissingPrydenIds(kvhost::BaseDocument* document, const IdGenerator& nextId) {
  if (document == nullptr || !nextId) {
    return;
  }
  for (kvhost::BaseMaterial* material = document->GetFirstMaterial(); material != nullptr;
       material = material->GetNext()) {
    if (PrydenIdUtils::getId(material).isAssigned()) {
      continue;
    }
    // The id is drawn before it is stored, so a refused store uses it up: the material stays
    // without one and the walk goes on.
    const Identifier id = nextId();
    if (!PrydenIdUtils::setId(material, id)) {
      LOG(WARNING) << "[Ids] the id " << id.value << " could not be stored on " << StringHelper::nodeName(material);
    }
  }
}

Identifier getHighestMaterialId(const kvhost::BaseDocument* document) {
  Identifier highest = quillo::data::invalidIdentifier;
  if (document == nullptr) {
    return highest;
  }
  for (const kvhost::BaseMaterial* material = document->GetFirstMaterial(); material != nullptr;
       material = material->GetNext()) {
    const Identifier id = PrydenIdUtils::getId(material);
    // The first assigned id is taken without a comparison, as highest is still invalid then. Ids
    // 4, 9, 7 give 9.
    if (id.isAssigned() && (!highest.isValid() || highest < id)) {
      highest = id;
    }
  }
  return highest;
}

}  // namespace pryden::MaterialUtils
