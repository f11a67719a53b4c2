/*
 * Folds the fields of a material assignment one after another into a single 64-bit content hash; a
 * field added to the structure affects the hash only once it is also added here.
 */
#include "scenemodel/MaterialAssignmentSettings.h"

#include "base/data/Hash.h"

namespace pryden::shared {

using quillo::data::hashCombine;

std::uint64_t MaterialAssignmentSettings::computeHash() const {
  std::uint64_t h = 0;
  hashCombine(h, MaterialId);
  hashCombine(h, Projection);
  hashCombine(h, SeamlessRepeat);
  hashCombine(h, TileEnabled);
  for (float f : {TilingU, TilingV, OffsetU, OffsetV, RepeatU, RepeatV}) {
    hashCombine(h, f);
  }
  hashCombine(h, ProjCamera.computeHash());
  hashCombine(h, OutputAspectRatio);
  hashCombine(h, FilmAspectRatio);
  hashCombine(h, Position);
  hashCombine(h, Size);
  hashCombine(h, Rotation);
  return h;
}

}  // namespace pryden::shared
