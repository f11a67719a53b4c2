/*
 * Checks how a Submesh is read from and written to its JSON envelope and which of its members feed
 * which hash. Parsing starts from the defaults and overwrites the members it finds, so partial
 * objects are valid input. The stored Hash is taken from the JSON as it is; updateHash has to be
 * called after changes to bring the settings, geometry and material hashes up to date. Those three
 * are kept apart: changing the material or an array hash must not alter the settings hash.
 */
#include "scenemodel/Submesh.h"
#include "scenemodel/SubmeshJson.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "base/data/Hash.h"
#include "detail/JsonTestHelpers.h"

namespace pryden::shared {
namespace {

using test::expectJsonError;
using test::parseJson;

// Builds a JSON array of multiples of three: a count of 3 gives [0,3,6] and a count of 0 gives [].
// With 300 ids the last one is 299 * 3 = 897.
std::string compositeIds(std::size_t count) {
  std::string ids;
  for (std::size_t i = 0; i < count; ++i) {
    ids += (i ? "," : "") + std::to_string(i * 3);
  }
  return "[" + ids + "]";
}

// Visibility, culling and composite background differ from their defaults of true, 2 and false, so
// a member lost on the way shows up as a difference.
Submesh fullMesh() {
  Submesh m;
  m.id = 100;
  m.MeshId = 10;
  m.MeshName = "Body";
  m.HostPath = "/Car/Body";
  m.IsVisible = false;
  m.CullBackface = 0;
  m.CompositeBackground = true;
  // The last id is above the signed 32-bit maximum of 2147483647 and would not survive a signed
  // conversion.
  m.ObjectCompositeId = {1, 2, 4000000000u};
  m.Name = "Body paint";
  m.Material.MaterialId = 5;
  m.Material.ProjCamera.zoom = 2.0f;
  // An arbitrary value rather than a computed hash, which lets the round trip show that reading
  // does not recompute it. It holds until updateHash replaces it.
  m.Hash = 321;
  return m;
}

TEST(SubmeshTest, Defaults) {
  const Submesh m;
  EXPECT_FALSE(m.id.isValid());
  EXPECT_FALSE(m.MeshId.isValid());
  EXPECT_TRUE(m.MeshName.empty());
  EXPECT_TRUE(m.HostPath.empty());
  EXPECT_TRUE(m.IsVisible);
  EXPECT_EQ(m.CullBackface, 2);
  EXPECT_FALSE(m.CompositeBackground);
  EXPECT_TRUE(m.ObjectCompositeId.empty());
  EXPECT_TRUE(m.Name.empty());
  EXPECT_TRUE(m.geometry.isEmpty());
  EXPECT_EQ(m.Material.Projection, 1);
  for (std::uint64_t h :
       {m.Hash, m.GeometryHash, m.VertexHash, m.NormalHash, m.TexcoordHash, m.IndexHash, m.ReservedArrayHash}) {
    EXPECT_EQ(h, 0u);
  }
}

// Null, an empty object and a null Mesh mean that there is no mesh, and give a null pointer. An
// empty Mesh object is a mesh with default settings.
TEST(SubmeshTest, RequiredEnvelope) {
  EXPECT_EQ(parseMeshSettings(parseJson("null")), nullptr);
  EXPECT_EQ(parseMeshSettings(parseJson("{}")), nullptr);
  EXPECT_EQ(parseMeshSettings(parseJson(R"({"Mesh": null})")), nullptr);
  // An object that has members but no Mesh among them is an error, not an absent mesh.
  expectJsonError([] { (void)parseMeshSettings(parseJson(R"({"Instance": {}})")); }, "Key not found");
  const auto empty = parseMeshSettings(parseJson(R"({"Mesh": {}})"));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->CullBackface, 2);
}

TEST(SubmeshTest, PartialObjects) {
  const struct {
    const char* name;
    // A std::string rather than a plain pointer because one case builds its id list at run time.
    std::string json;
    std::function<void(const Submesh&)> check;
  } cases[] = {
      {"names", R"({"MeshName": "a", "Name": "b"})",
       [](const Submesh& m) {
         EXPECT_EQ(m.MeshName, "a");
         EXPECT_EQ(m.Name, "b");
         EXPECT_FALSE(m.id.isValid());
       }},
      {"long composite id list", R"({"ObjectCompositeId": )" + compositeIds(300) + "}",
       [](const Submesh& m) {
         ASSERT_EQ(m.ObjectCompositeId.size(), 300u);
         EXPECT_EQ(m.ObjectCompositeId[299], 897u);
       }},
      {"null composite ids", R"({"ObjectCompositeId": null})",
       [](const Submesh& m) { EXPECT_TRUE(m.ObjectCompositeId.empty()); }},
      {"composite ids of another type", R"({"ObjectCompositeId": 4})",
       [](const Submesh& m) { EXPECT_TRUE(m.ObjectCompositeId.empty()); }},
      {"material", R"({"Material": {"MaterialId": 6, "ProjCamera": {"Id": 2}}})",
       [](const Submesh& m) {
         EXPECT_EQ(m.Material.MaterialId.value, 6u);
         EXPECT_EQ(m.Material.ProjCamera.id.value, 2u);
       }},
      {"material of another type", R"({"Material": [1]})",
       [](const Submesh& m) { EXPECT_FALSE(m.Material.MaterialId.isValid()); }},
      {"hash read as stored", R"({"Hash": 77, "MeshId": 3})",
       [](const Submesh& m) {
         // The hash stays 77 although MeshId comes with it; parsing does not run updateHash.
         EXPECT_EQ(m.Hash, 77u);
         EXPECT_EQ(m.MeshId.value, 3u);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto m = parseMeshSettings(parseJson(R"({"Mesh": )" + c.json + "}"));
    ASSERT_NE(m, nullptr);
    c.check(*m);
  }
}

// Scalar members of the wrong type throw, as do wrong elements inside an id list. This differs
// from a whole ObjectCompositeId or Material of another type, which the partial cases above show
// being skipped.
TEST(SubmeshTest, WrongTypesThrow) {
  const struct {
    const char* json;
    const char* message;
  } cases[] = {
      {R"({"MeshName": 1})", "not a string"},
      {R"({"IsVisible": "yes"})", "not a boolean"},
      {R"({"CullBackface": false})", "not a number"},
      {R"({"ObjectCompositeId": [1, "2"]})", "not a number"},
      {R"({"Material": {"Size": {"X": 1}}})", "not a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    expectJsonError([&] { (void)parseMeshSettings(parseJson(std::string(R"({"Mesh": )") + c.json + "}")); }, c.message);
  }
}

TEST(SubmeshTest, RoundTrip) {
  const Submesh m = fullMesh();
  const auto text = writeMeshSettings(m).serialize();
  const auto back = parseMeshSettings(parseJson(text));
  ASSERT_NE(back, nullptr);
  // Comparing texts covers what the writer emits, but a member it left out would be absent from
  // both. The direct checks below close that gap for three values.
  EXPECT_EQ(writeMeshSettings(*back).serialize(), text);
  EXPECT_EQ(back->ObjectCompositeId, m.ObjectCompositeId);
  EXPECT_EQ(back->Material.ProjCamera.zoom, 2.0f);
  EXPECT_EQ(back->Hash, 321u);

  Submesh noIds = fullMesh();
  noIds.ObjectCompositeId.clear();
  const auto written = writeMeshSettings(noIds);
  // An empty list is written as null rather than [], and the reader has to turn that null back
  // into an empty list.
  EXPECT_TRUE(written.at("Mesh").at("ObjectCompositeId").is_null());
  const auto backNoIds = parseMeshSettings(parseJson(written.serialize()));
  ASSERT_NE(backNoIds, nullptr);
  EXPECT_TRUE(backNoIds->ObjectCompositeId.empty());
}

TEST(SubmeshTest, SettingsHashGates) {
  using Change = std::function<void(Submesh&)>;
  const struct {
    const char* name;
    Change change;
    // True when the change must leave the settings hash alone, as for the ids, the display name
    // and the material.
    bool equal;
  } cases[] = {
      {"display name", [](Submesh& m) { m.Name = "other"; }, true},
      {"ids",
       [](Submesh& m) {
         m.id = 1;
         m.MeshId = 2;
       },
       true},
      {"material", [](Submesh& m) { m.Material.MaterialId = 9; }, true},
      {"third composite id", [](Submesh& m) { m.ObjectCompositeId[2] = 3; }, false},
      {"one composite id fewer", [](Submesh& m) { m.ObjectCompositeId.pop_back(); }, false},
      {"mesh name", [](Submesh& m) { m.MeshName = "x"; }, false},
      {"host path", [](Submesh& m) { m.HostPath = "/x"; }, false},
      {"visibility", [](Submesh& m) { m.IsVisible = true; }, false},
      {"culling", [](Submesh& m) { m.CullBackface = 1; }, false},
      {"composite background", [](Submesh& m) { m.CompositeBackground = false; }, false},
  };
  Submesh base = fullMesh();
  base.updateHash();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts again from the full mesh so that just one case's change separates it from base.
    Submesh changed = fullMesh();
    c.change(changed);
    changed.updateHash();
    EXPECT_EQ(changed.Hash == base.Hash, c.equal);
  }
  // An empty id list still takes its step in the chain, as a peer computes it.
  Submesh empty;
  empty.updateHash();
  // The order is part of the contract: visibility true, culling 2, composite background false,
  // then the id list. The empty MeshName and HostPath have no step in this chain, unlike the empty
  // list.
  std::uint64_t expected = 0;
  quillo::data::hashCombine(expected, true);
  quillo::data::hashCombine(expected, std::int32_t{2});
  quillo::data::hashCombine(expected, false);
  quillo::data::hashCombineBytes(expected, nullptr, 0);
  EXPECT_EQ(empty.Hash, expected);
}

TEST(SubmeshTest, UpdateHashSetsGeometryAndMaterialHashes) {
  Submesh m = fullMesh();
  m.updateHash();
  // updateHash also refreshes the nested material's hash, so callers need no separate call for it.
  EXPECT_EQ(m.Material.Hash, m.Material.computeHash());
  // fullMesh sets none of the array hashes, so this is the geometry hash over zeros; it still must
  // not be zero itself.
  const std::uint64_t noArrays = m.GeometryHash;
  EXPECT_NE(noArrays, 0u);
  const struct {
    const char* name;
    // A pointer to member lets one loop set a different array hash in each pass.
    std::uint64_t Submesh::*array;
  } arrays[] = {{"vertices", &Submesh::VertexHash},
                {"normals", &Submesh::NormalHash},
                {"texcoords", &Submesh::TexcoordHash},
                {"indices", &Submesh::IndexHash},
                {"reserved", &Submesh::ReservedArrayHash}};
  for (const auto& a : arrays) {
    SCOPED_TRACE(a.name);
    Submesh changed = m;
    changed.*a.array = 1;
    changed.updateHash();
    EXPECT_NE(changed.GeometryHash, noArrays);
    // Array contents count for the geometry hash alone; the settings hash must stay as it was.
    EXPECT_EQ(changed.Hash, m.Hash);
  }
  // The geometry hash must depend on which array a value belongs to. A plain sum or xor would give
  // 3 for both 1, 2 and 2, 1 and could not tell the two meshes apart.
  Submesh swapped = m;
  swapped.VertexHash = 1;
  swapped.NormalHash = 2;
  swapped.updateHash();
  Submesh other = m;
  other.VertexHash = 2;
  other.NormalHash = 1;
  other.updateHash();
  EXPECT_NE(swapped.GeometryHash, other.GeometryHash);
}

}  // namespace
}  // namespace pryden::shared
