/*
 * Turns a flat environment image into a cube map whose mip levels hold ever blurrier reflections.
 * initialize() has to run first, since it makes the shaders, samplers and cube that the passes
 * draw with. update() then runs two passes: convertEquirectToCubemap() renders the image onto a
 * temporary cube, and prefilter() reads that cube while writing the levels of the kept one. Both
 * go through drawCubeFaces(), which relies on the shader, viewport and framebuffer its caller has
 * set up. The conversion also sizes the kept cube, so it has to come before the filtering.
 */
#include "renderer/scene/PrefilteredEnvironment.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "base/cg/Geometry.h"
#include "gl/DebugGroup.h"
#include "logging/Log.h"
#include "renderer/common/RenderStateScope.h"
#include "renderer/constants/SamplerDefinitions.h"
#include "renderer/targets/TextureHandle.h"

namespace pryden {

namespace {

using quillo::gl::Shader;
using quillo::gl::Texture;

// A cube face drawn from the inside at `size` texels square: neither culled nor depth tested.
RenderState captureState(const RenderState& base, int size) {
  // Starts from the given state so that settings not named here carry over. The viewport has to
  // match the mip level being drawn: level 2 of a 320 texel cube is 80 texels square.
  RenderState state = base;
  state.isCullFace = false;
  state.isDepthTest = false;
  state.viewport = {0, 0, size, size};
  return state;
}

quillo::gl::TextureFormat cubeFormat() {
  quillo::gl::TextureFormat format;
  format.target = GL_TEXTURE_CUBE_MAP;
  format.generateMipmaps = true;
  // Half floats hold radiance above 1, which a normalized 8-bit format would clamp.
  format.internalFormat = GL_RGB16F;
  format.pixelFormat = GL_RGB;
  format.dataType = GL_FLOAT;
  return format;
}

// Hands back the shader object even when the build fails, so initialize() and the passes test
// isReady() and not the pointer alone.
std::unique_ptr<Shader> buildShader(const char* name, const char* fragmentFile) {
  auto shader = Shader::createFromFiles(name, "data/cubemap.vs", fragmentFile, {}, {});
  if (!Shader::loadAndCompile(shader.get(), true) || !shader->isReady()) {
    LOG(WARNING) << "[PrefilteredEnvironment] Could not build " << name << " from " << fragmentFile;
  }
  return shader;
}

// The unit cube around the origin, seen from inside by the capture views.
std::unique_ptr<quillo::gl::MeshBinding> makeUnitCube() {
  quillo::cg::Geometry geometry;
  auto& positions = geometry.resizeVertices(8);
  for (int i = 0; i < 8; ++i) {
    // Bits 0, 1 and 2 of the index choose the sign of x, y and z: corner 5 is binary 101 and
    // becomes (1, -1, 1).
    positions[i] = glm::vec3((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f);
  }
  auto& indices = geometry.resizeIndices(36);
  // Four corners per face, listed around its edge, in the order -X, +X, -Y, +Y, -Z, +Z. The loop
  // splits 0 2 6 4 into the triangles 0 2 6 and 0 6 4.
  const std::uint32_t faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                                     {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
  for (int f = 0; f < 6; ++f) {
    const auto* q = faces[f];
    const std::uint32_t triangles[6] = {q[0], q[1], q[2], q[0], q[2], q[3]};
    for (int k = 0; k < 6; ++k) {
      indices[6 * f + k] = triangles[k];
    }
  }
  auto cube = std::make_unique<quillo::gl::MeshBinding>();
  cube->setName("PrefilteredEnvironment unit cube");
  cube->updateFromGeometry(&geometry);
  // One white, untransformed instance leaves the corners where they are, so the capture views look
  // out from the cube's centre.
  cube->setWorldInstances({glm::vec4(1.0f)}, {glm::mat4(1.0f)});
  return cube;
}

}  // namespace

PrefilteredEnvironment::PrefilteredEnvironment() = default;
PrefilteredEnvironment::~PrefilteredEnvironment() = default;

const std::array<glm::mat4, 6>& PrefilteredEnvironment::getCaptureViews() {
  // Up is -Y for the side faces because cube map faces store their rows top down. The two views
  // along Y need a Z vector instead, as an up vector parallel to the view direction gives no valid
  // matrix.
  static const std::array<glm::mat4, 6> views = {
      glm::lookAt(glm::vec3(0.0f), glm::vec3(1.0f, 0.0f, 0.0f), glm::vec3(0.0f, -1.0f, 0.0f)),
      glm::lookAt(glm::vec3(0.0f), glm::vec3(-1.0f, 0.0f, 0.0f), glm::vec3(0.0f, -1.0f, 0.0f)),
      glm::lookAt(glm::vec3(0.0f), glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(0.0f, 0.0f, 1.0f)),
      glm::lookAt(glm::vec3(0.0f), glm::vec3(0.0f, -1.0f, 0.0f), glm::vec3(0.0f, 0.0f, -1.0f)),
      glm::lookAt(glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, 1.0f), glm::vec3(0.0f, -1.0f, 0.0f)),
      glm::lookAt(glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, -1.0f), glm::vec3(0.0f, -1.0f, 0.0f)),
  };
  return views;
}

int PrefilteredEnvironment::getFaceSize(int equirectWidth) {
  // Rounds down to a multiple of 8. A width of 1024 gives 40.74, so 40 and a face of 320 texels; a
  // width of 25 gives 0.99, so 0, which convertEquirectToCubemap() refuses.
  return 8 * static_cast<int>(std::floor(static_cast<float>(equirectWidth) * 0.039788734f));
}

std::unique_ptr<Texture> PrefilteredEnvironment::createCube(int faceSize, const char* label) {
  auto cube = Texture::createCube(faceSize, faceSize, cubeFormat());
  if (cube) {
    cube->setName(label);
  }
  return cube;
}

bool PrefilteredEnvironment::initialize(int width, int height) {
  // Lets filtering cross from one face to the next; otherwise the edges would show as seams, most
  // of all in the small, rough levels.
  glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
  // A square 90 degree view covers exactly one cube face, so six of them cover all directions
  // without gap or overlap.
  m_captureProjection = glm::perspective(glm::radians(90.0f), 1.0f, 0.1f, 100.0f);
  m_framebuffer.create();
  // The size given here is provisional: the first conversion replaces the cube if its face size
  // differs.
  m_prefilteredCube = Texture::createCube(width, height, cubeFormat());
  if (m_prefilteredCube) {
    m_prefilteredCube->setName("Prefiltered environment");
  }
  m_equirectToCubeShader = buildShader("Equirect env to cubemap shader", "data/equiEnvToCubemap.fs");
  m_prefilterShader = buildShader("Prefiltered Environment Shader", "data/preFilterEnvironment.fs");
  m_cubeSampler = std::make_unique<quillo::gl::SamplerState>(samplers::clampToEdgeTrilinearSampler());
  quillo::gl::SamplerStateDesc equirect;
  equirect.minFilter = GL_LINEAR_MIPMAP_LINEAR;
  m_equirectSampler = std::make_unique<quillo::gl::SamplerState>(equirect);
  m_cube = makeUnitCube();
  return m_equirectToCubeShader->isReady() && m_prefilterShader->isReady();
}

void PrefilteredEnvironment::update(const std::shared_ptr<TextureHandle>& environment) {
  const Texture* equirect = environment ? environment->getTexture() : nullptr;
  if (equirect == nullptr || equirect->getTextureId() == 0) {
    m_prefilteredCube.reset();
    return;
  }
  auto environmentCube = convertEquirectToCubemap(equirect);
  // The conversion may have replaced m_prefilteredCube, and creating it can fail, so the member is
  // tested after the call and not before.
  if (!environmentCube || !m_prefilteredCube) {
    m_prefilteredCube.reset();
    return;
  }
  prefilter(*environmentCube, *m_prefilteredCube);
}

void PrefilteredEnvironment::drawCubeFaces(Shader& shader, const Texture& target, int level) {
  const auto& views = getCaptureViews();
  for (int face = 0; face < 6; ++face) {
    shader.setUniform("uViewMatrix", views[face]);
    // For a cube map the layer argument is the face number, in the same order as the views, so one
    // index serves both.
    glNamedFramebufferTextureLayer(m_framebuffer.getId(), GL_COLOR_ATTACHMENT0, target.getTextureId(), level, face);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    static_cast<void>(m_cube->draw(shader));
  }
}

std::shared_ptr<Texture> PrefilteredEnvironment::convertEquirectToCubemap(const Texture* equirect) {
  if (equirect == nullptr || equirect->getTextureId() == 0 || !m_equirectToCubeShader ||
      !m_equirectToCubeShader->isReady()) {
    return nullptr;
  }
  const int faceSize = getFaceSize(equirect->getWidth());
  if (faceSize <= 0) {
    LOG(WARNING) << "[PrefilteredEnvironment] Environment " << equirect->getWidth()
                 << " pixels wide is too narrow for a cube map";
    return nullptr;
  }
  // A cube of the right width is kept and drawn over. A missing one is made anew, which is how the
  // object recovers after update() has emptied it.
  if (!m_prefilteredCube || m_prefilteredCube->getWidth() != faceSize) {
    m_prefilteredCube = createCube(faceSize, "Prefiltered environment");
  }
  std::shared_ptr<Texture> environmentCube = createCube(faceSize, "Environment cube");
  if (!environmentCube) {
    return nullptr;
  }
  quillo::gl::DebugGroup group("equirect-to-cubemap");
  Shader& shader = *m_equirectToCubeShader;
  shader.use();
  shader.setTexture2D("uEquirectangularEnvironment", equirect, 0, m_equirectSampler.get());
  shader.setUniform("uEnvironmentAzimuthalRotationOffset", 0.0f);
  shader.setUniform("uProjectionMatrix", m_captureProjection);
  {
    // The block ends the state scope once the faces are drawn, so the earlier render state is back
    // before the mipmaps are made.
    RenderStateScope states(RenderStateScope::OnItsOwn::PutsBackWhatItFound);
    states.use(captureState(states.base(), faceSize));
    m_framebuffer.bind();
    drawCubeFaces(shader, *environmentCube, 0);
    m_framebuffer.unbind();
  }
  // Has to follow the six draws, because the lower levels are averaged from level 0, and
  // prefilter() samples this cube with a trilinear sampler.
  glGenerateTextureMipmap(environmentCube->getTextureId());
  return environmentCube;
}

void PrefilteredEnvironment::prefilter(const Texture& environmentCube, Texture& targetCube) {
  if (!m_prefilterShader || !m_prefilterShader->isReady()) {
    return;
  }
  quillo::gl::DebugGroup group("prefilter-environment");
  Shader& shader = *m_prefilterShader;
  shader.use();
  shader.setUniform("uProjectionMatrix", m_captureProjection);
  shader.setTextureCube("uEnvironmentCubemap", &environmentCube, 1, m_cubeSampler.get());
  shader.setUniform("uEnvironmentWidth", static_cast<float>(environmentCube.getWidth()));
  RenderStateScope states(RenderStateScope::OnItsOwn::PutsBackWhatItFound);
  m_framebuffer.bind();
  const int levels = targetCube.getMipLevelCount();
  for (int level = 0; level < levels; ++level) {
    // Halves the size per level and stops at 1: a 320 texel cube gives 320, 160, 80 and so on.
    const int size = std::max(1, targetCube.getWidth() >> level);
    states.use(captureState(states.base(), size));
    // Spreads roughness evenly over the levels: five levels get 0, 0.25, 0.5, 0.75 and 1. A single
    // level gets 0, which also avoids dividing by zero.
    shader.setUniform("uRoughness", levels > 1 ? static_cast<float>(level) / static_cast<float>(levels - 1) : 0.0f);
    drawCubeFaces(shader, targetCube, level);
  }
  m_framebuffer.unbind();
}

}  // namespace pryden
