/*
 * Composes the six cube faces of a spherical camera into one image, for the main picture, the
 * requested passes and a debug buffer. Each operation runs in order: beginRenderOperation sizes
 * faces and targets, beginSceneRender aims the camera per face, receiveMultiPassResult and
 * sceneRenderFinished hand the face's images to composeFace, and renderOperationComplete presents
 * and stores the results. A non-zero layout blits faces into cells; layout 0 fills a cube map that
 * is unwrapped at the end (mode 0) or adds each face straight into the panorama. The face mask and
 * face size set at the start are shared by all later steps.
 */
#include "renderer/output/CubicRenderComposition.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include <glm/gtc/constants.hpp>

#include "base/cg/Camera.h"
#include "base/cg/CubeFace.h"
#include "settings/FrameInfo.h"
#include "settings/RenderDebugSettings.h"
#include "gl/DebugGroup.h"
#include "gl/GL.h"
#include "gl/SamplerState.h"
#include "gl/Shader.h"
#include "gl/Texture.h"
#include "logging/Log.h"
#include "renderer/common/FullscreenQuad.h"
#include "renderer/common/RenderStateScope.h"
#include "renderer/common/SamplerCache.h"
#include "renderer/common/ShaderRebuild.h"
#include "renderer/constants/SamplerDefinitions.h"
#include "renderer/output/MultiPassTargetTable.h"
#include "renderer/output/OutputPresenter.h"
#include "renderer/targets/RenderBufferHandle.h"
#include "scenemodel/CameraSettings.h"
#include "scenemodel/RenderSettings.h"

namespace pryden {

using quillo::gl::Shader;
using quillo::gl::Texture;
using quillo::gl::TextureFormat;
using shared::RenderTargetId;

namespace {

constexpr float kPi = glm::pi<float>();
// The top and bottom faces reach furthest towards the equator at their corners, at atan(1/√2),
// about 35.26 degrees; 35 lies just inside that.
constexpr float kLatitudeSideLimit = 0.6108652381980153f;  // 35 degrees

// The type is a single bit: updatePassTargets tests it against the requested mask, and with id 0
// it forms the key of the target table.
struct PassTargetRow {
  std::int32_t type;
  const char* name;
};

constexpr PassTargetRow kPassTargets[] = {
    {1, "RGBA"},           {2, "Diffuse"},          {4, "Specular"},         {8, "Shadow"},
    {16, "Reflection"},    {32, "Refraction"},      {64, "AmbientOcclusion"}, {256, "Depth"},
    {512, "MaterialId"},   {1024, "MaterialDiffuse"}, {2048, "MaterialSpecular"}, {4096, "MaterialNormals"},
    {8192, "MaterialUvs"}, {16384, "AmbientDiffuseIbl"}, {32768, "MaterialEmissive"}, {65536, "InstanceColor"},
};

// Rounds up so that the parts always cover the whole: 1000 over 3 columns gives 334, not 333.
int ceilDiv(int value, int divisor) {
  return static_cast<int>(std::ceil(static_cast<double>(value) / static_cast<double>(divisor)));
}

}  // namespace

// Snapshot of the operation that each stage takes afresh through frame(). The pointers are
// borrowed from the scene and stay null without one, and the defaults then make every stage skip
// its work.
struct CubicRenderComposition::Frame {
  const shared::RenderSettings* settings = nullptr;
  const shared::CameraSettings* camera = nullptr;
  int width = 0;
  int height = 0;
  std::int32_t layout = 0;
  std::int32_t equirectMode = 1;
  bool hasRequest = false;
  bool canSkip = true;
};

void CubeFaceTarget::release() {
  tag = 0;
  result.destroy();
  cube.destroy();
}

// FNV-1a over the eight bytes of type and id. The two fields are copied one by one, so padding in
// the struct could not reach the hash.
std::size_t CubicTargetHash::operator()(const RenderTargetId& target) const {
  unsigned char bytes[8];
  std::memcpy(bytes, &target.type, 4);
  std::memcpy(bytes + 4, &target.id, 4);
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char byte : bytes) {
    hash ^= byte;
    hash *= 0x100000001b3ull;
  }
  return static_cast<std::size_t>(hash);
}

CubicRenderComposition::CubicRenderComposition(ICompositionRenderer* renderer) : m_renderer(renderer) {
  m_passTargets.max_load_factor(1.0f);
  m_passTargets.reserve(8);
  // The entries are made once and stay for the object's lifetime; later code only allocates or
  // releases their GL resources, so a lookup succeeds for these types even when the pass is not
  // requested.
  for (const PassTargetRow& row : kPassTargets) {
    m_passTargets.emplace(RenderTargetId{row.type, 0}, std::make_unique<CubeFaceTarget>(row.name));
  }
  if (m_renderer != nullptr) {
    m_sampler = m_renderer->getSamplerCache().getSampler(samplers::clampToEdgeLinearSampler());
  }
  m_cubeToEquirectShader = Shader::createFromFiles("CubeToEquirectShader", "data/fullscreen.vs",
                                                   "data/Spherical/cubeToEquirect.fs", {}, {});
  m_sliceToEquirectShader = Shader::createFromFiles("SliceToEquirectShader", "data/fullscreen.vs",
                                                    "data/Spherical/sliceToEquirect.fs", {}, {});
  reloadShaders();
}

CubicRenderComposition::~CubicRenderComposition() {
  releaseResources();
}

TextureFormat CubicRenderComposition::defaultFormat() {
  return TextureFormat{GL_TEXTURE_2D, false, GL_RGBA16F, GL_RGBA, GL_FLOAT, false, false};
}

// Bit n keeps face n, in the order -X, +X, -Y, +Y, -Z, +Z; 63 keeps all six. A face goes only when
// the clip range cannot touch it. Example: longitude 0 to 90 degrees without latitude clipping
// drops faces 0 and 4, which leaves 63 - 1 - 16 = 46.
std::uint32_t CubicRenderComposition::computeFaceMask(const shared::CameraSettings& camera) {
  std::uint32_t mask = 63;
  bool sideFaces = true;
  if (camera.clipLatitude) {
    const float min = camera.latitudeRange.x;
    const float max = camera.latitudeRange.y;
    // An empty latitude range, or one wholly beyond a pole, shows nothing; the mask of 0 also
    // makes allocate drop the cube map.
    if (min >= kPi / 2 || max <= -kPi / 2 || min == max) {
      mask = 0;
    } else {
      // Side faces end at 45 degrees of latitude, so a range wholly above or below that needs only
      // the top or bottom face.
      if (min >= kPi / 4 || max <= -kPi / 4) {
        mask &= ~((1u << 0) | (1u << 1) | (1u << 4) | (1u << 5));
        sideFaces = false;
      }
      if (min >= kPi / 2 || max <= kLatitudeSideLimit) {
        mask &= ~(1u << 3);
      }
      // The bottom face counterpart of the test above: a range of 0 to 90 degrees drops face 2 and
      // keeps face 3, giving 59.
      if (min >= -kLatitudeSideLimit || max <= -kPi / 2) {
        mask &= ~(1u << 2);
      }
    }
  }
  if (camera.clipLongitude) {
    const float min = camera.longitudeRange.x;
    const float max = camera.longitudeRange.y;
    if (min >= kPi || max <= -kPi || min == max) {
      return 0;
    }
    // The top and bottom faces span every longitude, so once the sides are gone a longitude range
    // can remove nothing more.
    if (!sideFaces) {
      return mask;
    }
    // Each side face spans 90 degrees of longitude: face 0 from -135 to -45, face 5 from -45 to
    // 45, face 1 from 45 to 135.
    if (min >= -kPi / 4 || max <= -3 * kPi / 4) {
      mask &= ~(1u << 0);
    }
    if (min >= 3 * kPi / 4 || max <= kPi / 4) {
      mask &= ~(1u << 1);
    }
    // Face 4 lies across the ±180 degree seam, in two pieces beyond -135 and 135, so the range
    // must avoid both pieces; hence the "and" where the other faces use "or".
    if (min >= -3 * kPi / 4 && max <= 3 * kPi / 4) {
      mask &= ~(1u << 4);
    }
    if (min >= kPi / 4 || max <= -kPi / 4) {
      mask &= ~(1u << 5);
    }
  }
  return mask;
}

// Divides the output by the layout's grid, rounding up. A 4096 x 2048 output gives 2048 x 2048
// faces for layout 0 and 1024 x 683 for layout 1, or 1024 x 1024 when square. An unknown layout
// gives one face the full size.
glm::ivec2 CubicRenderComposition::computeFaceResolution(int width, int height, std::int32_t layout, bool square) {
  int columns = 1;
  int rows = 1;
  switch (layout) {
    case 0: columns = 2; rows = 1; break;
    case 1: columns = 4; rows = 3; break;
    case 2: columns = 3; rows = 2; break;
    case 3: columns = 6; rows = 1; break;
    default: break;
  }
  glm::ivec2 size{ceilDiv(width, columns), ceilDiv(height, rows)};
  if (square) {
    const int side = std::max(size.x, size.y);
    size = {side, side};
  }
  return size;
}

// Looks up a face's column and row in the grid of layouts 1 to 3. The grids must agree with the
// divisions in computeFaceResolution, or faces would be scaled into cells of another shape. Other
// layouts or faces return the default cell.
CubeLayoutCell CubicRenderComposition::layoutCell(std::int32_t layout, std::int32_t face) {
  static constexpr int kCells[3][6][2] = {
      {{0, 1}, {2, 1}, {1, 2}, {1, 0}, {3, 1}, {1, 1}},
      {{1, 1}, {0, 1}, {2, 1}, {0, 0}, {2, 0}, {1, 0}},
      {{1, 0}, {0, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}},
  };
  static constexpr int kGrid[3][2] = {{4, 3}, {3, 2}, {6, 1}};
  CubeLayoutCell cell;
  if (layout < 1 || layout > 3 || face < 0 || face > 5) {
    return cell;
  }
  cell.columns = kGrid[layout - 1][0];
  cell.rows = kGrid[layout - 1][1];
  cell.column = kCells[layout - 1][face][0];
  cell.row = kCells[layout - 1][face][1];
  // In the single-row layout the top and bottom faces are flipped vertically and the four side
  // faces horizontally; the other layouts use no flips here.
  if (layout == 3) {
    const bool topOrBottom = face == 2 || face == 3;
    cell.flipY = topOrBottom;
    cell.flipX = !topOrBottom;
  }
  return cell;
}

// Faces here put the negative side of each axis first while GL puts the positive side first, so
// neighbours swap: face 0 becomes cube layer 1 and face 1 layer 0. Indexes outside 0 to 5 give
// GL_NONE.
GLenum CubicRenderComposition::cubeMapFace(std::int32_t face) {
  static constexpr GLenum kFaces[6] = {GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_CUBE_MAP_POSITIVE_X,
                                       GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, GL_TEXTURE_CUBE_MAP_POSITIVE_Y,
                                       GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, GL_TEXTURE_CUBE_MAP_POSITIVE_Z};
  return face >= 0 && face < 6 ? kFaces[face] : GL_NONE;
}

// A failed rebuild is not reported here; the drawing methods test isReady and skip their pass
// while a shader cannot be used.
void CubicRenderComposition::reloadShaders() {
  (void)rebuildShader(m_cubeToEquirectShader.get());
  (void)rebuildShader(m_sliceToEquirectShader.get());
}

// Pass entries are released but kept in the table, since only the constructor adds them. Object-id
// entries are removed, because updatePassTargets creates them on demand.
void CubicRenderComposition::releaseResources() {
  m_beautyTarget.release();
  m_debugTarget.release();
  for (auto& [id, target] : m_passTargets) {
    target->release();
  }
  for (auto& [id, target] : m_objectIdTargets) {
    target->release();
  }
  m_objectIdTargets.clear();
  m_callbackCopy.reset();
}

CubeFaceTarget* CubicRenderComposition::findPassTarget(const RenderTargetId& target) {
  const auto found = m_passTargets.find(target);
  return found != m_passTargets.end() ? found->second.get() : nullptr;
}

CubicRenderComposition::Frame CubicRenderComposition::frame(RenderOutputComposer& composer) const {
  Frame f;
  const RenderOperationContext& operation = composer.getOperation();
  f.canSkip = operation.canSkipRender();
  f.equirectMode = operation.equirectRenderMode;
  if (operation.scene != nullptr) {
    f.settings = operation.scene->getRenderSettings();
    f.camera = operation.scene->getCameraSettings();
    f.hasRequest = operation.scene->hasActiveOutputRequest();
  }
  if (f.settings != nullptr) {
    // Sizes come from the client: an output no texture can hold is not composed.
    f.width = std::clamp(f.settings->viewport.width, 0, RenderOutputComposer::kMaxImageSide);
    f.height = std::clamp(f.settings->viewport.height, 0, RenderOutputComposer::kMaxImageSide);
  }
  if (f.camera != nullptr) {
    f.layout = f.camera->sphericalOutputLayout;
  }
  return f;
}

// Prepares a target for one operation: the result at output size, and a cube map only when faces
// are gathered for a later unwrap. Relies on the face mask and face size already being set. An
// empty output leaves the target untouched.
void CubicRenderComposition::allocate(CubeFaceTarget& target, const Frame& f, const TextureFormat& format) const {
  if (f.width < 1 || f.height < 1) {
    return;
  }
  // The framebuffer is rebuilt only when it does not hold exactly one colour texture of the wanted
  // format; a mere size change goes through resize below.
  const bool hasResult = target.result.getId() != 0 && target.result.getColorTextureCount() == 1 &&
                         target.result.getColorTexture(0)->getFormat() == format;
  if (!hasResult) {
    if (!target.result.initializeSingleColorBuffer(f.width, f.height, format)) {
      return;
    }
  }
  (void)target.result.resize(f.width, f.height, 0);
  // Clearing on each operation matters: additive slices sum onto this content, and areas whose
  // faces are masked out are never drawn and must not show the previous image.
  if (target.result.isFramebufferComplete()) {
    const GLfloat clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glClearNamedFramebufferfv(target.result.getId(), GL_COLOR, 0, clear);
  }
  // Cell layouts blit directly into the result and need no cube map.
  if (m_faceMask != 0 && f.layout != 0) {
    return;
  }
  if (m_faceMask != 0 && f.layout == 0 && f.equirectMode == 0) {
    // The format is not compared here; for the debug target, whose format can change,
    // sceneRenderFinished releases result and cube together first.
    if (target.cube.getId() == 0 || target.cube.getLayout() != FramebufferLayout::Cube) {
      TextureFormat cubeFormat = format;
      cubeFormat.target = GL_TEXTURE_CUBE_MAP;
      if (!target.cube.initializeCubeColorBuffer(m_faceWidth, m_faceHeight, cubeFormat)) {
        return;
      }
    }
    (void)target.cube.resize(m_faceWidth, m_faceHeight, 0);
    if (target.cube.isFramebufferComplete()) {
      const auto cube = target.cube.getColorTexture(0);
      const GLfloat clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
      // Each layer is attached and cleared alone, so faces left out by the mask read as
      // transparent black in the unwrap. Afterwards the whole cube is attached again.
      for (int layer = 0; layer < 6; ++layer) {
        glNamedFramebufferTextureLayer(target.cube.getId(), GL_COLOR_ATTACHMENT0, cube->getTextureId(), 0, layer);
        glClearNamedFramebufferfv(target.cube.getId(), GL_COLOR, 0, clear);
      }
      glNamedFramebufferTexture(target.cube.getId(), GL_COLOR_ATTACHMENT0, cube->getTextureId(), 0);
    }
    return;
  }
  // Reached with no visible face or in the additive mode. convertCubeToEquirect takes the absent
  // cube as its sign to leave the cleared result alone.
  target.cube.destroy();
}

// Matches the targets to the requested mask and object ids. The settings must not be null;
// beginRenderOperation has checked that. A tag of 1 marks a requested pass for
// renderOperationComplete.
void CubicRenderComposition::updatePassTargets(const Frame& f) {
  const std::uint32_t mask = f.settings->multiPassTargets;
  for (auto& [id, target] : m_passTargets) {
    target->tag = (mask & static_cast<std::uint32_t>(id.type)) != 0 ? 1 : 0;
    if (target->tag == 1) {
      allocate(*target, f);
    } else {
      target->release();
    }
  }
  if ((mask & static_cast<std::uint32_t>(RenderTargetId::ObjectIdType)) == 0) {
    for (auto& [id, target] : m_objectIdTargets) {
      target->release();
    }
    m_objectIdTargets.clear();
    return;
  }
  // A repeated id would get a second, never composed target whose black image replaces the first
  // one's in the broker (it keeps one composition per target): each id is composed once.
  std::vector<std::uint32_t> ids;
  // Keeps the first occurrence and the order: {7, 7, 9} becomes {7, 9}.
  for (const std::uint32_t id : f.settings->objectBufferTargets) {
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) {
      ids.push_back(id);
    }
  }
  std::size_t count = ids.size();
  if (count > kMaxObjectIdTargets) {
    LOG(WARNING) << "Composing only the first " << kMaxObjectIdTargets << " of " << count << " object buffers";
    count = kMaxObjectIdTargets;
  }
  // Slots are reused between operations, so only the surplus at the back is freed and only the
  // shortfall is created.
  while (m_objectIdTargets.size() > count) {
    m_objectIdTargets.back().second->release();
    m_objectIdTargets.pop_back();
  }
  while (m_objectIdTargets.size() < count) {
    const std::string name = "object-id[" + std::to_string(m_objectIdTargets.size()) + "]";
    m_objectIdTargets.emplace_back(RenderTargetId{}, std::make_unique<CubeFaceTarget>(name));
  }
  for (std::size_t j = 0; j < count; ++j) {
    // A slot may have held another object before; its key is rewritten each time, and allocate
    // clears the old picture.
    m_objectIdTargets[j].first = RenderTargetId{RenderTargetId::ObjectIdType, static_cast<std::int32_t>(ids[j])};
    allocate(*m_objectIdTargets[j].second, f);
  }
}

// Sets the face mask, face size and projection values, then allocates with them, so the order
// matters. The renderer is resized to the face plus its overscan, while the targets keep the sizes
// without it.
void CubicRenderComposition::beginRenderOperation(RenderOutputComposer& composer) {
  RenderOperationContext& operation = composer.getOperation();
  const Frame f = frame(composer);
  if (f.canSkip || f.settings == nullptr || f.camera == nullptr) {
    return;
  }
  quillo::gl::DebugGroup group("CubicRenderComposition::beginRenderOperation");
  m_faceMask = computeFaceMask(*f.camera);
  const RenderDebugSettings& debug = composer.getDebugSettings();
  // GL requires square faces for a cube map, which layout 0 with mode 0 uses.
  const bool square = debug.forceEqualSidedFbos || (f.layout == 0 && f.equirectMode == 0);
  const glm::ivec2 face = computeFaceResolution(f.width, f.height, f.layout, square);
  // The debug image is dropped once the face size changes or no debug buffer is selected;
  // sceneRenderFinished allocates it again at face 0.
  if (face.x != m_faceWidth || face.y != m_faceHeight || debug.selectedFramebuffer == 0) {
    m_debugTarget.release();
  }
  m_faceWidth = face.x;
  m_faceHeight = face.y;
  shared::ViewportSettings faceViewport;
  faceViewport.width = m_faceWidth;
  faceViewport.height = m_faceHeight;
  faceViewport.overscanPercent = f.settings->viewport.overscanPercent;
  const shared::OverscannedViewport overscanned = shared::computeOverscannedViewport(faceViewport);
  const int renderWidth = overscanned.size.x;
  const int renderHeight = overscanned.size.y;
  // Guards the divisions below; for an empty face the previous projection values remain.
  if (m_faceWidth > 0 && m_faceHeight > 0 && renderHeight > 0) {
    // Dividing by the face's own proportions makes a face without overscan come out as 1 even when
    // it is not square, as 600 / (500 x 600 / 500), so it still spans 90 degrees both ways.
    m_aspectRatio = static_cast<float>(renderWidth) /
                    (static_cast<float>(renderHeight) * static_cast<float>(m_faceWidth) / static_cast<float>(m_faceHeight));
    // Without overscan the ratio is 1 and the angle 2 atan(1) = 90 degrees. A render height 1.1
    // times the face height gives about 95.5 degrees, so the inner part still covers exactly 90.
    m_fieldOfView = 2.0f * std::atan(static_cast<float>(renderHeight) / static_cast<float>(m_faceHeight));
  }
  // composeFace reads these back to cut the overscan margin off every face.
  operation.renderWidth = renderWidth;
  operation.renderHeight = renderHeight;
  operation.overscanWidth = overscanned.amount.x;
  operation.overscanHeight = overscanned.amount.y;
  if (m_renderer != nullptr) {
    m_renderer->resize(renderWidth, renderHeight);
  }
  allocate(m_beautyTarget, f);
  // Without an output request the pass targets are left as they are, and renderOperationComplete
  // does not read them either.
  if (f.hasRequest) {
    updatePassTargets(f);
  }
}

void CubicRenderComposition::beginSceneRender(RenderOutputComposer& composer) {
  RenderOperationContext& operation = composer.getOperation();
  const Frame f = frame(composer);
  if (f.canSkip || f.camera == nullptr) {
    return;
  }
  // Held as a member so that the group spans the whole face render; sceneRenderFinished ends it.
  m_faceDebugGroup = std::make_shared<quillo::gl::DebugGroup>("Cube-Face: " +
                                                              quillo::cg::getCubeFaceName(operation.faceIndex));
  const glm::mat4 faceMatrix = quillo::cg::getCubeFaceMatrix(operation.faceIndex).value_or(glm::mat4(1.0f));
  // The face rotation is applied after the camera's view matrix, so the cube turns with the
  // camera. An invalid face index falls back to the unrotated view.
  const glm::mat4 view = faceMatrix * f.camera->viewMatrix;
  if (operation.camera != nullptr) {
    operation.camera->setPerspective(m_fieldOfView, m_aspectRatio, f.camera->nearPlane, f.camera->farPlane,
                                     glm::dvec2(0.0), kPi / 2, 1.0f, glm::dvec2(0.0));
    operation.camera->updateProjection();
    operation.camera->updateViewMatrix(view);
  }
  if (operation.scene != nullptr) {
    // The lights are updated only after the camera has this face's matrices, because each face
    // looks in another direction.
    operation.scene->invalidateShadowMaps(true, false, false);
    if (m_renderer != nullptr && operation.camera != nullptr) {
      m_renderer->updateLightsForCamera(*operation.scene, *operation.camera);
    }
  }
}

// Longitude limits are shifted by -90 degrees for the shaders: 0 to 90 becomes -90 to 0. Latitude
// limits are passed unchanged.
void CubicRenderComposition::setClipUniforms(Shader& shader, const shared::CameraSettings& camera) const {
  shader.setUniform("uClipLong", static_cast<GLint>(camera.clipLongitude ? 1 : 0));
  shader.setUniform("uClipLat", static_cast<GLint>(camera.clipLatitude ? 1 : 0));
  shader.setUniform("uLongAngleLimits",
                    glm::vec2(camera.longitudeRange.x - kPi / 2, camera.longitudeRange.y - kPi / 2));
  shader.setUniform("uLatAngleLimits", camera.latitudeRange);
}

// Puts one rendered face into a target by one of the three routes. It ignores masked-out faces,
// null textures and targets that were never allocated, so callers need not test for these.
void CubicRenderComposition::composeFace(RenderOutputComposer& composer, const Texture* texture,
                                         CubeFaceTarget& target, std::int32_t face) {
  const RenderOperationContext& operation = composer.getOperation();
  if (texture == nullptr || operation.canSkipRender() || face < 0 || face > 5 || (m_faceMask & (1u << face)) == 0) {
    return;
  }
  const Frame f = frame(composer);
  if (f.camera == nullptr || target.result.getId() == 0 || m_renderer == nullptr) {
    return;
  }
  quillo::gl::DebugGroup group("CubicRenderComposition::handleRenderResult(" + target.result.getName() + ")");
  // The overscan amount counts both sides together, so half of it is the margin to skip: 40 pixels
  // in total start the copy at 20.
  const int sourceX = operation.overscanWidth / 2;
  const int sourceY = operation.overscanHeight / 2;
  quillo::gl::Framebuffer& blit = m_renderer->getBlitFramebuffer();
  if (f.layout != 0) {
    const CubeLayoutCell cell = layoutCell(f.layout, face);
    // Rounded origins with rounded-up sizes leave no gap between cells. For 1000 pixels in 3
    // columns, column 1 starts at 333, is 334 wide and ends at 667, where column 2 starts.
    const int x = static_cast<int>(std::lround(double(f.width) * cell.column / cell.columns));
    const int y = static_cast<int>(std::lround(double(f.height) * cell.row / cell.rows));
    (void)blit.blitTexture(*texture, sourceX, sourceY, m_faceWidth, m_faceHeight, target.result.getId(), x, y,
                           ceilDiv(f.width, cell.columns), ceilDiv(f.height, cell.rows), cell.flipX, cell.flipY);
    return;
  }
  if (f.equirectMode == 0) {
    if (target.cube.getId() == 0) {
      return;
    }
    const auto cube = target.cube.getColorTexture(0);
    // Attach the one face as the draw buffer, blit, then put the whole cube back.
    glNamedFramebufferTextureLayer(target.cube.getId(), GL_COLOR_ATTACHMENT0, cube->getTextureId(), 0,
                                   static_cast<GLint>(cubeMapFace(face) - GL_TEXTURE_CUBE_MAP_POSITIVE_X));
    (void)blit.blitTexture(*texture, sourceX, sourceY, m_faceWidth, m_faceHeight, target.cube.getId(), 0, 0,
                           m_faceWidth, m_faceHeight, false, false);
    glNamedFramebufferTexture(target.cube.getId(), GL_COLOR_ATTACHMENT0, cube->getTextureId(), 0);
    return;
  }
  if (m_sliceToEquirectShader == nullptr || !m_sliceToEquirectShader->isReady()) {
    return;
  }
  target.result.bind();
  // Each face's slice adds its part of the panorama.
  RenderStateScope states;
  RenderState slice = states.base();
  slice.viewport = {0, 0, f.width, f.height};
  // Source and destination are both weighted by one, so every slice is summed onto the cleared
  // result; composing a face twice in an operation would count it twice.
  for (auto& blend : slice.blend) {
    blend = {true, GL_ONE, GL_ONE, GL_ONE, GL_ONE, blend.equationRgb, blend.equationAlpha};
  }
  states.use(slice);
  Shader& shader = *m_sliceToEquirectShader;
  shader.use();
  shader.setUniform("uCubeFace", static_cast<GLint>(face));
  shader.setTexture2D("uCubeSlice", texture, 0, m_sampler);
  setClipUniforms(shader, *f.camera);
  const bool applyClip = operation.overscanWidth != 0 || operation.overscanHeight != 0;
  shader.setUniform("uApplyClip", static_cast<GLint>(applyClip ? 1 : 0));
  if (applyClip && operation.renderWidth > 0 && operation.renderHeight > 0) {
    const float w = static_cast<float>(operation.renderWidth);
    const float h = static_cast<float>(operation.renderHeight);
    // Offset and scale select the part of the slice inside the margin. With a render width of
    // 1100, a face width of 1000 and 100 of overscan they are about 0.045 and 0.909.
    shader.setUniform("uClipOffset", glm::vec2(operation.overscanWidth * 0.5f / w, operation.overscanHeight * 0.5f / h));
    shader.setUniform("uClipScale", glm::vec2(m_faceWidth / w, m_faceHeight / h));
  }
  FullscreenQuad::instance().render();
  // Additive blending is switched off before the scope ends, so it is not the last state applied
  // here.
  RenderState finished = slice;
  for (auto& blend : finished.blend) {
    blend.isEnabled = false;
  }
  states.use(finished);
  // A sampler object left on unit 0 would override the parameters of whatever texture is bound
  // there next.
  if (m_sampler != nullptr) {
    glBindSampler(0, 0);
  }
  target.result.unbind();
}

void CubicRenderComposition::receiveMultiPassResult(RenderOutputComposer& composer,
                                                    std::shared_ptr<RenderBufferHandle> result,
                                                    const RenderTargetId& target) {
  CubeFaceTarget* entry = nullptr;
  // Object buffers are matched by id alone within their own list; other passes are looked up by
  // type and id together.
  if (target.type == RenderTargetId::ObjectIdType) {
    for (auto& [id, objectTarget] : m_objectIdTargets) {
      if (id.id == target.id) {
        entry = objectTarget.get();
        break;
      }
    }
    if (entry == nullptr) {
      LOG(WARNING) << "Unable to find cubic object-id buffer for target: " << multiPassTargetText(target)
                   << " (Id: " << target.id << ")";
    }
  } else {
    entry = findPassTarget(target);
    if (entry == nullptr) {
      LOG(WARNING) << "Unable to find cubic multi-pass buffer for target: " << multiPassTargetText(target);
    }
  }
  // A pass that is in the table but was not requested has no framebuffer, so composeFace drops its
  // image.
  if (entry != nullptr) {
    composeFace(composer, result ? result->getTexture() : nullptr, *entry, composer.getOperation().faceIndex);
  }
}

void CubicRenderComposition::sceneRenderFinished(RenderOutputComposer& composer) {
  if (m_renderer == nullptr) {
    m_faceDebugGroup.reset();
    return;
  }
  {
    // The inner block ends this group before the face's group is reset, since debug groups are
    // popped in reverse order of pushing.
    quillo::gl::DebugGroup group("CubicRenderComposition::sceneRenderFinished");
    const std::int32_t face = composer.getOperation().faceIndex;
    const auto output = m_renderer->getOutput();
    composeFace(composer, output ? output->getTexture() : nullptr, m_beautyTarget, face);
    if (const Texture* debugTexture = m_renderer->getDebugBufferTexture()) {
      TextureFormat format = debugTexture->getFormat();
      format.target = GL_TEXTURE_2D;
      format.generateMipmaps = false;
      // A depth format cannot back a colour attachment, so depth is gathered as a red float. This
      // comes before the comparison below, which would otherwise find a mismatch on every face.
      if (format.internalFormat == GL_DEPTH_COMPONENT32F) {
        format.internalFormat = GL_R32F;
      }
      if (format.pixelFormat == GL_DEPTH_COMPONENT) {
        format.pixelFormat = GL_RED;
      }
      const auto held = m_debugTarget.result.getColorTexture(0);
      if (!held || held->getFormat().internalFormat != format.internalFormat) {
        m_debugTarget.release();
      }
      // Allocation clears the target, so it happens on the first face only; on a later one it
      // would wipe the faces already gathered. It runs even if face 0 itself is masked out.
      if (face == 0) {
        allocate(m_debugTarget, frame(composer), format);
      }
      composeFace(composer, debugTexture, m_debugTarget, face);
    }
  }
  m_faceDebugGroup.reset();
}

// Unwraps the gathered cube map over the full result image. Without a cube, a result or a ready
// shader the result keeps its cleared content.
void CubicRenderComposition::convertCubeToEquirect(const Frame& f, CubeFaceTarget& target) {
  if (target.cube.getId() == 0 || target.result.getId() == 0 || m_cubeToEquirectShader == nullptr ||
      !m_cubeToEquirectShader->isReady() || f.camera == nullptr) {
    return;
  }
  target.result.bind();
  RenderStateScope states;
  RenderState panorama = states.base();
  panorama.viewport = {0, 0, target.result.getWidth(), target.result.getHeight()};
  states.use(panorama);
  Shader& shader = *m_cubeToEquirectShader;
  shader.use();
  shader.setTextureCube("uCubeMap", target.cube.getColorTexture(0).get(), 0, m_sampler);
  setClipUniforms(shader, *f.camera);
  FullscreenQuad::instance().render();
  glBindSampler(0, 0);
  target.result.unbind();
}

void CubicRenderComposition::renderOperationComplete(RenderOutputComposer& composer,
                                                     const OutputRectangle& rectangle) {
  OutputPresenter* presenter = composer.getPresenter();
  const Frame f = frame(composer);
  quillo::gl::DebugGroup group("CubicRenderComposition::renderOperationComplete");
  // Only this mode still has its faces in cube maps; the others have already drawn into the
  // results. It must precede storing and presenting, which read those results.
  if (f.layout == 0 && !f.canSkip && f.equirectMode == 0) {
    convertCubeToEquirect(f, m_beautyTarget);
    if (f.hasRequest) {
      for (auto& [id, target] : m_passTargets) {
        if (target->tag == 1) {
          convertCubeToEquirect(f, *target);
        }
      }
      for (auto& [id, target] : m_objectIdTargets) {
        convertCubeToEquirect(f, *target);
      }
    }
    if (m_renderer != nullptr && m_renderer->getDebugBufferTexture() != nullptr) {
      convertCubeToEquirect(f, m_debugTarget);
    }
  }
  if (f.hasRequest) {
    for (auto& [id, target] : m_passTargets) {
      if (target->tag == 1) {
        composer.storeTexture(target->result.getColorTexture(0).get(), id);
      }
    }
    for (auto& [id, target] : m_objectIdTargets) {
      composer.storeTexture(target->result.getColorTexture(0).get(), id);
    }
  }
  const CompositionResult result = getResultBuffer(composer);
  const Texture* texture = result.buffer ? result.buffer->getTexture() : nullptr;
  if (presenter != nullptr && texture != nullptr && f.settings != nullptr) {
    presenter->present(rectangle, *texture, composer.getOperation(),
                       OutputPresenter::selectOutputProfile(*f.settings, result.isFinalImage),
                       composer.getDebugSettings());
  }
  if (composer.getResultCallback() && texture != nullptr) {
    const TextureFormat format = texture->getFormat();
    // The copy is reused while size and format match, so a receiver's borrowed texture is
    // overwritten by the next callback. Copying keeps it apart from the live target, which the
    // next operation clears.
    if (!m_callbackCopy || m_callbackCopy->getFormat() != format || m_callbackCopy->getWidth() != texture->getWidth() ||
        m_callbackCopy->getHeight() != texture->getHeight()) {
      m_callbackCopy = Texture::create2d(texture->getWidth(), texture->getHeight(), format);
    }
    if (m_callbackCopy) {
      m_copyFramebuffer.create();
      (void)m_copyFramebuffer.copyTexture(*texture, *m_callbackCopy);
      composer.getResultCallback()(RenderBufferHandle::makeBorrowed(*m_callbackCopy, RenderBufferType::Color), nullptr,
                                   composer.getOperation());
    }
  } else if (!composer.getResultCallback()) {
    m_callbackCopy.reset();
  }
  // Runs after the pass loop, which has stored the RGBA pass's own target under the same id, so
  // the main picture takes its place.
  if (f.hasRequest && f.settings != nullptr && (f.settings->multiPassTargets & 1u) != 0) {
    composer.storeTexture(m_beautyTarget.result.getColorTexture(0).get(), RenderTargetId{1, 0});
  }
}

CompositionResult CubicRenderComposition::getResultBuffer(RenderOutputComposer& composer) {
  CompositionResult result;
  // A selected debug buffer replaces the main picture with no fallback: if it was never allocated,
  // the buffer stays empty and nothing is presented. The flag lets the presenter choose another
  // output profile for debug images.
  const bool debug = composer.getDebugSettings().selectedFramebuffer != 0;
  CubeFaceTarget& target = debug ? m_debugTarget : m_beautyTarget;
  result.isFinalImage = !debug;
  if (target.result.getId() != 0) {
    if (const auto texture = target.result.getColorTexture(0)) {
      result.buffer = RenderBufferHandle::makeExternal(texture, RenderBufferType::Color);
    }
  }
  return result;
}

}  // namespace pryden
