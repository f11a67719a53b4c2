/*
 * Builds a point light's volume of optical depth on the GPU and draws debug views of it.
 * initialize sizes two 3D targets from the light's requested resolution and derives the dispatch
 * records the face shaders are compiled for, so it has to come before update. update fills the
 * media target through ParticipatingMediaPass::generateMedia, clears the accumulation target and
 * lets runFace add one cube face after another to it. The update mark decides whether that work
 * happens. traverse makes a voxel walk on the CPU for renderDebug to show.
 */
#include "renderer/lights/OmniExtinctionMap.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include "base/cg/Camera.h"
#include "base/cg/CubeFace.h"
#include "settings/RenderDebugSettings.h"
#include "settings/SettingsRegistry.h"
#include "gl/DebugGroup.h"
#include "gl/Helper.h"
#include "gl/SamplerState.h"
#include "gl/Shader.h"
#include "gl/Texture.h"
#include "logging/Log.h"
#include "renderer/common/RenderStateScope.h"
#include "renderer/constants/SamplerDefinitions.h"
#include "renderer/lights/ExtinctionMap.h"
#include "renderer/lights/ILightComponent.h"
#include "renderer/lights/IMediaScene.h"
#include "renderer/lights/ParticipatingMediaPass.h"
#include "renderer/lights/PrydenVolumeBuffer.h"
#include "renderer/targets/FramebufferObject.h"
#include "scenemodel/RenderSettings.h"

namespace pryden {

namespace {

const quillo::gl::TextureFormat kFormat{GL_TEXTURE_3D, false, GL_R16F, GL_RED, GL_FLOAT};

// The registered developer settings, or defaults kept for the run when none are registered.
std::shared_ptr<RenderDebugSettings> debugSettings() {
  static const std::shared_ptr<RenderDebugSettings> fallback = std::make_shared<RenderDebugSettings>();
  return SettingsRegistry::instance().get<RenderDebugSettings>(fallback);
}

// The media camera every omni map shares, made on first use and kept for the program's run.
quillo::cg::Camera& mediaCamera() {
  static quillo::cg::Camera* camera = new quillo::cg::Camera("CameraEntity");
  return *camera;
}

}  // namespace

OmniExtinctionMap::OmniExtinctionMap()
    : m_mediaTarget(std::make_unique<FramebufferObject>("OmniExtinctionMedia")),
      m_accumulationTarget(std::make_unique<FramebufferObject>("OmniExtinctionAccumulation")) {}

OmniExtinctionMap::~OmniExtinctionMap() = default;

// The pointer belongs to the accumulation target, which initialize destroys and creates again, so
// fetch it anew after that instead of keeping it.
const quillo::gl::Texture* OmniExtinctionMap::getExtinctionTexture() const {
  return m_accumulationTarget->getColorTexture(0).get();
}

// The + 1 covers the remainder of the integer division: 9 groups of 7 threads make 63, and 63 / 32
// + 1 = 2 groups run 64 invocations. A product of 64 gives 3 groups, so invocations can lie beyond
// the grid's border. The face's own axis is overwritten after the loop, since the layer is one
// cell thick there.
VolumetricsDispatchSettings OmniExtinctionMap::faceRecord(const VolumetricsDispatchSettings& map, std::uint32_t axis) {
  VolumetricsDispatchSettings record;
  record.requestedGroups = map.requestedGroups;
  record.requestedThreadsPerDimension = map.requestedThreadsPerDimension;
  record.threadsPerDimension = kFaceThreads;
  for (std::size_t i = 0; i < 3; ++i) {
    record.dispatchGroups[i] = (map.requestedGroups[i] * map.requestedThreadsPerDimension) / kFaceThreads + 1;
  }
  record.dispatchGroups[axis] = 1;
  record.dirty = false;
  return record;
}

// An axis of 64 cells gives 63 for direction +1 and 0 for -1 or 0. The size test keeps an empty
// axis at 0, where size - 1 would wrap round to the largest unsigned value.
glm::uvec3 OmniExtinctionMap::faceOrigin(const glm::uvec3& size, const glm::vec3& direction) {
  glm::uvec3 origin(0);
  for (int i = 0; i < 3; ++i) {
    origin[i] = size[i] > 0 && direction[i] > 0.0f ? size[i] - 1 : 0;
  }
  return origin;
}

// An odd axis has its middle inside a cell and not on a boundary: 5 cells have it at 2.5, while 4
// cells have it on boundary 2.
glm::vec3 OmniExtinctionMap::oddSizeOffset(const glm::uvec3& size) {
  return {size.x % 2 == 1 ? 0.5f : 0.0f, size.y % 2 == 1 ? 0.5f : 0.0f, size.z % 2 == 1 ? 0.5f : 0.0f};
}

OmniExtinctionMap::Traversal OmniExtinctionMap::traverse(const glm::vec3& from, const glm::ivec3& target) {
  Traversal result;
  const glm::vec3 to = glm::vec3(target) + 0.5f;
  const glm::vec3 delta = to - from;
  const float length = glm::length(delta);
  // Reached when the start is the centre of the target. Returning here avoids the division by zero
  // below; the result has one cell and no points.
  if (length <= 0.0f) {
    result.cells.push_back(target);
    return result;
  }
  const glm::vec3 direction = delta / length;
  // A hair off the light, so a start on a cell boundary picks the cell the ray goes into.
  const glm::vec3 start = from + direction * 1e-5f;
  glm::ivec3 cell(glm::floor(start));
  glm::vec3 tMax;
  glm::vec3 tDelta;
  glm::ivec3 step;
  // tMax is the distance along the ray to the next boundary of an axis, tDelta the distance
  // between two boundaries. From x = 2.5 with direction.x = 0.5, tMax.x = 0.5 / 0.5 = 1 and
  // tDelta.x = 2. An axis the ray does not move along gets infinity, so another axis is chosen as
  // the nearest.
  for (int i = 0; i < 3; ++i) {
    if (direction[i] > 0.0f) {
      step[i] = 1;
      tMax[i] = (std::floor(start[i]) + 1.0f - start[i]) / direction[i];
      tDelta[i] = 1.0f / direction[i];
    } else if (direction[i] < 0.0f) {
      step[i] = -1;
      tMax[i] = (start[i] - std::floor(start[i])) / -direction[i];
      tDelta[i] = -1.0f / direction[i];
    } else {
      step[i] = 0;
      tMax[i] = std::numeric_limits<float>::infinity();
      tDelta[i] = std::numeric_limits<float>::infinity();
    }
  }
  result.points.push_back(start);
  result.cells.push_back(cell);
  float previous = 0.0f;
  // Bounds the steps, so that rounding which makes the walk miss the target cell cannot loop for
  // ever: a length of 5 allows 3 * 7 = 21 steps, seven for each axis.
  const int limit = 3 * (static_cast<int>(length) + 2);
  for (int guard = 0; cell != target && guard < limit; ++guard) {
    // Ties go to x, then y, then z, so a ray through a cell's edge or corner takes one axis at a
    // time. The extra steps have the same t, and the 1e-4 test below then records the crossing
    // once while each cell entered is still listed.
    const int axis = tMax.x <= tMax.y && tMax.x <= tMax.z ? 0 : (tMax.y <= tMax.z ? 1 : 2);
    const float t = tMax[axis];
    if (t > length) {
      break;
    }
    cell[axis] += step[axis];
    tMax[axis] += tDelta[axis];
    if (t - previous > 1e-4f) {
      result.points.push_back(start + direction * t);
    }
    previous = t;
    result.cells.push_back(cell);
  }
  return result;
}

// The order matters: the resolution gives the grid, the grid the targets, and loadShaders reads
// its thread count out of the face records. A target that cannot be created is logged and the rest
// still runs.
void OmniExtinctionMap::initialize(const ILightComponent& component) {
  requestLightResolution(m_dispatch, component);
  m_mediaTarget->destroy();
  m_accumulationTarget->destroy();
  const std::array<std::uint32_t, 3> grid = m_dispatch.getGridSize();
  m_size = glm::uvec3(grid[0], grid[1], grid[2]);
  const auto x = static_cast<int>(m_size.x);
  const auto y = static_cast<int>(m_size.y);
  const auto z = static_cast<int>(m_size.z);
  if (!m_mediaTarget->initialize3dColorBuffer(x, y, z, kFormat) ||
      !m_accumulationTarget->initialize3dColorBuffer(x, y, z, kFormat)) {
    LOG(WARNING) << "[OmniExtinctionMap] Cannot create the targets of " << x << "x" << y << "x" << z;
  }
  m_mediaSampler = std::make_unique<quillo::gl::SamplerState>(samplers::mediaSampler());
  for (std::uint32_t axis = 0; axis < 3; ++axis) {
    m_faceRecords[axis] = faceRecord(m_dispatch, axis);
  }
  loadShaders();
  // generateMedia finds the media programs through a weak reference, so this member keeps them
  // alive between updates; without a holder they would be built again at each call.
  m_mediaShaders = ParticipatingMediaPass::acquireMediaShaders();
  const std::shared_ptr<RenderDebugSettings> debug = debugSettings();
  if (debug->debugOmniExtinctionRays) {
    buildDebugCells(component.getLight().volumetrics.extinctionShadowRange, *debug);
  }
}

// Along its own axis a face shader gets one thread, to match the single group of faceRecord: the X
// shader runs 1 x 32 x 32. The first record's count serves all three, since each holds
// kFaceThreads.
void OmniExtinctionMap::loadShaders() {
  const std::string t = std::to_string(m_faceRecords[0].threadsPerDimension);
  const char* names[3] = {"Volumetric Omni Accumulation X", "Volumetric Omni Accumulation Y",
                          "Volumetric Omni Accumulation Z"};
  for (std::uint32_t axis = 0; axis < 3; ++axis) {
    quillo::gl::MacroDefinitions definitions{{"THREADS_PER_WORKGROUP_X", axis == 0 ? "1" : t},
                                             {"THREADS_PER_WORKGROUP_Y", axis == 1 ? "1" : t},
                                             {"THREADS_PER_WORKGROUP_Z", axis == 2 ? "1" : t},
                                             {"OPTIMIZED", "1"}};
    m_faceShaders[axis] = quillo::gl::Shader::create(names[axis], {"", "", "", "", "", kShaderFile}, definitions, {});
    static_cast<void>(quillo::gl::Shader::loadAndCompile(m_faceShaders[axis].get(), false));
  }
}

void OmniExtinctionMap::update(ILightComponent& component, IMediaScene& scene) {
  if (!m_needsUpdate) {
    return;
  }
  quillo::gl::DebugGroup group("OmniExtinctionMap");
  if (scene.getVolumeBuffer().getVolumeCount() == 0) {
    return;
  }
  const float r = component.getLight().volumetrics.extinctionShadowRange;
  quillo::cg::Camera& camera = mediaCamera();
  // volumetricRange clamps this to the camera's far plane, so the media reach the cube's border at
  // r. The camera is shared between maps, which is why each update sets clip, projection and view
  // again.
  camera.setVolumetricsFarClip(std::numeric_limits<float>::infinity());
  // Near at -r and far at r put the light in the middle of the depth range too, which makes the
  // volume a cube.
  camera.setOrthographic(-r, r, r, -r, -r, r);
  camera.updateViewMatrix(component.getShadowCamera().getViewMatrix());
  {
    RenderState grid = currentRenderState();
    grid.viewport = {0, 0, m_mediaTarget->getWidth(), m_mediaTarget->getHeight()};
    useRenderState(grid);
  }
  // Variant 1 picks the SCATTERING_ONLY program. Jitter 0 and frame 0 give the same sampling at
  // each update, as the map is then kept until it is marked again.
  ParticipatingMediaPass::generateMedia(scene, camera, *m_mediaTarget, 1, {m_size.x, m_size.y, m_size.z}, 0.0f, 0,
                                        false, 1.0f);
  {
    quillo::gl::DebugGroup accumulate("volume-accumulate-voxels");
    // The faces are written into one texture in turn, so it is cleared once before them; a face
    // left out by the debug setting would otherwise keep values of an earlier update.
    m_accumulationTarget->bind();
    glUseProgram(0);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    m_accumulationTarget->unbind();
    const shared::RenderSettings* settings = scene.getRenderSettings();
    // The same factor and fallback as densityScale in ParticipatingMediaPass.cpp. Change both
    // together, or the map and the camera's accumulation weigh the same media differently.
    const float densityScale = (settings != nullptr ? settings->densityScale : 0.001f) * 0.01f;
    const std::shared_ptr<RenderDebugSettings> held = debugSettings();
    RenderDebugSettings& debug = *held;
    m_lastFaces.clear();
    for (int face = 0; face < 6; ++face) {
      if (debug.debugOmniTextureFace == -1 || debug.debugOmniTextureFace == face) {
        runFace(face, r, densityScale);
      }
    }
    // A one-shot request in shared settings: the first omni map to get here takes it and clears it
    // for the others. The read-back makes the CPU wait for the GPU.
    if (debug.downloadMediaBuffer) {
      const std::shared_ptr<quillo::gl::Texture> media = m_mediaTarget->getColorTexture(0);
      if (media != nullptr) {
        m_downloadedMedia.assign(static_cast<std::size_t>(m_size.x) * m_size.y * m_size.z, 0.0f);
        glGetTextureImage(media->getTextureId(), 0, GL_RED, GL_FLOAT,
                          static_cast<GLsizei>(m_downloadedMedia.size() * sizeof(float)), m_downloadedMedia.data());
      }
      debug.downloadMediaBuffer = false;
    }
  }
  m_needsUpdate = false;
}

void OmniExtinctionMap::runFace(int face, float range, float densityScale) {
  const glm::vec3 direction = *quillo::cg::getCubeFaceDirection(face);
  quillo::gl::DebugGroup group(quillo::cg::getCubeFaceName(face));
  // Relies on the faces being numbered in pairs, two for each axis: face 3 uses the Y shader, as 3
  // / 2 = 1.
  const auto axis = static_cast<std::uint32_t>(face / 2);
  quillo::gl::Shader* shader = m_faceShaders[axis].get();
  if (shader == nullptr) {
    return;
  }
  if (shader->getBuildStatus() == quillo::gl::ShaderBuildStatus::Linking) {
    shader->waitUntilCompiled();
    static_cast<void>(shader->compilingFinished());
  }
  if (!shader->isReady()) {
    LOG(WARNING) << "[OmniExtinctionMap] Face shader " << shader->getName() << " is not available";
    return;
  }
  shader->use();
  const glm::vec3 size(m_size);
  const glm::vec3 worldSize(2.0f * range);
  const glm::vec3 cellSize = worldSize / glm::max(size, glm::vec3(1.0f));
  shader->setUniform("uTextureSize", m_size);
  shader->setUniform("uTextureHalfSize", size * 0.5f);
  shader->setUniform("uOddSizeOriginOffset", oddSizeOffset(m_size));
  shader->setUniform("uTexWorldSize", worldSize);
  shader->setUniform("uCellWorldSize", cellSize);
  shader->setUniform("uCellWorldDiameter", glm::length(cellSize));
  shader->setUniform("uFroxelDensityScale", densityScale);
  shader->setUniform("uFacingDir", direction);
  shader->setUniform("uTextureFaceOrigin", faceOrigin(m_size, direction));
  shader->setTexture3D("uMediaDensityTexture", m_mediaTarget->getColorTexture(0).get(), 0, m_mediaSampler.get());
  shader->setImageTexture("accumulationImage", m_accumulationTarget->getColorTexture(0).get(), 0,
                          quillo::gl::ImageWriteOnly);
  const VolumetricsDispatchSettings& record = m_faceRecords[axis];
  glDispatchCompute(record.dispatchGroups[0], record.dispatchGroups[1], record.dispatchGroups[2]);
  glBindImageTexture(0, 0, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_R16F);
  glMemoryBarrier(GL_SHADER_IMAGE_ACCESS_BARRIER_BIT);
  m_lastFaces.push_back(face);
}

void OmniExtinctionMap::buildDebugCells(float range, RenderDebugSettings& debug) {
  m_debugCells.clear();
  const glm::vec3 edge = glm::vec3(2.0f * range) / glm::max(glm::vec3(m_size), glm::vec3(1.0f));
  for (std::uint32_t x = 0; x < m_size.x; ++x) {
    for (std::uint32_t y = 0; y < m_size.y; ++y) {
      for (std::uint32_t z = 0; z < m_size.z; ++z) {
        // x is the outer loop and z the inner one, so cell (x, y, z) sits at index (x * size.y +
        // y) * size.z + z, which renderDebug inverts. With r = 10 and 4 cells the edge is 5 and
        // the first centre -10 + 2.5 = -7.5.
        m_debugCells.push_back(edge * glm::vec3(x, y, z) - range + edge * 0.5f);
      }
    }
  }
  debug.debugRayCount = static_cast<std::int32_t>(m_debugCells.size());
}

void OmniExtinctionMap::renderDebug(int, int, ILightComponent& component, quillo::gl::Shader& debugShader) {
  const std::shared_ptr<RenderDebugSettings> held = debugSettings();
  RenderDebugSettings& debug = *held;
  const float r = component.getLight().volumetrics.extinctionShadowRange;
  const glm::mat4& world = component.getWorldMatrix();
  const glm::vec3 edge = glm::vec3(2.0f * r) / glm::max(glm::vec3(m_size), glm::vec3(1.0f));
  if (debug.debugOmniExtinctionRays) {
    if (m_debugCells.empty()) {
      buildDebugCells(r, debug);
    }
    debugShader.setUniform("uModelMatrix", world);
    debugShader.setUniform("uColor", glm::vec4(0.25f, 0.25f, 0.25f, 1.0f));
    quillo::gl::Helper::drawBox(quillo::cg::BoundingBox(glm::vec3(-r), glm::vec3(r)), glm::mat4(1.0f));
    const auto index = static_cast<std::size_t>(debug.activeDebugRay);
    if (debug.activeDebugRay >= 0 && index < m_debugCells.size()) {
      // In a map of 4 x 4 x 4 cells, index 27 is x = 27 / 16 = 1, y = (27 / 4) % 4 = 2 and z = 27
      // % 4 = 3.
      const glm::ivec3 cell(static_cast<int>(index / (m_size.y * m_size.z)),
                            static_cast<int>((index / m_size.z) % m_size.y), static_cast<int>(index % m_size.z));
      const glm::vec3 centre = glm::vec3(m_size) * 0.5f;
      const Traversal walk = traverse(centre, cell);
      // The result is in the light's own space with the light at the origin; uModelMatrix carries
      // it into the world.
      const auto toWorld = [&](const glm::vec3& p) { return (p - centre) * edge; };
      debugShader.setUniform("uColor", glm::vec4(0, 0, 1, 1));
      quillo::gl::Helper::drawCross(glm::vec3(0.0f), edge.x);
      quillo::gl::Helper::drawCross(m_debugCells[index], edge.x);
      debugShader.setUniform("uColor", glm::vec4(1, 0, 0, 1));
      quillo::gl::Helper::drawLines({glm::vec3(0.0f), m_debugCells[index]});
      debugShader.setUniform("uColor", glm::vec4(0, 1, 0, 1));
      for (const glm::vec3& point : walk.points) {
        quillo::gl::Helper::drawCross(toWorld(point), edge.x * 0.25f);
      }
      debugShader.setUniform("uColor", glm::vec4(1, 0, 1, 1));
      for (const glm::ivec3& c : walk.cells) {
        const glm::vec3 low = toWorld(glm::vec3(c)) + edge * 0.02f;
        quillo::gl::Helper::drawBox(quillo::cg::BoundingBox(low, low + edge * 0.96f), glm::mat4(1.0f));
      }
    }
  }
  if (debug.debugOmniExtinctionMedia && !m_downloadedMedia.empty()) {
    debugShader.setUniform("uModelMatrix", world);
    debugShader.setUniform("uColor", glm::vec4(0, 1, 1, 1));
    for (std::uint32_t z = 0; z < m_size.z; ++z) {
      for (std::uint32_t y = 0; y < m_size.y; ++y) {
        for (std::uint32_t x = 0; x < m_size.x; ++x) {
          const float density = m_downloadedMedia[(static_cast<std::size_t>(z) * m_size.y + y) * m_size.x + x];
          // An orthographic view looks down its negative z axis, so slice 0 lies at z = +r and the
          // order is turned round. In the downloaded data x runs fastest, unlike in m_debugCells.
          const glm::vec3 index(x, y, m_size.z - 1 - z);
          const glm::vec3 centre = edge * index - r + edge * 0.5f;
          const glm::vec3 half = glm::vec3(0.4f * density) * edge;
          quillo::gl::Helper::drawBox(quillo::cg::BoundingBox(centre - half, centre + half), glm::mat4(1.0f));
        }
      }
    }
  }
  debugShader.setUniform("uModelMatrix", glm::mat4(1.0f));
}

}  // namespace pryden
