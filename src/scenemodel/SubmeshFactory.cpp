/*
 * Makes a default submesh that the caller alone owns.
 */
#include "scenemodel/SubmeshFactory.h"

namespace pryden::shared {

std::shared_ptr<Submesh> SubmeshFactory::createSubmesh() {
  return std::make_shared<Submesh>();
}

}  // namespace pryden::shared
