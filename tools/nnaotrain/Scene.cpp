/*
 * Builds or loads test scenes, traces rays through them on the CPU and turns them into G-buffers
 * with a reference ambient occlusion per pixel. A scene comes either from seeded random shapes or
 * from a folder of meshes, whose triangles must pass through buildHierarchy before rays can find
 * them. renderGBuffer casts a camera ray per pixel with Scene::intersect, then counts the
 * hemisphere rays that escape using Scene::occluded. Rows are shared out over threads; the scene
 * is read without being changed and a row writes just its own pixels, so no locks are needed.
 */
#include "Scene.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <thread>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "base/data/Uuid.h"
#include "scenemodel/CameraSettings.h"
#include "scenemodel/InstanceSettings.h"
#include "scenemodel/RenderSettings.h"
#include "scenemodel/JsonSceneLoader.h"
#include "scenemodel/SceneDescription.h"
#include "scenemodel/Submesh.h"

namespace nnaotrain {

namespace {

constexpr float kPi = 3.14159265358979323846f;

// Slab test in the box's own frame: the ray is inside the box where its intervals between the
// three pairs of faces overlap. The last pair to be entered gives the distance and the face
// normal. `hit` is written only on success.
bool intersectBox(const Box& box, const glm::vec3& origin, const glm::vec3& direction, float maxDistance, Hit& hit) {
  // Into the box's frame: turned by -yaw about y.
  const float c = std::cos(box.yaw);
  const float s = std::sin(box.yaw);
  const auto toLocal = [c, s](const glm::vec3& v) { return glm::vec3(c * v.x - s * v.z, v.y, s * v.x + c * v.z); };
  const glm::vec3 o = toLocal(origin - box.centre);
  const glm::vec3 d = toLocal(direction);
  float nearest = 0.0f;
  float farthest = maxDistance;
  int axis = -1;
  float sign = 0.0f;
  for (int a = 0; a < 3; ++a) {
    // A ray parallel to this pair of faces would divide by zero. It misses if it runs outside
    // them; otherwise the pair sets no limit on the interval.
    if (std::fabs(d[a]) < 1e-12f) {
      if (std::fabs(o[a]) > box.halfSize[a]) {
        return false;
      }
      continue;
    }
    float t0 = (-box.halfSize[a] - o[a]) / d[a];
    float t1 = (box.halfSize[a] - o[a]) / d[a];
    // Going along +a the ray enters through the face at -halfSize, whose normal is -1. When the
    // two distances have to be swapped the ray travels along -a, so the normal flips as well.
    float entrySign = -1.0f;
    if (t0 > t1) {
      std::swap(t0, t1);
      entrySign = 1.0f;
    }
    if (t0 > nearest) {
      nearest = t0;
      axis = a;
      sign = entrySign;
    }
    farthest = std::min(farthest, t1);
    if (nearest > farthest) {
      return false;
    }
  }
  if (axis < 0 || nearest <= 0.0f) {
    return false;  // starts inside: the surface is not seen from within
  }
  glm::vec3 local(0.0f);
  local[axis] = sign;
  hit.distance = nearest;
  // The inverse of toLocal, a turn by +yaw. A local x normal becomes (c, 0, -s), the same axis
  // that makeScene uses to lay out walls and steps.
  hit.normal = glm::vec3(c * local.x + s * local.z, local.y, -s * local.x + c * local.z);
  return true;
}

// Solves the quadratic for a direction of unit length, which is why no squared length of the
// direction appears. Only the nearer root is tried, so a ray that starts inside the sphere reports
// no hit, as with boxes.
bool intersectSphere(const Sphere& sphere, const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                     Hit& hit) {
  const glm::vec3 oc = origin - sphere.centre;
  const float b = glm::dot(oc, direction);
  const float c = glm::dot(oc, oc) - sphere.radius * sphere.radius;
  const float discriminant = b * b - c;
  if (discriminant < 0.0f) {
    return false;
  }
  const float t = -b - std::sqrt(discriminant);
  if (t <= 0.0f || t >= maxDistance) {
    return false;
  }
  hit.distance = t;
  hit.normal = glm::normalize(origin + t * direction - sphere.centre);
  return true;
}

// Moeller-Trumbore test: u and v are the barycentric weights of corners 1 and 2, found without
// computing the plane first. A determinant near zero means that the ray runs parallel to the
// triangle or that the triangle has no area.
bool intersectTriangle(const glm::vec3* corners, const glm::vec3& origin, const glm::vec3& direction,
                       float maxDistance, Hit& hit) {
  const glm::vec3 e1 = corners[1] - corners[0];
  const glm::vec3 e2 = corners[2] - corners[0];
  const glm::vec3 p = glm::cross(direction, e2);
  const float det = glm::dot(e1, p);
  if (std::fabs(det) < 1e-12f) {
    return false;
  }
  const float inv = 1.0f / det;
  const glm::vec3 s = origin - corners[0];
  const float u = glm::dot(s, p) * inv;
  if (u < 0.0f || u > 1.0f) {
    return false;
  }
  const glm::vec3 q = glm::cross(s, e1);
  const float v = glm::dot(direction, q) * inv;
  if (v < 0.0f || u + v > 1.0f) {
    return false;
  }
  const float t = glm::dot(e2, q) * inv;
  // The small lower bound keeps a ray that starts on the triangle from hitting it at distance
  // zero.
  if (t <= 1e-5f || t >= maxDistance) {
    return false;
  }
  hit.distance = t;
  glm::vec3 n = glm::normalize(glm::cross(e1, e2));
  hit.normal = glm::dot(n, direction) > 0.0f ? -n : n;  // two-sided
  return true;
}

// Yes-or-no slab test for hierarchy nodes. Here an origin inside the box counts as a hit, unlike
// in intersectBox, because the triangles within may still lie ahead. `inverse` is 1 / direction,
// computed once per ray; a zero component becomes infinite, which leaves a slab unbounded if the
// origin is strictly between its planes and empties the interval if it is outside.
bool hitsBox(const glm::vec3& lowest, const glm::vec3& highest, const glm::vec3& origin, const glm::vec3& inverse,
             float maxDistance) {
  float nearest = 0.0f;
  float farthest = maxDistance;
  for (int a = 0; a < 3; ++a) {
    float t0 = (lowest[a] - origin[a]) * inverse[a];
    float t1 = (highest[a] - origin[a]) * inverse[a];
    if (t0 > t1) {
      std::swap(t0, t1);
    }
    nearest = std::max(nearest, t0);
    farthest = std::min(farthest, t1);
    if (nearest > farthest) {
      return false;
    }
  }
  return true;
}

float uniform(std::mt19937& random, float low, float high) {
  return std::uniform_real_distribution<float>(low, high)(random);
}

// A centre at half the height puts the underside on y = 0. Yaw needs just half a turn, because a
// box turned by pi covers the same space.
Box groundBox(std::mt19937& random, float spread, float minSize, float maxSize) {
  Box box;
  box.halfSize = glm::vec3(uniform(random, minSize, maxSize), uniform(random, minSize, maxSize),
                           uniform(random, minSize, maxSize)) *
                 0.5f;
  box.centre = glm::vec3(uniform(random, -spread, spread), box.halfSize.y, uniform(random, -spread, spread));
  box.yaw = uniform(random, 0.0f, kPi);
  return box;
}

}  // namespace

// Visits the leaves whose boxes the ray meets within `limit` (read again at every node, so a
// caller that shortens it prunes the rest); stops when `leaf` (first, count) returns true.
template <typename Leaf>
void walkHierarchy(const std::vector<Scene::Node>& nodes, const glm::vec3& origin, const glm::vec3& direction,
                   const float& limit, Leaf leaf) {
  if (nodes.empty()) {
    return;
  }
  const glm::vec3 inverse = 1.0f / direction;
  // An inner node takes one entry off and puts two on, so the stack grows by at most one per
  // level. Median splits keep the tree shallow: a million triangles at up to four per leaf need
  // about 18 levels, far below 64.
  int stack[64];
  int top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const int index = stack[--top];
    const Scene::Node& node = nodes[static_cast<std::size_t>(index)];
    if (!hitsBox(node.lowest, node.highest, origin, inverse, limit)) {
      continue;
    }
    if (node.count > 0) {
      if (leaf(node.first, node.count)) {
        return;
      }
    } else if (top + 2 <= 64) {
      // The second child goes on first so that the first child, stored right after its parent, is
      // popped next.
      stack[top++] = node.first;
      stack[top++] = index + 1;
    }
  }
}

// `best` starts at maxDistance and shrinks with each hit, so later shapes are tested against the
// nearest surface so far and a success can replace `hit` outright. Without a hit the caller's
// `hit` stays as it was.
bool Scene::intersect(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, Hit& hit) const {
  bool found = false;
  float best = maxDistance;
  Hit candidate;
  // The ground is seen from above only. From a height of 1.5 with direction.y = -0.5 the ray
  // reaches it at t = 1.5 / 0.5 = 3.
  if (hasGround && direction.y < 0.0f && origin.y > 0.0f) {
    const float t = -origin.y / direction.y;
    if (t < best) {
      best = t;
      hit = Hit{t, glm::vec3(0.0f, 1.0f, 0.0f)};
      found = true;
    }
  }
  for (const Box& box : boxes) {
    if (intersectBox(box, origin, direction, best, candidate)) {
      best = candidate.distance;
      hit = candidate;
      found = true;
    }
  }
  for (const Sphere& sphere : spheres) {
    if (intersectSphere(sphere, origin, direction, best, candidate)) {
      best = candidate.distance;
      hit = candidate;
      found = true;
    }
  }
  // `best` is passed by reference as the walk's limit and is also shortened by the lambda, so
  // nodes beyond the nearest hit are skipped.
  walkHierarchy(nodes, origin, direction, best, [&](int first, int count) {
    for (int t = first; t < first + count; ++t) {
      if (intersectTriangle(&triangles[static_cast<std::size_t>(t) * 3], origin, direction, best, candidate)) {
        best = candidate.distance;
        hit = candidate;
        found = true;
      }
    }
    // The walk must go on after a hit, since leaves are not visited in order of distance.
    return false;
  });
  return found;
}

// Applies the same tests as intersect but stops at the first hit, since a shadowing ray needs no
// distance or normal. The limit therefore stays at maxDistance throughout.
bool Scene::occluded(const glm::vec3& origin, const glm::vec3& direction, float maxDistance) const {
  Hit hit;
  if (hasGround && direction.y < 0.0f && origin.y > 0.0f && -origin.y / direction.y < maxDistance) {
    return true;
  }
  for (const Box& box : boxes) {
    if (intersectBox(box, origin, direction, maxDistance, hit)) {
      return true;
    }
  }
  for (const Sphere& sphere : spheres) {
    if (intersectSphere(sphere, origin, direction, maxDistance, hit)) {
      return true;
    }
  }
  bool isHit = false;
  walkHierarchy(nodes, origin, direction, maxDistance, [&](int first, int count) {
    for (int t = first; t < first + count && !isHit; ++t) {
      isHit = intersectTriangle(&triangles[static_cast<std::size_t>(t) * 3], origin, direction, maxDistance, hit);
    }
    // Returning true ends the walk as soon as one triangle blocks the ray.
    return isHit;
  });
  return isHit;
}

// Draws the shapes from the caller's generator, so its state decides the scene and moves on with
// each call. A kind that matches none of the names gets the mixed scene, and only "corner" sets a
// preferred view.
Scene makeScene(const std::string& kind, std::mt19937& random) {
  Scene scene;
  scene.kind = kind;
  const auto addBoxes = [&](int count) {
    for (int i = 0; i < count; ++i) {
      scene.boxes.push_back(groundBox(random, 2.5f, 0.3f, 2.0f));
    }
  };
  const auto addSpheres = [&](int count) {
    for (int i = 0; i < count; ++i) {
      Sphere sphere;
      sphere.radius = uniform(random, 0.2f, 1.0f);
      // Resting on the ground or sunk into it.
      sphere.centre = glm::vec3(uniform(random, -2.5f, 2.5f), sphere.radius * uniform(random, 0.3f, 1.0f),
                                uniform(random, -2.5f, 2.5f));
      scene.spheres.push_back(sphere);
    }
  };
  const auto addCorner = [&]() {
    const float yaw = uniform(random, 0.0f, 2.0f * kPi);
    const float height = uniform(random, 1.0f, 3.0f);
    const float c = std::cos(yaw);
    const float s = std::sin(yaw);
    // Two walls meeting at the origin at a right angle, 5 long and 0.2 thick, along a and b; the
    // camera looks into the quadrant between them.
    const glm::vec3 a(c, 0.0f, -s);
    const glm::vec3 b(s, 0.0f, c);
    const glm::vec3 up(0.0f, 0.5f * height, 0.0f);
    Box first;
    first.halfSize = glm::vec3(2.5f, 0.5f * height, 0.1f);
    first.centre = a * 2.5f + b * 0.1f + up;
    first.yaw = yaw;
    Box second = first;
    second.centre = b * 2.5f + a * 0.1f + up;
    // A quarter turn back maps the box's long local x axis onto b, so the copied half sizes fit
    // the second wall too.
    second.yaw = yaw - 0.5f * kPi;
    scene.boxes.push_back(first);
    scene.boxes.push_back(second);
    // The sum of a and b points along the diagonal between the walls, so a camera placed on that
    // side sees their inner faces.
    scene.viewFrom = glm::normalize(a + b);
    scene.viewCentre = (a + b) * 1.0f;
  };
  const auto addSteps = [&]() {
    const int count = std::uniform_int_distribution<int>(3, 7)(random);
    const float yaw = uniform(random, 0.0f, kPi);
    const float rise = uniform(random, 0.1f, 0.4f);
    const float run = uniform(random, 0.2f, 0.6f);
    const float width = uniform(random, 1.0f, 3.0f);
    const glm::vec3 forward(std::cos(yaw), 0.0f, -std::sin(yaw));
    for (int i = 0; i < count; ++i) {
      Box step;
      // The steps are nested blocks that share a back edge rather than separate treads. With count
      // 3, run 0.4 and rise 0.2 they cover 0 to 1.2, 0.4 to 1.2 and 0.8 to 1.2 along `forward`,
      // with heights of 0.2, 0.4 and 0.6. The whole flight is then moved back by 1.5.
      const float depth = run * static_cast<float>(count - i);
      step.halfSize = glm::vec3(0.5f * depth, 0.5f * rise * static_cast<float>(i + 1), 0.5f * width);
      step.centre = forward * (0.5f * depth + run * static_cast<float>(i)) + glm::vec3(0.0f, step.halfSize.y, 0.0f) -
                    forward * 1.5f;
      step.yaw = yaw;
      scene.boxes.push_back(step);
    }
  };
  if (kind == "boxes") {
    addBoxes(std::uniform_int_distribution<int>(3, 8)(random));
  } else if (kind == "corner") {
    addCorner();
    addBoxes(std::uniform_int_distribution<int>(0, 2)(random));
  } else if (kind == "spheres") {
    addSpheres(std::uniform_int_distribution<int>(3, 8)(random));
  } else if (kind == "steps") {
    addSteps();
  } else {
    addBoxes(std::uniform_int_distribution<int>(1, 4)(random));
    addSpheres(std::uniform_int_distribution<int>(1, 4)(random));
    if (uniform(random, 0.0f, 1.0f) < 0.5f) {
      addSteps();
    }
  }
  return scene;
}

// Must run after `triangles` is filled and again whenever it changes, because the leaves hold
// positions in the reordered array. The splitting works on `order`, and the corners are moved once
// at the end.
void Scene::buildHierarchy() {
  const int count = static_cast<int>(triangles.size() / 3);
  std::vector<int> order(static_cast<std::size_t>(count));
  std::vector<glm::vec3> centres(static_cast<std::size_t>(count));
  for (int t = 0; t < count; ++t) {
    order[static_cast<std::size_t>(t)] = t;
    const glm::vec3* c = &triangles[static_cast<std::size_t>(t) * 3];
    centres[static_cast<std::size_t>(t)] = (c[0] + c[1] + c[2]) / 3.0f;
  }
  nodes.clear();
  if (count == 0) {
    return;
  }
  // Median splits along the longest axis of the centres, depth first, four triangles per leaf.
  std::function<void(int, int)> build = [&](int begin, int end) {
    // The node is addressed by index, not by reference, because the recursive calls append to
    // `nodes` and may move its storage.
    const int index = static_cast<int>(nodes.size());
    nodes.push_back(Node{});
    glm::vec3 lowest(1e30f), highest(-1e30f), centreLowest(1e30f), centreHighest(-1e30f);
    for (int i = begin; i < end; ++i) {
      const int t = order[static_cast<std::size_t>(i)];
      for (int k = 0; k < 3; ++k) {
        lowest = glm::min(lowest, triangles[static_cast<std::size_t>(t) * 3 + static_cast<std::size_t>(k)]);
        highest = glm::max(highest, triangles[static_cast<std::size_t>(t) * 3 + static_cast<std::size_t>(k)]);
      }
      centreLowest = glm::min(centreLowest, centres[static_cast<std::size_t>(t)]);
      centreHighest = glm::max(centreHighest, centres[static_cast<std::size_t>(t)]);
    }
    nodes[static_cast<std::size_t>(index)].lowest = lowest;
    nodes[static_cast<std::size_t>(index)].highest = highest;
    if (end - begin <= 4) {
      nodes[static_cast<std::size_t>(index)].first = begin;
      nodes[static_cast<std::size_t>(index)].count = end - begin;
      return;
    }
    const glm::vec3 extent = centreHighest - centreLowest;
    const int axis = extent.x > extent.y ? (extent.x > extent.z ? 0 : 2) : (extent.y > extent.z ? 1 : 2);
    const int middle = (begin + end) / 2;
    // A partial sort is enough: it puts the smaller centres before `middle` and the larger ones
    // after it. Splitting by count leaves both halves non-empty, so the recursion ends even if all
    // the centres coincide.
    std::nth_element(order.begin() + begin, order.begin() + middle, order.begin() + end, [&](int a, int b) {
      return centres[static_cast<std::size_t>(a)][axis] < centres[static_cast<std::size_t>(b)][axis];
    });
    // The first child has to be built immediately, since walkHierarchy expects it at index + 1.
    // The size of `nodes` after that is where the second child will land. For 10 triangles the
    // root splits at 5, its first subtree fills nodes 1 to 3, and the root's `first` becomes 4.
    build(begin, middle);
    nodes[static_cast<std::size_t>(index)].first = static_cast<int>(nodes.size());
    build(middle, end);
  };
  build(0, count);
  std::vector<glm::vec3> sorted(triangles.size());
  for (int i = 0; i < count; ++i) {
    for (int k = 0; k < 3; ++k) {
      sorted[static_cast<std::size_t>(i) * 3 + static_cast<std::size_t>(k)] =
          triangles[static_cast<std::size_t>(order[static_cast<std::size_t>(i)]) * 3 + static_cast<std::size_t>(k)];
    }
  }
  triangles = std::move(sorted);
}

bool loadSceneFolder(const std::string& folder, LoadedScene& loaded) {
  Scene& scene = loaded.scene;
  pryden::shared::JsonSceneLoader loader;
  const auto description = loader.load(folder, quillo::data::Uuid());
  if (!description) {
    std::fprintf(stderr, "cannot load the scene folder %s\n", folder.c_str());
    return false;
  }
  // From here on the old scene is gone, even if the function returns false below for want of
  // triangles.
  scene = Scene{};
  scene.kind = std::filesystem::path(folder).filename().string();
  scene.hasGround = false;
  glm::vec3 lowest(1e30f), highest(-1e30f);
  for (const auto& [instanceId, instance] : description->getInstances()) {
    const glm::mat4 transform = instance->currentTransform();
    // An instance takes the visible meshes that carry its model id, so a mesh used by several
    // instances is copied once per instance with that instance's transform.
    for (const auto& [meshId, mesh] : description->getMeshes()) {
      if (mesh->MeshId != instance->modelId || !mesh->IsVisible) {
        continue;
      }
      const auto vertices = mesh->geometry.getVertices();
      const auto indices = mesh->geometry.getIndices();
      if (!vertices) {
        continue;
      }
      // Without indices the vertices themselves are read in threes. A remainder of one or two
      // corners is ignored by the loop condition.
      const std::size_t corners = indices ? indices->size() : vertices->size();
      for (std::size_t i = 0; i + 2 < corners; i += 3) {
        for (std::size_t k = 0; k < 3; ++k) {
          const std::size_t v = indices ? static_cast<std::size_t>((*indices)[i + k]) : i + k;
          if (v >= vertices->size()) {
            continue;
          }
          const glm::vec3 world = glm::vec3(transform * glm::vec4((*vertices)[v], 1.0f));
          scene.triangles.push_back(world);
          lowest = glm::min(lowest, world);
          highest = glm::max(highest, world);
        }
        // An index out of range skips its corner, which would shift the later triangles. Rounding
        // down to a multiple of three drops such a partial triangle: 302 corners become 300.
        scene.triangles.resize(scene.triangles.size() / 3 * 3);
      }
    }
  }
  if (scene.triangles.empty()) {
    std::fprintf(stderr, "the scene folder %s holds no triangles\n", folder.c_str());
    return false;
  }
  scene.buildHierarchy();
  loaded.centre = 0.5f * (lowest + highest);
  loaded.size = glm::length(highest - lowest);
  // Camera and render settings are optional; when one is absent, `loaded` keeps the values it came
  // in with.
  if (const auto& camera = description->getCamera()) {
    loaded.cameraView = camera->viewMatrix;
    loaded.cameraFieldOfViewY = camera->verticalFov;
  }
  if (const auto& settings = description->getRenderSettings()) {
    loaded.radius = settings->ambientOcclusionRadius;
  }
  return true;
}

// Pixels covered by one unit at view depth 1. A height of 720 with a 90 degree field of view gives
// 360 / tan(45 degrees) = 360, and at depth d the size is divided by d.
float GBuffer::pixelScale() const {
  return 0.5f * static_cast<float>(height) / std::tan(0.5f * fieldOfViewY);
}

// Workers fetch the next row from a shared counter, so slow rows do not hold up a fixed share of
// the image. At least one worker is started, and the call returns after the last has finished.
// `body` runs concurrently for different rows and must not throw, since an exception leaving a
// thread ends the program.
void parallelRows(int rows, int threads, const std::function<void(int)>& body) {
  std::atomic<int> next{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < std::max(threads, 1); ++t) {
    workers.emplace_back([&]() {
      for (int row = next++; row < rows; row = next++) {
        body(row);
      }
    });
  }
  for (std::thread& worker : workers) {
    worker.join();
  }
}

GBuffer renderGBuffer(const Scene& scene, const glm::mat4& view, float fieldOfViewY, int width, int height,
                      float radius, int rays, int threads, std::uint32_t seed, float farDistance) {
  GBuffer g;
  g.label = scene.kind;
  g.width = width;
  g.height = height;
  g.radius = radius;
  g.fieldOfViewY = fieldOfViewY;
  g.view = view;
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  // Pixels whose ray meets nothing keep these values: no surface, a normal facing the camera and
  // full openness.
  g.positions.assign(count, glm::vec3(0.0f));
  g.normals.assign(count, glm::vec3(0.0f, 0.0f, 1.0f));
  g.isSurface.assign(count, 0);
  g.referenceAo.assign(count, 1.0f);
  const glm::mat4 inverseView = glm::inverse(g.view);
  const glm::vec3 eye(inverseView[3]);
  const glm::mat3 viewRotation(g.view);
  const float tanHalf = std::tan(0.5f * fieldOfViewY);
  const float aspect = static_cast<float>(width) / static_cast<float>(height);

  parallelRows(height, threads, [&](int y) {
    // Seeding by row rather than by thread makes the result independent of the number of threads
    // and of which worker takes the row.
    std::mt19937 random(seed * 7919u + static_cast<std::uint32_t>(y));
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int x = 0; x < width; ++x) {
      // Rays go through pixel centres: at a width of 4 the columns lie at -0.75, -0.25, 0.25 and
      // 0.75. Row 0 has the lowest ndcY, hence the bottom row comes first.
      const float ndcX = (static_cast<float>(x) + 0.5f) / static_cast<float>(width) * 2.0f - 1.0f;
      const float ndcY = (static_cast<float>(y) + 0.5f) / static_cast<float>(height) * 2.0f - 1.0f;
      const glm::vec3 viewDirection = glm::normalize(glm::vec3(ndcX * tanHalf * aspect, ndcY * tanHalf, -1.0f));
      const glm::vec3 direction = glm::normalize(glm::vec3(inverseView * glm::vec4(viewDirection, 0.0f)));
      Hit hit;
      if (!scene.intersect(eye, direction, farDistance, hit)) {
        continue;
      }
      const std::size_t index = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
      const glm::vec3 world = eye + hit.distance * direction;
      glm::vec3 normal = hit.normal;
      if (glm::dot(normal, direction) > 0.0f) {
        normal = -normal;
      }
      g.isSurface[index] = 1;
      g.positions[index] = glm::vec3(g.view * glm::vec4(world, 1.0f));
      g.normals[index] = glm::normalize(viewRotation * normal);

      // Cosine-weighted visibility within the radius, stratified and turned per pixel.
      const glm::vec3 helper = std::fabs(normal.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
      const glm::vec3 tangent = glm::normalize(glm::cross(helper, normal));
      const glm::vec3 bitangent = glm::cross(normal, tangent);
      // Lifts the start off the surface so that it does not occlude itself. The lift grows with
      // distance because the rounding error of the position does: at distance 9 it is 0.001.
      const glm::vec3 origin = world + normal * (1e-4f * (1.0f + hit.distance));
      const float shiftU = unit(random);
      const float shiftV = unit(random);
      int open = 0;
      // The rays form a square grid, so the count is rounded to a square: 500 requested rays
      // become 22 * 22 = 484. `rays` must be at least 1, as the total is a divisor below.
      const int side = static_cast<int>(std::lround(std::sqrt(static_cast<float>(rays))));
      const int total = side * side;
      for (int i = 0; i < total; ++i) {
        // One jittered sample per grid cell, shifted by the pixel's own offset and wrapped into
        // [0, 1). With side 4, ray 6 falls into column 2 of row 1, so u starts out between 0.5 and
        // 0.75 before the shift.
        const float u = std::fmod((static_cast<float>(i % side) + unit(random)) / static_cast<float>(side) + shiftU, 1.0f);
        const float v = std::fmod((static_cast<float>(i / side) + unit(random)) / static_cast<float>(side) + shiftV, 1.0f);
        // Points spread evenly over the unit disc and raised to the hemisphere have a density
        // proportional to the cosine. The weighting is thus in the directions, and the plain share
        // of open rays is the answer.
        const float r = std::sqrt(u);
        const float phi = 2.0f * kPi * v;
        const glm::vec3 ray = glm::normalize(tangent * (r * std::cos(phi)) + bitangent * (r * std::sin(phi)) +
                                             normal * std::sqrt(std::max(0.0f, 1.0f - u)));
        if (!scene.occluded(origin, ray, radius)) {
          ++open;
        }
      }
      g.referenceAo[index] = static_cast<float>(open) / static_cast<float>(total);
    }
  });
  return g;
}

}  // namespace nnaotrain
