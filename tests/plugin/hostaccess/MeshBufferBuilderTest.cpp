/*
 * Checks how mesh corners become vertices, against a key computed a second time without the
 * builder's code. A corner's position, normal and two texture coordinates are folded into one
 * 64-bit key. With deduplication on, equal corners share a vertex, while corners that merely share
 * the key do not. With it off, corners wait in a list for the current polygon until an index
 * writes them to the buffers.
 */
#include "plugin/hostaccess/MeshBufferBuilder.h"

#include <bit>

#include <gtest/gtest.h>

namespace pryden {
namespace {

using kvhost::Vector;
using kvhost::Vector32;

// The key as its steps read, written out here without the builder's code: Wang's 64-bit hash with
// every step spelled (the multiplication by 9 as an addition of the shifted value), its low half,
// and his 32-bit hash likewise, folded as key * 31 + h from 197.
std::uint64_t wang64Low(std::uint64_t k) {
  // ~x equals -x - 1, so this subtracts the shifted value and 1; an input of 0 becomes all ones
  // here instead of staying 0 through the steps. Unsigned overflow wraps, and the hash counts on
  // that.
  k = k + ~(k << 32);
  k = k ^ (k >> 22);
  k = k + ~(k << 13);
  k = k ^ (k >> 8);
  k = k + (k << 3);
  k = k ^ (k >> 15);
  k = k + ~(k << 27);
  k = k ^ (k >> 31);
  return k & 0xFFFFFFFFull;
}

std::uint64_t wang32(std::uint32_t k) {
  k = k + ~(k << 15);
  k = k ^ (k >> 10);
  k = k + (k << 3);
  k = k ^ (k >> 6);
  k = k + ~(k << 11);
  k = k ^ (k >> 16);
  return k;
}

std::uint64_t expectedKey(const Vector& p, const Vector32& n, const Vector& t) {
  std::uint64_t key = 197;
  // The bit pattern is hashed, not the number, which is why -0.0 and 0.0 give different keys. The
  // first fold is 197 * 31 = 6107 plus the hash of p.x.
  key = key * 31 + wang64Low(std::bit_cast<std::uint64_t>(p.x));
  key = key * 31 + wang64Low(std::bit_cast<std::uint64_t>(p.y));
  key = key * 31 + wang64Low(std::bit_cast<std::uint64_t>(p.z));
  key = key * 31 + wang32(std::bit_cast<std::uint32_t>(n.x));
  key = key * 31 + wang32(std::bit_cast<std::uint32_t>(n.y));
  key = key * 31 + wang32(std::bit_cast<std::uint32_t>(n.z));
  key = key * 31 + wang64Low(std::bit_cast<std::uint64_t>(t.x));
  key = key * 31 + wang64Low(std::bit_cast<std::uint64_t>(t.y));
  return key;
}

TEST(MeshBufferBuilder, TheKeyFollowsItsStepsOverTheEightComponents) {
  const struct {
    const char* what;
    Vector position;
    Vector32 normal;
    Vector texcoord;
  } cases[] = {
      {"zeros", {}, {}, {}},
      {"a corner", {1, 2, 3}, {0, 0, 1}, {0.25, 0.75, 0}},
      {"negative zero differs from zero", {-0.0, 0, 0}, {}, {}},
      {"large values", {1e30, -7.5e-12, 123456.789}, {-0.6f, 0.8f, 0.0f}, {17.0, -3.0, 9.0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(MeshBufferBuilder::vertexKey(c.position, c.normal, c.texcoord),
              expectedKey(c.position, c.normal, c.texcoord));
  }
  EXPECT_NE(MeshBufferBuilder::vertexKey({-0.0, 0, 0}, {}, {}), MeshBufferBuilder::vertexKey({}, {}, {}));
  EXPECT_EQ(MeshBufferBuilder::vertexKey({}, {}, {0, 0, 5}), MeshBufferBuilder::vertexKey({}, {}, {0, 0, 9}))
      << "w takes no part";
}

TEST(MeshBufferBuilder, CornersThatMeetOnOneKeyKeepAVertexEach) {
  // Two texture coordinates whose components' hashes give one sum 31 * h(u) + h(v), so the two
  // corners share a key though they differ.
  const Vector position{1, 2, 3};
  const Vector32 normal{0, 1, 0};
  const Vector first{0.46875, 0.171875, 0};
  const Vector second{0.48046875, 0.224609375, 0};
  // If the keys differed, the checks below would pass without testing a collision, so the test
  // stops here.
  ASSERT_EQ(MeshBufferBuilder::vertexKey(position, normal, first), MeshBufferBuilder::vertexKey(position, normal, second));

  MeshBuffers buffers;
  MeshBufferBuilder builder(buffers, true);
  EXPECT_EQ(builder.addVertex(position, normal, first), 0u);
  EXPECT_EQ(builder.addVertex(position, normal, second), 1u);
  // Both corners must still be found after the collision: the second one may not displace the
  // first.
  EXPECT_EQ(builder.addVertex(position, normal, second), 1u);
  EXPECT_EQ(builder.addVertex(position, normal, first), 0u);
  ASSERT_EQ(buffers.texcoords->size(), 2u);
  EXPECT_EQ((*buffers.texcoords)[0], glm::vec2(0.46875f, 0.171875f));
  EXPECT_EQ((*buffers.texcoords)[1], glm::vec2(0.48046875f, 0.224609375f));
  // The builder flips z on the way in: 3 is stored as -3.
  EXPECT_EQ((*buffers.positions)[1], glm::vec3(1, 2, -3));
  EXPECT_EQ((*buffers.normals)[1], glm::vec3(0, 1, -0.0f));
}

TEST(MeshBufferBuilder, WithoutDeduplicationEachIndexWritesItsCornerOfThePolygon) {
  MeshBuffers buffers;
  MeshBufferBuilder builder(buffers, false);
  builder.beginPolygon();
  EXPECT_EQ(builder.addVertex({1, 0, 0}, {}, {}), 0u);
  EXPECT_EQ(builder.addVertex({2, 0, 0}, {}, {}), 1u);
  EXPECT_EQ(builder.addVertex({1, 0, 0}, {}, {}), 2u) << "no merging";
  // Index 1 picks the corner at x = 2 and index 0 the one at x = 1, so positions fill in index
  // order; the third corner is never indexed and never written.
  builder.addIndex(1);
  builder.addIndex(0);
  builder.beginPolygon();
  EXPECT_EQ(builder.addVertex({5, 0, 0}, {}, {}), 0u) << "a new polygon starts its list again";
  builder.addIndex(0);
  builder.addIndex(7);
  ASSERT_EQ(buffers.positions->size(), 3u) << "an index outside the polygon writes nothing";
  EXPECT_EQ((*buffers.positions)[0].x, 2.0f);
  EXPECT_EQ((*buffers.positions)[1].x, 1.0f);
  EXPECT_EQ((*buffers.positions)[2].x, 5.0f);
  EXPECT_TRUE(buffers.indices->empty());
}

}  // namespace
}  // namespace pryden
