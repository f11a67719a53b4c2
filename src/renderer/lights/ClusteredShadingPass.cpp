/*
 * Assigns lights to the cells of a grid laid over the view volume with a compute dispatch, and
 * draws that grid for debugging. cullLights drives it: it compares the registered settings with
 * the copy in m_settings, rebuilds just the buffers and shaders a change affects, then dispatches.
 * The shader's overflow count stays in a GPU counter until the next cullLights or createBuffers
 * reads it through collectOverflow. renderDebugShapes maps the finished lists and draws the cells
 * for m_cullingCamera, the camera they were culled with.
 */
#include "renderer/lights/ClusteredShadingPass.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "settings/HardwareCapabilities.h"
#include "settings/SettingsRegistry.h"
#include "gl/DebugGroup.h"
#include "gl/Helper.h"
#include "gl/Shader.h"
#include "logging/Log.h"
#include "renderer/lights/PrydenLightBuffer.h"

namespace pryden {

namespace {

using quillo::cg::Camera;
using quillo::cg::ProjectionType;
using quillo::gl::Shader;

constexpr GLuint kLightRecordBinding = 0;
constexpr GLuint kCascadeRecordBinding = 1;
constexpr GLuint kVisibleLightsBinding = 2;
constexpr GLuint kClusterFlagsBinding = 3;
// Atomic counters have their own binding points in GL, so this 0 does not collide with the light
// records at storage binding 0.
constexpr GLuint kOverflowCounterBinding = 0;  // atomic-counter binding of the culling shader
const glm::vec4 kOverflowColor(1.0f, 0.0f, 1.0f, 1.0f);

// Order x, y, z, the same as the hardware limits and m_dispatchGroups, which are compared with it
// index by index.
std::array<std::uint32_t, 3> clusterCounts(const ClusteredShadingSettings& settings) {
  return {settings.froxelCountX, settings.froxelCountY, settings.froxelCountZ};
}

bool isOrthographic(const Camera& camera) { return camera.getProjectionType() == ProjectionType::Orthographic; }

// Width and height of an orthographic camera's view window.
glm::vec2 orthographicSize(const Camera& camera) {
  // The absolute values keep the size positive whichever way round the window's edges are given.
  const quillo::cg::ViewWindow& window = camera.getNearPlaneWindow();
  return {std::abs(window.right - window.left), std::abs(window.top - window.bottom)};
}

}  // namespace

ClusteredShadingPass::ClusteredShadingPass() : ClusteredShadingPass(SettingsRegistry::instance()) {}

// m_settings still holds its defaults here: the registered values are first copied by cullLights,
// which then recompiles if they differ. No buffers are made yet either; the first cullLights with
// shading on finds them missing and creates them.
ClusteredShadingPass::ClusteredShadingPass(SettingsRegistry& registry) : m_registry(registry) {
  updateDispatchGroup();
  loadShaders();
}

ClusteredShadingPass::~ClusteredShadingPass() = default;

// Answers from the settings of the last cullLights, not from the registry. A refused allocation
// counts as off, because there are no lists to read then.
bool ClusteredShadingPass::isEnabled() const { return m_settings.activateClusteredShading && !m_hasBufferFailure; }

// Returns the count after the hardware clamp, which is the grid that is really dispatched and can
// be smaller than the configured one.
std::uint32_t ClusteredShadingPass::getClusterSize(std::uint32_t axis) const {
  if (axis > 2) {
    LOG(WARNING) << "[ClusteredShadingPass] Invalid dimension for cluster size: " << axis;
    return 0;
  }
  return m_dispatchGroups[axis];
}

std::uint32_t ClusteredShadingPass::computeThreadCount(const ClusteredShadingSettings& settings,
                                                       const HardwareCapabilities& hardware) {
  // Raised to 1 while still signed: a negative value cast to unsigned would become huge and drop
  // out of the minimum below.
  const auto invocations = static_cast<std::uint32_t>(std::max(hardware.maxComputeWorkGroupInvocations, 1));
  // The smallest limit wins: with a group size of 1024, 1024 invocations, 64 threads set and lists
  // of 32 lights, the result is 32.
  const std::uint32_t threads = std::min({hardware.maxComputeWorkGroupSize[0], invocations,
                                          settings.threadsInWorkGroup, settings.maxLightsPerFroxel});
  // A work group of no threads does not compile.
  return std::max(threads, 1u);
}

void ClusteredShadingPass::loadShaders() {
  ++m_statistics.shaderLoads;
  // One missing shader recreates both, so the pair always comes from the same creation.
  if (m_perspectiveShader == nullptr || m_orthographicShader == nullptr) {
    const quillo::gl::ShaderFiles files{"", "", "", "", "", kComputeFile};
    m_perspectiveShader = Shader::create(kPerspectiveShaderName, files, {}, {});
    m_orthographicShader = Shader::create(kOrthographicShaderName, files, {}, {});
  }
  const auto hardware = m_registry.get<HardwareCapabilities>();
  const std::uint32_t threads = computeThreadCount(m_settings, *hardware);
  quillo::gl::MacroDefinitions definitions{{"THREADS_IN_WORKGROUP", std::to_string(threads)},
                                           {"MAX_LIGHTS_PER_FROXEL", std::to_string(m_settings.maxLightsPerFroxel)}};
  m_perspectiveShader->setMacroDefinitions(definitions);
  // Both variants are built from the same compute file; this macro, added once the perspective
  // shader has been given its definitions, is what tells them apart.
  definitions["ORTHOGRAPHIC_PROJECTION"] = "";
  m_orthographicShader->setMacroDefinitions(definitions);
  // A failed build is reported by the shader layer; culling waits for a linked program.
  static_cast<void>(Shader::loadAndCompile(m_perspectiveShader.get(), false));
  static_cast<void>(Shader::loadAndCompile(m_orthographicShader.get(), false));
}

// Compares the values as text, the form in which loadShaders hands them over. A missing shader or
// entry counts as outdated, so the caller reloads instead of dispatching with a list capacity the
// buffers do not have.
bool ClusteredShadingPass::areDefinitionsCurrent() const {
  if (m_perspectiveShader == nullptr || m_orthographicShader == nullptr) {
    return false;
  }
  const std::string threads = std::to_string(computeThreadCount(m_settings, *m_registry.get<HardwareCapabilities>()));
  const std::string capacity = std::to_string(m_settings.maxLightsPerFroxel);
  for (const Shader* shader : {m_perspectiveShader.get(), m_orthographicShader.get()}) {
    const quillo::gl::MacroDefinitions definitions = shader->getMacroDefinitions();
    const auto threadsEntry = definitions.find("THREADS_IN_WORKGROUP");
    const auto capacityEntry = definitions.find("MAX_LIGHTS_PER_FROXEL");
    if (threadsEntry == definitions.end() || threadsEntry->second != threads || capacityEntry == definitions.end() ||
        capacityEntry->second != capacity) {
      return false;
    }
  }
  return true;
}

// Clamps each axis on its own: 70000 cells against a limit of 65535 become 65535, while the other
// two axes keep their counts. createBuffers still sizes by the unclamped counts, so cell indices
// of the clamped grid stay inside the buffers.
void ClusteredShadingPass::updateDispatchGroup() {
  const auto hardware = m_registry.get<HardwareCapabilities>();
  const std::array<std::uint32_t, 3> counts = clusterCounts(m_settings);
  const std::array<std::uint32_t, 3>& limits = hardware->maxComputeWorkGroupCount;
  if (counts[0] > limits[0] || counts[1] > limits[1] || counts[2] > limits[2]) {
    LOG(WARNING) << "[ClusteredShadingPass] Clustered Shading Dispatch Groups " << counts[0] << ":" << counts[1] << ":"
                 << counts[2] << " exceed hardware limits " << limits[0] << ":" << limits[1] << ":" << limits[2];
  }
  for (std::size_t i = 0; i < 3; ++i) {
    m_dispatchGroups[i] = std::min(counts[i], limits[i]);
  }
}

bool ClusteredShadingPass::createBuffers() {
  // Has to come before the counter is destroyed, or a count still waiting in it would be lost.
  // Called from cullLights it finds nothing pending, as that has collected already.
  collectOverflow();
  m_clusterFlags.destroy();
  m_visibleLights.destroy();
  m_overflowCounter.destroy();
  ++m_statistics.bufferAllocations;
  // 64-bit sizes: the largest grid the settings allow holds 2^34 bytes of lists.
  const std::array<std::uint32_t, 3> counts = clusterCounts(m_settings);
  // The first factor is widened so that the whole product is computed in 64 bits. A grid of 16 x
  // 16 x 32 gives 8192 clusters, 32768 bytes of flags and, at 128 lights each, 4194304 bytes of
  // lists.
  const std::uint64_t clusters = std::uint64_t{counts[0]} * counts[1] * counts[2];
  const std::uint64_t flagsSize = clusters * sizeof(std::uint32_t);
  const std::uint64_t listsSize = clusters * m_settings.maxLightsPerFroxel * sizeof(std::int32_t);
  const auto blockLimit =
      static_cast<std::uint64_t>(std::max<GLint>(quillo::gl::Helper::getInteger(GL_MAX_SHADER_STORAGE_BLOCK_SIZE, 0), 0));
  // Zero bytes means that a grid axis or the list capacity is zero. The old buffers are already
  // gone at this point, so a refusal leaves the pass without any.
  if (listsSize == 0 || listsSize > blockLimit) {
    LOG(WARNING) << "[ClusteredShadingPass] Cannot cull " << counts[0] << " x " << counts[1] << " x " << counts[2]
                 << " clusters of " << m_settings.maxLightsPerFroxel << " lights: " << listsSize
                 << " bytes of light lists, a storage block holds at most " << blockLimit
                 << "; clustered shading stays off";
    return false;
  }
  if (!m_clusterFlags.create(flagsSize, nullptr, kStorageFlags, "Cluster flags") ||
      !m_visibleLights.create(listsSize, nullptr, kStorageFlags, "Cluster visible lights") ||
      !m_overflowCounter.create(sizeof(GLuint), nullptr, GL_DYNAMIC_STORAGE_BIT, "Cluster overflow count")) {
    // One failed creation releases all three, so the pass never keeps a partial set.
    m_clusterFlags.destroy();
    m_visibleLights.destroy();
    m_overflowCounter.destroy();
    LOG(WARNING) << "[ClusteredShadingPass] Cannot allocate " << listsSize
                 << " bytes of cluster light lists; clustered shading stays off";
    return false;
  }
  return true;
}

void ClusteredShadingPass::cullLights(const Camera& viewCamera, const PrydenLightBuffer& lightBuffer) {
  // The differences are taken before m_settings is overwritten below; afterwards there is nothing
  // left to compare with.
  const ClusteredShadingSettings registered = *m_registry.get<ClusteredShadingSettings>();
  const bool isGridChanged = registered.froxelCountX != m_settings.froxelCountX ||
                             registered.froxelCountY != m_settings.froxelCountY ||
                             registered.froxelCountZ != m_settings.froxelCountZ;
  const bool isListChanged = registered.maxLightsPerFroxel != m_settings.maxLightsPerFroxel;
  const bool areBuffersStale = isGridChanged || isListChanged;
  const bool areShadersStale = registered.threadsInWorkGroup != m_settings.threadsInWorkGroup || isListChanged;
  const bool isToggled = registered.activateClusteredShading != m_settings.activateClusteredShading;
  // Runs while m_settings still describes the previous culling, so that a warning names the
  // capacity its lists really had.
  collectOverflow();
  if (isListChanged) {
    // Reset after the collection, so the old lists cannot use up the one warning that the new
    // capacity is allowed.
    m_isOverflowLogged = false;
  }
  m_settings = registered;
  // The settings are stored even when shading is off, so a grid change made meanwhile no longer
  // shows as a difference later. Switching on again sets isToggled, which refreshes the dispatch
  // counts and the buffers regardless.
  if (!m_settings.activateClusteredShading) {
    return;
  }
  if (isGridChanged || isToggled) {
    updateDispatchGroup();
  }
  // After a refused allocation only a change of the settings tries again, not every frame.
  const bool areBuffersMissing = m_visibleLights.getId() == 0 || m_clusterFlags.getId() == 0;
  if (areBuffersStale || isToggled || (areBuffersMissing && !m_hasBufferFailure)) {
    m_hasBufferFailure = !createBuffers();
  }
  // A change made while culling was off is not stale any more by the comparison above, but the
  // shaders must still match the list capacity the buffers now have.
  if (areShadersStale || !areDefinitionsCurrent()) {
    reloadShaders();
  }
  // Tested after the shaders, so they follow the settings even while the buffers are refused.
  if (m_hasBufferFailure) {
    return;
  }

  // While the clusters are looked at, they stay where they were culled; a debug view that is on
  // before the first culling freezes the first view, not the empty camera.
  if ((!m_settings.debugFroxels && !m_settings.debugCulledLights) || !m_hasCullingCamera) {
    m_cullingCamera = viewCamera;
    m_hasCullingCamera = true;
  }
  // From here on the camera is the stored one, possibly frozen, while the lights are the current
  // ones: in a debug view the lists still change when a light moves.
  const Camera& camera = m_cullingCamera;
  const bool orthographic = isOrthographic(camera);
  Shader* shader = orthographic ? m_orthographicShader.get() : m_perspectiveShader.get();
  // Leaves the lists as they are and nothing pending to collect; the next frame tries again.
  if (shader == nullptr || !shader->isReady()) {
    LOG(DEBUG) << "[ClusteredShadingPass] The culling shader is not ready; no culling this frame";
    return;
  }

  quillo::gl::DebugGroup group("ClusteredShadingPass::cullLights");
  shader->use();
  // An orthographic view needs its window size instead of an angle, and no depth distribution
  // factor, since its slices are evenly spaced (see sliceDepth).
  if (orthographic) {
    const glm::vec2 size = orthographicSize(camera);
    shader->setUniform("uCameraWidth", size.x);
    shader->setUniform("uCameraHeight", size.y);
  } else {
    shader->setUniform("uFovY", camera.getVerticalFov());
    shader->setUniform("uAspect", camera.getAspectRatio());
    shader->setUniform("uLightsDepthDistributionFactor", m_settings.depthDistributionFactor);
  }
  shader->setUniform("uNearPlane", camera.getNear());
  shader->setUniform("uFarPlane", camera.getFar());
  shader->setUniform("uPos", camera.getPosition());
  shader->setUniform("uNumLights", static_cast<GLuint>(lightBuffer.getLights().size()));
  shader->setUniform("uAttenuationThreshold", m_settings.attenuationThreshold);
  shader->setUniform("uFilmOffset", glm::vec2(camera.getFilmOffset()));
  shader->setUniform("uViewMatrix", camera.getViewMatrix());

  shader->setShaderStorageBuffer(lightBuffer.getLightBuffer(), kLightRecordBinding);
  shader->setShaderStorageBuffer(lightBuffer.getCascadeBuffer(), kCascadeRecordBinding);
  shader->setShaderStorageBuffer(m_visibleLights.getId(), kVisibleLightsBinding);
  shader->setShaderStorageBuffer(m_clusterFlags.getId(), kClusterFlagsBinding);
  const GLuint zero = 0;
  // Zeroed before each dispatch, so the counter holds the overflows of this culling and not a
  // running total.
  glClearNamedBufferSubData(m_overflowCounter.getId(), GL_R32UI, 0, sizeof(GLuint), GL_RED_INTEGER, GL_UNSIGNED_INT,
                            &zero);
  glBindBufferBase(GL_ATOMIC_COUNTER_BUFFER, kOverflowCounterBinding, m_overflowCounter.getId());
  glDispatchCompute(m_dispatchGroups[0], m_dispatchGroups[1], m_dispatchGroups[2]);
  // Without the storage barrier, shaders that read the lists and flags after this point could see
  // them half written.
  glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT | GL_ATOMIC_COUNTER_BARRIER_BIT);
  glBindBufferBase(GL_ATOMIC_COUNTER_BUFFER, kOverflowCounterBinding, 0);
  // The count is not read here, because that would stall on the dispatch just issued; the flag
  // leaves it to the next collection.
  m_isOverflowPending = m_overflowCounter.getId() != 0;
  ++m_statistics.dispatches;
}

// Each culling is collected at most once: the flag is cleared before the read, and further calls
// return at once until another dispatch sets it.
void ClusteredShadingPass::collectOverflow() {
  if (!m_isOverflowPending) {
    return;
  }
  m_isOverflowPending = false;
  GLuint count = 0;
  glGetNamedBufferSubData(m_overflowCounter.getId(), 0, sizeof(GLuint), &count);
  // Overwritten even with zero, so it describes one culling, while overflowingCullings adds up:
  // five full clusters in one culling set this to 5 and raise the other by 1.
  m_statistics.overflowingClusters = count;
  if (count == 0) {
    return;
  }
  ++m_statistics.overflowingCullings;
  if (!m_isOverflowLogged) {
    m_isOverflowLogged = true;
    LOG(WARNING) << "[ClusteredShadingPass] " << count << " clusters are reached by more lights than their list of "
                 << m_settings.maxLightsPerFroxel
                 << " holds; the lights beyond it are not shaded there (raise \"Max Lights per Froxel\")";
  }
}

// The fraction t of the slices maps to a depth between the two planes. With near 1, far 101,
// factor 2 and slice 8 of 16, t is 0.5: the orthographic depth is 51, the perspective one 1 + 100
// * (2^0.25 - 1), about 19.9. A positive factor puts slice 0 on the near plane and the last on the
// far plane, and a larger one packs more slices near the camera. A slice count of zero is treated
// as t = 0.
float ClusteredShadingPass::sliceDepth(std::uint32_t slice, std::uint32_t sliceCount, float nearPlane,
                                       float farPlane, float depthDistributionFactor, bool isOrthographic) {
  const float t = sliceCount > 0 ? static_cast<float>(slice) / static_cast<float>(sliceCount) : 0.0f;
  if (isOrthographic) {
    return nearPlane + t * (farPlane - nearPlane);
  }
  return nearPlane + (farPlane - nearPlane) * (std::exp2(std::pow(t, depthDistributionFactor)) - 1.0f);
}

// Works in the camera's own axes: the cell's window in -1 to 1 units is scaled by half the view
// size at each face's depth and added to the view axis. The grid must have no zero axis, as it is
// divided by.
std::array<glm::vec3, 8> ClusteredShadingPass::computeClusterCorners(const Camera& camera, const glm::uvec3& cell,
                                                                     const glm::uvec3& gridSize,
                                                                     float depthDistributionFactor) {
  const bool orthographic = isOrthographic(camera);
  const glm::vec3 position = camera.getPosition();
  const glm::vec3 forward = camera.getForwardVector();
  const glm::vec3 right = camera.getRightVector();
  const glm::vec3 up = camera.getUpVector();
  // The image's cells in normalised-device units, moved into the centred frame of the view axis:
  // the lens shift moves the image by -2 x offset.x and +2 x offset.y.
  const glm::vec2 offset(camera.getFilmOffset());
  const glm::vec2 grid(gridSize.x, gridSize.y);
  // In a grid 4 cells wide with no film offset, cell 1 spans -1 + 2 * 1 / 4 = -0.5 to 0. An x
  // offset of 0.1 moves both ends by +0.2.
  const glm::vec2 low = glm::vec2(-1.0f) + 2.0f * glm::vec2(cell.x, cell.y) / grid + glm::vec2(2.0f, -2.0f) * offset;
  const glm::vec2 high = low + 2.0f / grid;
  const glm::vec2 orthographicHalf = orthographicSize(camera) / 2.0f;
  const float tanHalfFov = std::tan(camera.getVerticalFov() / 2.0f);

  std::array<glm::vec3, 8> corners{};
  // Face 1 takes the depth where the next slice starts, so neighbouring clusters share a face
  // without a gap.
  for (int face = 0; face < 2; ++face) {
    const float depth = sliceDepth(cell.z + static_cast<std::uint32_t>(face), gridSize.z, camera.getNear(),
                                   camera.getFar(), depthDistributionFactor, orthographic);
    glm::vec2 half = orthographicHalf;
    if (!orthographic) {
      // A perspective window grows with depth: at 90 degrees and depth 10 it reaches 10 up and,
      // with an aspect ratio of 2, 20 sideways. The orthographic half size stays the same for both
      // faces.
      half.y = depth * tanHalfFov;
      half.x = half.y * camera.getAspectRatio();
    }
    const glm::vec3 centre = position + forward * depth;
    const std::array<glm::vec2, 4> window = {glm::vec2(low.x, low.y), glm::vec2(high.x, low.y),
                                             glm::vec2(high.x, high.y), glm::vec2(low.x, high.y)};
    for (std::size_t i = 0; i < 4; ++i) {
      corners[static_cast<std::size_t>(face) * 4 + i] =
          centre + right * (window[i].x * half.x) + up * (window[i].y * half.y);
    }
  }
  return corners;
}

void ClusteredShadingPass::renderDebugShapes(const ILightScene&, Shader& lineShader) {
  if (!m_settings.activateClusteredShading || (!m_settings.debugFroxels && !m_settings.debugCulledLights)) {
    return;
  }
  quillo::gl::DebugGroup group("ClusteredShadingPass::renderDebugShapes");
  const std::uint32_t capacity = m_settings.maxLightsPerFroxel;
  const std::int32_t* lists = nullptr;
  std::uint64_t listEntries = 0;
  // The lists and flags are mapped just for the culled-lights view. With the froxel switch alone
  // every cluster is drawn in plain white.
  if (m_settings.debugCulledLights && m_visibleLights.getId() != 0) {
    lists = static_cast<const std::int32_t*>(glMapNamedBufferRange(
        m_visibleLights.getId(), 0, static_cast<GLsizeiptr>(m_visibleLights.getSize()), GL_MAP_READ_BIT));
    if (quillo::gl::Helper::hasError()) {
      LOG(DEBUG) << "[ClusteredShadingPass] " << quillo::gl::Helper::getErrorString("Cannot map visible lights");
    }
    // A failed mapping leaves zero entries, so the range checks in the loop skip the lists and the
    // drawing carries on without them.
    listEntries = lists != nullptr ? m_visibleLights.getSize() / sizeof(std::int32_t) : 0;
  }
  const std::uint32_t* flags = nullptr;
  std::uint64_t flagEntries = 0;
  if (m_settings.debugCulledLights && m_clusterFlags.getId() != 0) {
    flags = static_cast<const std::uint32_t*>(glMapNamedBufferRange(
        m_clusterFlags.getId(), 0, static_cast<GLsizeiptr>(m_clusterFlags.getSize()), GL_MAP_READ_BIT));
    if (quillo::gl::Helper::hasError()) {
      LOG(DEBUG) << "[ClusteredShadingPass] " << quillo::gl::Helper::getErrorString("Cannot map cluster flags");
    }
    flagEntries = flags != nullptr ? m_clusterFlags.getSize() / sizeof(std::uint32_t) : 0;
  }

  lineShader.use();
  // The dispatched grid, not the configured one, because the list positions below follow it.
  const glm::uvec3 grid(m_dispatchGroups[0], m_dispatchGroups[1], m_dispatchGroups[2]);
  // Edges as index pairs into the corners: near face, far face, then the four sides.
  static constexpr std::array<int, 24> kEdges = {0, 1, 1, 2, 2, 3, 3, 0, 4, 5, 5, 6, 6, 7, 7, 4, 0, 4, 1, 5, 2, 6, 3, 7};
  std::vector<glm::vec3> points(kEdges.size());
  for (std::uint32_t z = 0; z < grid.z; ++z) {
    for (std::uint32_t y = 0; y < grid.y; ++y) {
      for (std::uint32_t x = 0; x < grid.x; ++x) {
        glm::vec4 color(1.0f);
        std::uint32_t count = 0;
        // x runs fastest, then y, then z. In a grid 16 wide and 8 high with lists of 100, cell (3,
        // 2, 1) is cluster (1 * 8 + 2) * 16 + 3 = 163 and its list starts at 16300.
        const std::uint64_t start = ((std::uint64_t{z} * grid.y + y) * grid.x + x) * capacity;
        if (lists != nullptr && start + capacity <= listEntries) {
          // A list ends at -1 or, when full, at its capacity without any end mark, so the capacity
          // has to be tested first.
          while (count < capacity && lists[start + count] != -1) {
            ++count;
          }
          if (count > 0) {
            // Red for one light, more green with each further one (0.34 for two, 0.68 for three),
            // full yellow from four on.
            color = glm::vec4(1.0f, std::min(1.0f, static_cast<float>(count - 1) * 0.34f), 0.0f, 1.0f);
          }
        }
        const std::uint64_t cluster = (std::uint64_t{z} * grid.y + y) * grid.x + x;
        // Tests the one bit, as the word may carry others, and overrides the colour chosen by the
        // count.
        if (flags != nullptr && cluster < flagEntries && (flags[cluster] & kClusterOverflowFlag) != 0) {
          color = kOverflowColor;
        }
        // With just the culled-lights switch on, empty clusters are left out; if the lists could
        // not be mapped, that is all of them.
        if (!m_settings.debugFroxels && count == 0) {
          continue;
        }
        const auto corners =
            computeClusterCorners(m_cullingCamera, {x, y, z}, grid, m_settings.depthDistributionFactor);
        for (std::size_t i = 0; i < kEdges.size(); ++i) {
          points[i] = corners[static_cast<std::size_t>(kEdges[i])];
        }
        lineShader.setUniform("uColor", color);
        quillo::gl::Helper::drawLines(points);
      }
    }
  }
  // Unmaps exactly what was mapped above; a null pointer means there is no mapping to release.
  if (lists != nullptr) {
    glUnmapNamedBuffer(m_visibleLights.getId());
  }
  if (flags != nullptr) {
    glUnmapNamedBuffer(m_clusterFlags.getId());
  }
}

}  // namespace pryden
