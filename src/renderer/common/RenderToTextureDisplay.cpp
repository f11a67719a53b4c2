/*
 * Builds two shaders from one shared vertex file and draws a texture into a rectangle of the
 * framebuffer the caller names. render() passes the display shader on to renderTexture(), which
 * does all the drawing; the rectangle shader is only built here and handed out by its getter.
 * initialize() has to run first: until then, and again after release(), the display shader is null
 * and render() returns before any GL call.
 */
#include "renderer/common/RenderToTextureDisplay.h"

#include <cmath>

#include <glm/mat4x4.hpp>

#include "gl/ResourceLoader.h"
#include "gl/SamplerState.h"
#include "gl/Shader.h"
#include "gl/Texture.h"
#include "renderer/common/FullscreenQuad.h"
#include "renderer/common/RenderStateScope.h"
#include "renderer/constants/SamplerDefinitions.h"

namespace pryden {

namespace {

constexpr const char* kVertexFile = "data/PassThroughvs.vert";

}  // namespace

RenderToTextureDisplay::RenderToTextureDisplay() = default;
// Defined here because the header only forward-declares the shader and sampler types, and
// unique_ptr needs the complete type to delete them.
RenderToTextureDisplay::~RenderToTextureDisplay() = default;

void RenderToTextureDisplay::initialize() {
  loadShaders();
  m_sampler = std::make_unique<quillo::gl::SamplerState>(samplers::clampToEdgeNearestPointSampler());
}

void RenderToTextureDisplay::loadShaders() {
  m_displayShader =
      quillo::gl::Shader::createFromFiles("RenderToTexture", kVertexFile, "data/RenderTexture.frag", {}, {});
  (void)quillo::gl::Shader::loadAndCompile(m_displayShader.get(), false);

  // Built from texts rather than files; the include directives are expanded here, as file loading
  // would.
  const auto readExpanded = [](const char* file) {
    // Each file gets its own include set, so nothing recorded while expanding the vertex text
    // carries over to the fragment text.
    quillo::gl::IncludeSet includes;
    return quillo::gl::ResourceLoader::preprocessShader(quillo::gl::ResourceLoader::readFromFile(file), includes, file);
  };
  m_rectangleShader = std::make_unique<quillo::gl::Shader>("RenderToTextureRect");
  m_rectangleShader->addSource(GL_VERTEX_SHADER, readExpanded(kVertexFile));
  m_rectangleShader->addSource(GL_FRAGMENT_SHADER, readExpanded("data/RenderTextureRect.frag"));
  (void)quillo::gl::Shader::loadAndCompile(m_rectangleShader.get(), false);
}

void RenderToTextureDisplay::reloadShaders() {
  (void)quillo::gl::Shader::loadAndCompile(m_displayShader.get(), false);
  (void)quillo::gl::Shader::loadAndCompile(m_rectangleShader.get(), false);
}

void RenderToTextureDisplay::release() {
  // The sampler stays, so loadShaders() alone is enough to draw again after a release.
  m_displayShader.reset();
  m_rectangleShader.reset();
}

void RenderToTextureDisplay::render(const quillo::gl::Texture& texture, const Rectangle& rectangle, GLuint framebuffer,
                                    const DisplayAdjustments* adjustments) {
  renderTexture(m_displayShader.get(), texture, rectangle, framebuffer, adjustments);
}

void RenderToTextureDisplay::renderTexture(quillo::gl::Shader* shader, const quillo::gl::Texture& texture,
                                           const Rectangle& rectangle, GLuint framebuffer,
                                           const DisplayAdjustments* adjustments) {
  if (shader == nullptr) {
    return;
  }
  // The caller's framebuffer, by name: there is no target to bind it.
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  const auto [x0, y0, x1, y1] = rectangle;
  // A copy of the current state in which only the viewport is replaced; every other field stays as
  // the caller had it.
  RenderState shown = currentRenderState();
  shown.viewport = {static_cast<GLint>(x0), static_cast<GLint>(y0), static_cast<GLint>(std::fabs(x1 - x0)),
                    static_cast<GLint>(std::fabs(y1 - y0))};
  useRenderState(shown);
  // The viewport does not limit a clear, only the scissor and the write masks do. Without a
  // scissor the whole framebuffer is cleared, not just the rectangle.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  shader->use();
  // All the adjustments are set on each draw, because a GL program keeps its uniform values and
  // would otherwise show those of the previous call. The defaults leave a colour as it is: 0.3
  // gives (0.3 - 0.5) * 1 + 0.5 + 0 = 0.3, and the power 1 / 1 keeps it.
  const DisplayAdjustments values = adjustments != nullptr ? *adjustments : DisplayAdjustments{};
  shader->setTexture2D("renderedTexture", &texture, 0, m_sampler.get());
  shader->setUniform("uWidth", static_cast<GLint>(texture.getWidth()));
  shader->setUniform("uHeight", static_cast<GLint>(texture.getHeight()));
  shader->setUniform("uModelMatrix", glm::mat4(1.0f));
  shader->setUniform("uBrightness", values.brightness);
  shader->setUniform("uContrast", values.contrast);
  shader->setUniform("uGamma", values.gamma);
  shader->setUniform("uInvert", static_cast<GLint>(values.invert ? 1 : 0));
  FullscreenQuad::instance().render();
}

}  // namespace pryden
