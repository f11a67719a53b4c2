/*
 * Builds a render result that owns its image and reports that image's size, or 0 without one.
 */
#include "scenemodel/RenderComposition.h"


namespace pryden::shared {


RenderComposition::RenderComposition(quillo::data::Uuid sceneId, std::unique_ptr<quillo::cg::Image> image)
    : id(sceneId), image(std::move(image)) {}

std::uint64_t RenderComposition::getDataSize() const {
  return image ? image->dataSize() : 0;
}

}  // namespace pryden::shared
