#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace nnaotrain {

// A procedural scene: a ground plane (y = 0) and boxes turned about the vertical axis and spheres.
struct Box {
  glm::vec3 centre{0.0f};
  glm::vec3 halfSize{0.5f};
  float yaw = 0.0f;
};

struct Sphere {
  glm::vec3 centre{0.0f};
  float radius = 0.5f;
};

struct Hit {
  float distance = 0.0f;
  glm::vec3 normal{0.0f};
};

struct Scene {
  std::string kind;
  bool hasGround = true;
  std::vector<Box> boxes;
  std::vector<Sphere> spheres;
  // Triangles of a loaded scene (three corners each) and the bounding-volume hierarchy over them
  // (buildHierarchy reorders the triangles).
  std::vector<glm::vec3> triangles;
  struct Node {
    glm::vec3 lowest{0.0f};
    glm::vec3 highest{0.0f};
    int first = 0;  // leaf: first triangle; inner: index of the second child (the first follows the node)
    int count = 0;  // triangles of a leaf, 0 for an inner node
  };
  std::vector<Node> nodes;
  void buildHierarchy();
  // Where cameras look at the scene from (a horizontal direction, zero for any) and what at.
  glm::vec3 viewFrom{0.0f};
  glm::vec3 viewCentre{0.0f};

  // The nearest surface along the ray within maxDistance.
  bool intersect(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, Hit& hit) const;
  // Any surface within maxDistance.
  bool occluded(const glm::vec3& origin, const glm::vec3& direction, float maxDistance) const;
};

// Scene kinds: "boxes", "corner", "spheres", "steps", "mixed".
Scene makeScene(const std::string& kind, std::mt19937& random);
// A JSON scene folder: the triangles of every instance in world space, the bounding box, the scene
// camera and AO radius.
struct LoadedScene {
  Scene scene;
  glm::vec3 centre{0.0f};
  float size = 1.0f;  // diagonal of the bounding box
  glm::mat4 cameraView{1.0f};
  float cameraFieldOfViewY = 1.0f;
  float radius = 1.0f;
};
// False with a message when the folder does not load or holds no triangles.
bool loadSceneFolder(const std::string& folder, LoadedScene& loaded);

// A camera-space G-buffer of a scene with the reference AO of each pixel, bottom row first.
struct GBuffer {
  std::string label;
  int width = 0;
  int height = 0;
  float radius = 1.0f;
  float fieldOfViewY = 1.0f;  // radians
  glm::mat4 view{1.0f};
  std::vector<glm::vec3> positions;  // view space
  std::vector<glm::vec3> normals;    // view space
  std::vector<std::uint8_t> isSurface;
  std::vector<float> referenceAo;  // 1 open

  float pixelScale() const;
};

// Casts the camera rays and `rays` cosine-weighted rays per pixel (hits within the radius occlude),
// on `threads` threads.
// Nothing beyond `farDistance` is seen.
GBuffer renderGBuffer(const Scene& scene, const glm::mat4& view, float fieldOfViewY, int width, int height,
                      float radius, int rays, int threads, std::uint32_t seed, float farDistance = 60.0f);

// Runs body(row) for every row on `threads` threads.
void parallelRows(int rows, int threads, const std::function<void(int)>& body);

}  // namespace nnaotrain
