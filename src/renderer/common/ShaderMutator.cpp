/*
 * Keeps one macro at "1" or "0" across a group of shaders through a MacroDefinitionSet. The
 * constructor registers the shaders; after that, every change stores the value with
 * setDefinition() and then hands it to the shaders with apply(). The derived classes only fix the
 * macro's name and its starting value.
 */
#include "renderer/common/ShaderMutator.h"

#include <utility>

#include "gl/FeaturedShader.h"
#include "gl/Shader.h"
#include "renderer/constants/ShaderNames.h"

namespace pryden {

namespace {

// Off is written as "0" rather than left undefined, so shader code has to test the value with #if;
// #ifdef would hold in both cases.
const char* valueOf(bool isEnabled) { return isEnabled ? "1" : "0"; }

}  // namespace

ShaderMutator::ShaderMutator(std::string name, bool initialValue, const std::vector<quillo::gl::Shader*>& shaders,
                             const std::vector<quillo::gl::FeaturedShader*>& featuredShaders)
    : m_name(std::move(name)), m_definitions(std::make_unique<quillo::gl::MacroDefinitionSet>()) {
  // Registration comes before the first apply(), so the starting value reaches the whole group.
  for (quillo::gl::Shader* shader : shaders) {
    m_definitions->addShader(shader);
  }
  for (quillo::gl::FeaturedShader* featured : featuredShaders) {
    m_definitions->addFeaturedShader(featured);
  }
  // Repeats the two calls of setEnabled() instead of calling it, since a virtual call made here
  // would not reach a derived class's override.
  m_definitions->setDefinition(m_name, valueOf(initialValue));
  m_definitions->apply();
}

ShaderMutator::~ShaderMutator() = default;

void ShaderMutator::setEnabled(bool isEnabled) {
  m_definitions->setDefinition(m_name, valueOf(isEnabled));
  m_definitions->apply();
}

void ShaderMutator::copyShadersTo(ShaderSet& shaders) const { m_definitions->copyShadersTo(shaders); }

std::string ShaderMutator::getDefinitionValue() const { return m_definitions->getDefinition(m_name); }

ReverseZShaderMutator::ReverseZShaderMutator(const std::vector<quillo::gl::Shader*>& shaders,
                                             const std::vector<quillo::gl::FeaturedShader*>& featuredShaders)
    : ShaderMutator(std::string(shader_names::kReverseZBuffer), true, shaders, featuredShaders) {}

CompressedNormalsShaderMutator::CompressedNormalsShaderMutator(
    const std::vector<quillo::gl::Shader*>& shaders, const std::vector<quillo::gl::FeaturedShader*>& featuredShaders)
    : ShaderMutator(std::string(shader_names::kCompressedNormals), false, shaders, featuredShaders) {}

std::unique_ptr<CompressedNormalsShaderMutator> makeCompressedNormalsShaderMutator(
    const std::vector<quillo::gl::Shader*>& shaders) {
  return std::make_unique<CompressedNormalsShaderMutator>(shaders);
}

}  // namespace pryden
