/*
 * Feeds values, textures, samplers, images and storage buffers to the GL program a Shader holds.
 * Whatever is addressed by name goes through getUniformLocation and its cache, and a negative
 * location leaves GL state as it is. The texture setters funnel into setTexture, which chooses a
 * unit and writes its number into the uniform; the image setters work the other way round and read
 * the unit from the program.
 */
#include <glm/gtc/type_ptr.hpp>

#include "gl/Helper.h"
#include "gl/SamplerState.h"
#include "gl/Shader.h"
#include "gl/Texture.h"
#include "logging/Log.h"

namespace quillo::gl {

namespace {

GLenum accessValue(int access) {
  switch (access) {
    case ImageWriteOnly: return GL_WRITE_ONLY;
    case ImageReadWrite: return GL_READ_WRITE;
    default: return GL_READ_ONLY;
  }
}

}  // namespace

// The cached locations hold for one build of the program, which is why compile() empties the cache
// when it links again.
GLint Shader::getUniformLocation(const std::string& name) {
  if (m_data == nullptr) {
    LOG(WARNING) << "[Shader] Missing ShaderData. " << toString();
    return -1;
  }
  if (const auto found = m_uniformLocations.find(name); found != m_uniformLocations.end()) {
    return found->second;
  }
  if (m_program == 0) {
    // Nothing to ask yet; not cached, so the program built later is asked.
    return -1;
  }
  const GLint location = glGetUniformLocation(m_program, name.c_str());
  // A -1 is cached too, so a name the linker dropped as unused costs one GL query, not one per
  // call.
  m_uniformLocations.emplace(name, location);
  return location;
}

// One body for every value type: look up, set when used, report a GL error at DEBUG.
#define KALVO_SET_UNIFORM(call)                                                                         \
  const GLint location = getUniformLocation(name);                                                     \
  if (location >= 0) {                                                                                 \
    call;                                                                                              \
  }                                                                                                    \
  if (Helper::hasError()) {                                                                            \
    LOG(DEBUG) << "[Shader] " << Helper::getErrorString("Cannot bind " + name + " " + toString());      \
  }

// The glProgramUniform calls name the program directly, so these setters work without making it
// current. The error check also runs when the location is -1.
void Shader::setUniform(const std::string& name, GLint value) {
  KALVO_SET_UNIFORM(glProgramUniform1i(m_program, location, value))
}

void Shader::setUniform(const std::string& name, GLuint value) {
  KALVO_SET_UNIFORM(glProgramUniform1ui(m_program, location, value))
}

void Shader::setUniform(const std::string& name, float value) {
  KALVO_SET_UNIFORM(glProgramUniform1f(m_program, location, value))
}

// GL_FALSE means no transposing: glm stores matrices column by column, as GL expects.
void Shader::setUniform(const std::string& name, const glm::mat3& value) {
  KALVO_SET_UNIFORM(glProgramUniformMatrix3fv(m_program, location, 1, GL_FALSE, glm::value_ptr(value)))
}

void Shader::setUniform(const std::string& name, const glm::mat4& value) {
  KALVO_SET_UNIFORM(glProgramUniformMatrix4fv(m_program, location, 1, GL_FALSE, glm::value_ptr(value)))
}

void Shader::setUniform(const std::string& name, const glm::vec2& value) {
  KALVO_SET_UNIFORM(glProgramUniform2f(m_program, location, value.x, value.y))
}

void Shader::setUniform(const std::string& name, const glm::uvec3& value) {
  KALVO_SET_UNIFORM(glProgramUniform3ui(m_program, location, value.x, value.y, value.z))
}

void Shader::setUniform(const std::string& name, const glm::vec3& value) {
  KALVO_SET_UNIFORM(glProgramUniform3f(m_program, location, value.x, value.y, value.z))
}

void Shader::setUniform(const std::string& name, const glm::vec4& value) {
  KALVO_SET_UNIFORM(glProgramUniform4f(m_program, location, value.x, value.y, value.z, value.w))
}

// count is in vec3 elements, not floats: a count of 4 uploads 12 floats. A null pointer or a count
// below 1 skips the upload but not the lookup. Commas in the macro argument must stay inside
// parentheses, or the preprocessor would split it.
void Shader::setUniform(const std::string& name, const glm::vec3* values, GLsizei count) {
  KALVO_SET_UNIFORM(if (values != nullptr && count > 0) {
    glProgramUniform3fv(m_program, location, count, glm::value_ptr(*values));
  })
}

#undef KALVO_SET_UNIFORM

void Shader::setTexture(const std::string& name, GLuint texture, GLenum target, int unit,
                        const SamplerState* sampler) {
  // Returning before the bind keeps an unused name from displacing the texture and sampler already
  // on the unit.
  if (getUniformLocation(name) < 0) {
    return;
  }
  Texture::bind(texture, target, unit);
  setUniform(name, static_cast<GLint>(unit));
  if (sampler != nullptr) {
    bindSampler(unit, *sampler);
  } else {
    // A sampler object stays on its unit until replaced and overrides the texture's own
    // parameters, so the default has to displace whatever an earlier call left there.
    glBindSampler(static_cast<GLuint>(unit), SamplerState::getDefaultSampler());
  }
}

// A null texture is passed on as id 0, and the uniform still receives its unit number.
void Shader::setTexture2D(const std::string& name, const Texture* texture, int unit, const SamplerState* sampler) {
  setTexture(name, texture != nullptr ? texture->getTextureId() : 0, GL_TEXTURE_2D, unit, sampler);
}

void Shader::setTexture3D(const std::string& name, const Texture* texture, int unit, const SamplerState* sampler) {
  setTexture(name, texture != nullptr ? texture->getTextureId() : 0, GL_TEXTURE_3D, unit, sampler);
}

void Shader::setTextureCube(const std::string& name, const Texture* texture, int unit,
                            const SamplerState* sampler) {
  setTexture(name, texture != nullptr ? texture->getTextureId() : 0, GL_TEXTURE_CUBE_MAP, unit, sampler);
}

void Shader::setTextureTarget(const std::string& name, const Texture* texture, GLenum target, int unit,
                              const SamplerState* sampler) {
  setTexture(name, texture != nullptr ? texture->getTextureId() : 0, target, unit, sampler);
}

// Without a program, or with an id that names no sampler object, the unit keeps the sampler it
// had.
void Shader::bindSampler(int unit, const SamplerState& sampler) const {
  if (m_program != 0 && glIsSampler(sampler.getSamplerId()) == GL_TRUE) {
    glBindSampler(static_cast<GLuint>(unit), sampler.getSamplerId());
  }
}

void Shader::setImageTexture(const std::string& name, GLuint texture, GLint level, bool layered, GLint layer,
                             int access, const TextureFormat& format) {
  const GLint location = getUniformLocation(name);
  if (location < 0) {
    return;
  }
  GLuint unit = 0;
  // The value of an image uniform is its image unit, for example 2 after layout(binding = 2), so
  // the shader's own choice decides where the texture is bound.
  glGetnUniformuiv(m_program, location, sizeof(unit), &unit);
  if (Helper::hasError()) {
    LOG(DEBUG) << "[Shader] " << Helper::getErrorString("Cannot bind " + name + " " + toString());
  }
  // Unbinding still needs a valid image format.
  const GLenum internalFormat = texture == 0 && format.internalFormat == 0 ? GL_R8 : format.internalFormat;
  glBindImageTexture(unit, texture, level, layered ? GL_TRUE : GL_FALSE, layer, accessValue(access), internalFormat);
  if (Helper::hasError()) {
    LOG(DEBUG) << "[Shader] " << Helper::getErrorString("Cannot bind image " + name + " " + toString());
  }
}

// Null unbinds: id 0 and internalFormat 0 reach the other overload, which substitutes GL_R8. A 3D
// texture is bound layered so that the shader can reach every slice; targets other than 2D and 3D
// are logged and leave the image unit alone.
void Shader::setImageTexture(const std::string& name, const Texture* texture, GLint level, int access) {
  TextureFormat format;
  format.internalFormat = 0;
  bool layered = false;
  GLuint id = 0;
  if (texture != nullptr) {
    format = texture->getFormat();
    if (format.target == GL_TEXTURE_3D) {
      layered = true;
    } else if (format.target != GL_TEXTURE_2D) {
      LOG(WARNING) << "[Shader] method not yet implemented for target format " << format.target;
      return;
    }
    id = texture->getTextureId();
  }
  setImageTexture(name, id, level, layered, 0, access, format);
}

// Indexed buffer bindings belong to the context, not to this program, so other programs using the
// same binding point see the buffer too. Buffer 0 clears the point.
void Shader::setShaderStorageBuffer(GLuint buffer, GLuint binding) const {
  glBindBufferBase(GL_SHADER_STORAGE_BUFFER, binding, buffer);
  if (Helper::hasError()) {
    LOG(DEBUG) << "[Shader] "
               << Helper::getErrorString("Cannot bind ssbo buffer with id " + std::to_string(buffer) + " " +
                                         toString());
  }
}

}  // namespace quillo::gl
