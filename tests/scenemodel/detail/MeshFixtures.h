/*
 * Supplies a fully populated submesh and a set of geometry arrays, all with fixed values.
 * fixtureSubmesh fills the mesh, then its material, then the camera inside that material, and
 * computes the hashes last. fillCube sizes and fills the geometry it is given; its numbers follow
 * from the element index, not from the corners of a solid.
 */
#pragma once

#include <memory>

#include <glm/gtc/matrix_transform.hpp>

#include "scenemodel/Submesh.h"

namespace pryden::shared::test {

// A submesh whose settings all differ from the defaults, with a camera-projected material.
inline std::shared_ptr<Submesh> fixtureSubmesh(std::uint64_t id = 42) {
  auto mesh = std::make_shared<Submesh>();
  mesh->id = id;
  mesh->MeshId = 40;
  // Two characters outside ASCII, which take two and three bytes in UTF-8.
  mesh->MeshName = "Cube \u00e9\u6f22";
  mesh->Name = "Cube.1";
  mesh->HostPath = "/Scene/Cube";
  mesh->ObjectCompositeId = {7, 8, 9};
  mesh->IsVisible = false;
  mesh->CullBackface = 0;
  mesh->CompositeBackground = true;
  auto& m = mesh->Material;
  m.id = 77;
  m.MaterialId = 500;
  m.Projection = MaterialAssignmentSettings::cameraProjection;
  m.TilingU = 2;
  m.TilingV = 3;
  m.OffsetU = 0.25f;
  m.OffsetV = 0.5f;
  m.RepeatU = 4;
  m.RepeatV = 5;
  m.SeamlessRepeat = false;
  m.TileEnabled = true;
  m.Position = {1, 2, 3};
  m.Size = {4, 5, 6};
  m.Rotation = {0.1f, 0.2f, 0.3f};
  m.OutputAspectRatio = 1.5f;
  m.FilmAspectRatio = 1.25f;
  auto& c = m.ProjCamera;
  c.id = 88;
  c.setName("Projector");
  c.setHostPath("/Scene/Projector");
  c.projectionType = CameraSettings::projectionOrthographic;
  c.projectionPreset = 3;
  c.sphericalEnabled = true;
  c.sphericalRenderMode = 2;
  c.sphericalOutputLayout = 1;
  c.fitClipToOutput = true;
  c.clipLongitude = false;
  c.clipLatitude = true;
  c.longitudeRange = {-1, 1};
  c.latitudeRange = {-0.5f, 0.5f};
  c.zoom = 2.5f;
  c.verticalFov = 0.75f;
  c.filmOffset = {0.125, -0.25};
  c.nearPlane = 0.5f;
  c.farPlane = 900;
  c.focusDistance = 120;
  c.fStops = 2.8f;
  c.sensorSize = 24;
  c.volumetricsFarClip = 800;
  c.viewMatrix = glm::translate(glm::mat4(1.0f), glm::vec3(10, 20, 30));
  // Must follow the last camera assignment, or the stored hash would no longer match the fields.
  // The submesh's own hash is updated after it.
  c.hash = c.computeHash();
  mesh->updateHash();
  return mesh;
}

// A unit cube with one vertex per face corner: 24 vertices, normals and texture coordinates,
// 36 indices.
inline void fillCube(quillo::cg::Geometry& geometry) {
  auto& vertices = geometry.resizeVertices(24);
  auto& normals = geometry.resizeNormals(24);
  auto& texcoords = geometry.resizeTexcoords(24);
  auto& indices = geometry.resizeIndices(36);
  for (std::size_t i = 0; i < 24; ++i) {
    const float f = static_cast<float>(i);
    // Vertex 4 lands at (-1, 1, -4). Steps of a half and a quarter are exact in binary.
    vertices[i] = {f * 0.5f - 3.0f, f * 0.25f, -f};
    normals[i] = {0.0f, (i & 1) ? 1.0f : -1.0f, 0.0f};
    texcoords[i] = {f / 24.0f, 1.0f - f / 24.0f};
  }
  for (std::uint32_t i = 0; i < 36; ++i) {
    // 7 and 24 share no factor, so the first 24 indices (0, 7, 14, 21, 4, ...) reach every vertex
    // once.
    indices[i] = (i * 7) % 24;
  }
}

}  // namespace pryden::shared::test
