/*
 * Builds meshes and images for sender tests, with contents computed from the element's index, so a
 * test can work out the value expected at any position. patternSubmesh fills the arrays first and
 * calls recordHashes last, because the hashes are taken from the finished arrays; after a later
 * change to an array, recordHashes has to run again for them to match. positionBytes and
 * indexBytes copy the raw memory of an array for comparison with sent data.
 */
#include "detail/TestRecords.h"

#include <gtest/gtest.h>

#include "base/data/Hash.h"
#include "scenemodel/HashedArray.h"

namespace kalvo::test {

using pryden::shared::Submesh;

std::shared_ptr<Submesh> patternSubmesh(quillo::data::Identifier id, quillo::data::Identifier meshId,
                                        std::size_t positions, std::size_t indices) {
  auto submesh = std::make_shared<Submesh>();
  submesh->id = id;
  submesh->MeshId = meshId;
  submesh->Name = "pattern";
  // A mesh-settings entry always carries twelve; with fewer the renderer's settings hash differs.
  submesh->ObjectCompositeId.assign(12, 0);
  submesh->ObjectCompositeId[0] = static_cast<std::uint32_t>(id.value);
  auto& vertices = submesh->geometry.resizeVertices(positions);
  auto& normals = submesh->geometry.resizeNormals(positions);
  auto& texcoords = submesh->geometry.resizeTexcoords(positions);
  for (std::size_t i = 0; i < positions; ++i) {
    const auto f = static_cast<float>(i);
    vertices[i] = {f, f + 0.25f, f + 0.5f};
    normals[i] = {0.0f, 0.0f, 1.0f};
    texcoords[i] = {f, -f};
  }
  auto& indexArray = submesh->geometry.resizeIndices(indices);
  for (std::size_t i = 0; i < indices; ++i) {
    // With 3 positions and 5 indices this gives 0, 1, 2, 0, 1, so an index stays within the
    // positions. Without positions the value is 0, which avoids a modulo by zero.
    indexArray[i] = static_cast<std::uint32_t>(positions == 0 ? 0 : i % positions);
  }
  recordHashes(*submesh);
  return submesh;
}

void recordHashes(Submesh& submesh) {
  using pryden::shared::HashedArray;
  const auto& geometry = submesh.geometry;
  // A mesh record carries each array's hash chained once more, as the renderer stores it.
  const auto hashOf = [](const auto& array) -> std::uint64_t {
    using Element = typename std::decay_t<decltype(*array)>::value_type;
    // An absent array records a plain 0 and skips the chaining below.
    if (!array) {
      return 0;
    }
    std::uint64_t hash = 0;
    quillo::data::hashCombine(hash, HashedArray<Element>::hashOf(std::span<const Element>(*array)));
    return hash;
  };
  submesh.VertexHash = hashOf(geometry.getVertices());
  submesh.NormalHash = hashOf(geometry.getNormals());
  submesh.TexcoordHash = hashOf(geometry.getTexcoords());
  submesh.IndexHash = hashOf(geometry.getIndices());
  submesh.updateHash();
}

std::string positionBytes(const Submesh& submesh) {
  // The submesh must already have its position array, as the pointer is dereferenced unchecked.
  const auto& array = *submesh.geometry.getVertices();
  return {reinterpret_cast<const char*>(array.data()), array.size() * sizeof(array[0])};
}

std::string indexBytes(const Submesh& submesh) {
  const auto& array = *submesh.geometry.getIndices();
  return {reinterpret_cast<const char*>(array.data()), array.size() * sizeof(array[0])};
}

std::shared_ptr<quillo::cg::Image> patternImage(const std::string& name, int width, int height) {
  auto image = std::make_shared<quillo::cg::Image>();
  image->name = name;
  image->width = width;
  image->height = height;
  image->bitsPerPixel = 32;
  image->channelCount = 4;
  image->imageDataType = quillo::cg::ImageDataType::Int8;
  // Four bytes per pixel, multiplied in 64 bits: 2 x 3 pixels need 24 bytes. EXPECT is used
  // because ASSERT cannot return from a function with a result.
  EXPECT_TRUE(image->allocateData(static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4));
  for (std::uint64_t i = 0; i < image->dataSize(); ++i) {
    // The ramp wraps at 256: byte 19 is 247 and byte 20 is 260 - 256 = 4. As 13 is odd, values
    // repeat only after 256 bytes.
    image->data()[i] = static_cast<std::uint8_t>(i * 13);
  }
  return image;
}

}  // namespace kalvo::test
