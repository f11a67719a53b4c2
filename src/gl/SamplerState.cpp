/*
 * Creates GL sampler objects from a description and keeps a registry of the SamplerState objects
 * that exist. The constructor registers the object, creates the shared default sampler if there is
 * none yet, then creates and configures its own. Parameters are written only there; moves hand
 * over the configured GL name.
 */
#include "gl/SamplerState.h"

#include <set>
#include <utility>

#include "gl/Info.h"
#include "logging/Log.h"

namespace quillo::gl {

namespace {

// Render thread only, like every GL object.
std::set<const SamplerState*>& liveSamplers() {
  // Built inside the first SamplerState constructor, so it is destroyed after any sampler with
  // static lifetime that still has to erase itself.
  static std::set<const SamplerState*> samplers;
  return samplers;
}

GLuint g_defaultSampler = 0;

}  // namespace

SamplerState::SamplerState(const SamplerStateDesc& desc) : m_desc(desc) {
  liveSamplers().insert(this);
  if (g_defaultSampler == 0) {
    glCreateSamplers(1, &g_defaultSampler);
    if (g_defaultSampler != 0) {
      glObjectLabel(GL_SAMPLER, g_defaultSampler, -1, "default-sampler");
    }
  }
  glCreateSamplers(1, &m_samplerId);
  applyParameters();
  // Also catches a failed creation: the id is then 0, applyParameters has returned early, and the
  // object lives on without a sampler.
  if (glIsSampler(m_samplerId) == GL_FALSE) {
    LOG(WARNING) << "[SamplerState] Failed to initialize sampler-state (?) " << m_desc.name;
    return;
  }
  if (!m_desc.name.empty()) {
    glObjectLabel(GL_SAMPLER, m_samplerId, static_cast<GLsizei>(m_desc.name.size()), m_desc.name.data());
  }
}

SamplerState::~SamplerState() {
  if (m_samplerId != 0) {
    glDeleteSamplers(1, &m_samplerId);
    m_samplerId = 0;
  }
  liveSamplers().erase(this);
}

// The registry holds addresses, so the new object registers itself. The source stays registered
// until its destructor runs, which means the live count covers objects, not GL names.
SamplerState::SamplerState(SamplerState&& other) noexcept
    : m_samplerId(std::exchange(other.m_samplerId, 0)), m_desc(other.m_desc) {
  liveSamplers().insert(this);
}

SamplerState& SamplerState::operator=(SamplerState&& other) noexcept {
  if (this != &other) {
    if (m_samplerId != 0) {
      glDeleteSamplers(1, &m_samplerId);
    }
    m_samplerId = std::exchange(other.m_samplerId, 0);
    m_desc = other.m_desc;
  }
  return *this;
}

GLuint SamplerState::getDefaultSampler() { return g_defaultSampler; }

std::size_t SamplerState::getLiveSamplerCount() { return liveSamplers().size(); }

void SamplerState::applyParameters() {
  if (m_samplerId == 0) {
    return;
  }
  glSamplerParameteri(m_samplerId, GL_TEXTURE_WRAP_S, m_desc.wrapS);
  glSamplerParameteri(m_samplerId, GL_TEXTURE_WRAP_T, m_desc.wrapT);
  glSamplerParameteri(m_samplerId, GL_TEXTURE_WRAP_R, m_desc.wrapR);
  glSamplerParameteri(m_samplerId, GL_TEXTURE_MIN_FILTER, m_desc.minFilter);
  glSamplerParameteri(m_samplerId, GL_TEXTURE_MAG_FILTER, m_desc.magFilter);
  // The maximum may only be queried when the extension exists. Starting from 1.0 leaves filtering
  // isotropic if the query writes nothing.
  if (m_desc.anisotropic && Info::isExtensionSupported("GL_EXT_texture_filter_anisotropic")) {
    GLfloat maximum = 1.0f;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &maximum);
    glSamplerParameterf(m_samplerId, GL_TEXTURE_MAX_ANISOTROPY, maximum);
  }
  glSamplerParameteri(m_samplerId, GL_TEXTURE_COMPARE_MODE, m_desc.compare ? GL_COMPARE_REF_TO_TEXTURE : GL_NONE);
  if (m_desc.compare) {
    glSamplerParameteri(m_samplerId, GL_TEXTURE_COMPARE_FUNC, m_desc.compareFunc);
  }
  if (m_desc.useBorderColor) {
    glSamplerParameterfv(m_samplerId, GL_TEXTURE_BORDER_COLOR, m_desc.borderColor.data());
  }
}

}  // namespace quillo::gl
