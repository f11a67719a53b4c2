/*
 * Draws a two-channel lookup table into a texture through a framebuffer of its own. After
 * initialize has made the shader, framebuffer and format, buildIfNeeded runs per frame and calls
 * build until isReady holds. Readiness needs both a ready shader and a completed draw.
 */
#include "renderer/common/BrdfLut.h"

#include "gl/Shader.h"
#include "gl/Texture.h"
#include "logging/Log.h"
#include "renderer/common/FullscreenQuad.h"
#include "renderer/common/RenderStateScope.h"

namespace pryden {

BrdfLut::BrdfLut() = default;
BrdfLut::~BrdfLut() = default;

void BrdfLut::initialize() {
  m_shader = quillo::gl::Shader::createFromFiles("BRDF lut shader", "data/fullscreen.vs", "data/brdf.fs", {}, {});
  (void)quillo::gl::Shader::loadAndCompile(m_shader.get(), false);
  m_framebuffer.create(false);
  m_format = quillo::gl::TextureFormat{GL_TEXTURE_2D, false, GL_RG16F, GL_RG, GL_FLOAT, false, false};
  m_isBuilt = false;
  // Cleared with each new shader, so a later failure is logged again.
  m_hasReportedFailure = false;
}

bool BrdfLut::isReady() const { return m_shader != nullptr && m_shader->isReady() && m_isBuilt; }

void BrdfLut::build(int width, int height) {
  m_texture.reset();
  m_texture = quillo::gl::Texture::create2d(width, height, m_format);
  if (m_texture == nullptr) {
    LOG(WARNING) << "[BrdfLut] Could not create the " << width << "x" << height << " table texture";
    m_isBuilt = false;
    return;
  }
  m_texture->setName("BRDF LUT");
  m_framebuffer.bind();
  glNamedFramebufferTexture(m_framebuffer.getId(), GL_COLOR_ATTACHMENT0, m_texture->getTextureId(), 0);
  RenderStateScope states;
  RenderState table = states.base();
  table.isDepthWrite = false;
  table.isDepthTest = false;
  // The viewport spans the whole table, so each texel gets one fragment of the quad.
  table.viewport = {0, 0, width, height};
  states.use(table);
  if (m_shader != nullptr) {
    m_shader->use();
  }
  glClear(GL_COLOR_BUFFER_BIT);
  FullscreenQuad::instance().renderNdc();
  m_framebuffer.unbind();
  m_isBuilt = true;
  // Counts completed draws only: a failed texture creation returns earlier, and initialize does
  // not reset it.
  ++m_buildCount;
}

void BrdfLut::buildIfNeeded() {
  if (isReady()) {
    return;
  }
  // A missing or failed shader ends here before a texture is allocated.
  if (m_shader == nullptr || m_shader->hasFailed()) {
    if (!m_hasReportedFailure) {
      LOG(WARNING) << "[BrdfLut] BRDF lut shader did not build; the table stays empty";
      m_hasReportedFailure = true;
    }
    return;
  }
  build(kSize, kSize);
}

}  // namespace pryden
