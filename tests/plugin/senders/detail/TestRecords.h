#pragma once

// Records the sender tests send: meshes whose arrays show a byte out of place, and small images.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/cg/Image.h"
#include "base/data/Identifier.h"
#include "scenemodel/Submesh.h"

namespace kalvo::test {

// A submesh with `positions` positions, normals and texture coordinates and `indices` indices,
// each position and texture coordinate a different value, and its hashes recorded.
std::shared_ptr<pryden::shared::Submesh> patternSubmesh(quillo::data::Identifier id, quillo::data::Identifier meshId,
                                                        std::size_t positions, std::size_t indices);
// Records the array hashes as the parser does and the renderer computes them for the arrays it
// stores, then the settings hash.
void recordHashes(pryden::shared::Submesh& submesh);
// The bytes of one of the submesh's arrays, as a sender puts them on the wire.
std::string positionBytes(const pryden::shared::Submesh& submesh);
std::string indexBytes(const pryden::shared::Submesh& submesh);

// A width x height RGBA8 image of that name, its pixels a ramp.
std::shared_ptr<quillo::cg::Image> patternImage(const std::string& name, int width, int height);

}  // namespace kalvo::test
