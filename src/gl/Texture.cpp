/*
 * Creates, fills, binds and deletes GL textures through direct state access, with each object
 * listed by address in one registry. A factory or image constructor sets size and format, then a
 * create method runs createId, allocates immutable storage, uploads the pixels if there are any
 * and sets up what its kind needs. When a create method fails, the factories drop the object,
 * while the image constructors keep it without a GL name. An m_textureId of 0 means there is no GL
 * object, and deleting, labelling and clearing then do nothing.
 */
#include "gl/Texture.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <utility>

#include "base/cg/Image.h"
#include "gl/Helper.h"
#include "gl/Info.h"
#include "logging/Log.h"

namespace quillo::gl {

namespace {

// Addresses of every live texture; render thread only.
std::set<const Texture*>& registry() {
  static std::set<const Texture*> textures;
  return textures;
}

// Immutable storage needs a sized format; unsized ones get the size the GL would have picked.
GLenum sizedFormat(GLenum internalFormat) {
  switch (internalFormat) {
    case GL_RED: return GL_R8;
    case GL_RG: return GL_RG8;
    case GL_RGB: return GL_RGB8;
    case GL_RGBA: return GL_RGBA8;
    case GL_SRGB: return GL_SRGB8;
    case GL_SRGB_ALPHA: return GL_SRGB8_ALPHA8;
    case GL_DEPTH_COMPONENT: return GL_DEPTH_COMPONENT24;
    case GL_DEPTH_STENCIL: return GL_DEPTH24_STENCIL8;
    default: return internalFormat;
  }
}

// A full chain halves the larger side down to 1: 800 x 600 gives floor(log2(800)) + 1 = 9 + 1 = 10
// levels. The lower bound of 1 keeps log2 away from zero for empty sizes.
GLint mipLevels(const TextureFormat& format, int width, int height) {
  // Rectangle textures have exactly one level; asking for more makes the storage call fail.
  if (!format.generateMipmaps || format.target == GL_TEXTURE_RECTANGLE) {
    return 1;
  }
  const int largest = std::max({width, height, 1});
  return static_cast<GLint>(std::floor(std::log2(static_cast<double>(largest)))) + 1;
}

// Rows of client pixels are packed to the alignment their layout suggests (or to 1 for tightly
// packed rows); the previous value is put back so other uploads keep theirs.
class UnpackAlignment {
public:
  // Tight rows win over the format's own settings: five RGB byte pixels take 15 bytes, and with an
  // alignment of 4 GL would step 16 bytes to the next row. A layout that no case covers, such as
  // GL_RG with GL_UNSIGNED_SHORT, keeps the current alignment.
  UnpackAlignment(const TextureFormat& format, const void* pixels, bool hasTightRows) {
    if (pixels == nullptr) {
      return;
    }
    GLint alignment = 0;
    if (hasTightRows) {
      alignment = 1;
    } else if (!format.setUnpackAlignment) {
      return;
    } else if (format.pixelFormat == GL_RGBA || format.dataType == GL_FLOAT) {
      // This case is tested first, so GL_RGBA bytes get 4 and not the 1 that GL_UNSIGNED_BYTE
      // would choose below.
      alignment = 4;
    } else if (format.pixelFormat == GL_RGB || format.dataType == GL_UNSIGNED_BYTE) {
      alignment = 1;
    } else if (format.pixelFormat == GL_RED && format.dataType == GL_UNSIGNED_SHORT) {
      alignment = 2;
    }
    if (alignment != 0) {
      glGetIntegerv(GL_UNPACK_ALIGNMENT, &m_previous);
      glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    }
  }
  ~UnpackAlignment() {
    // GL never holds an alignment of 0, so 0 means the constructor changed nothing.
    if (m_previous != 0) {
      glPixelStorei(GL_UNPACK_ALIGNMENT, m_previous);
    }
  }
  UnpackAlignment(const UnpackAlignment&) = delete;
  UnpackAlignment& operator=(const UnpackAlignment&) = delete;

private:
  GLint m_previous = 0;
};

// A unit beyond the driver's limit fails the bind like any other error; say which step it was.
void logBindError(GLuint textureName, GLenum target, int unit, const std::string& tail) {
  const std::string activateText = Helper::getErrorString("Could not activate texture #" + std::to_string(unit));
  const std::string bindText = Helper::getErrorString("Could not bind texture with id " +
                                                      std::to_string(textureName) + " to target " +
                                                      FormatHelper::getTargetName(target)) +
                               tail;
  // Read after the texts: the first query of the limits runs its own error checks.
  int vertex = 0, geometry = 0, tessControl = 0, tessEvaluation = 0, fragment = 0, compute = 0, total = 0;
  Info::getTextureImageUnits(vertex, geometry, tessControl, tessEvaluation, fragment, compute, total);
  // With a total of 32, unit 40 is reported as an activation failure and unit 5 as a failed bind.
  // A negative total sets no upper limit.
  const bool isUnit = unit >= 0 && (total < 0 || unit < total);
  LOG(WARNING) << "[Texture] " << (isUnit ? bindText : activateText);
}

// When create returns false, the unique_ptr goes out of scope and the destructor frees whatever GL
// object was made so far.
template <typename Create>
std::unique_ptr<Texture> makeTexture(Create&& create) {
  auto texture = std::make_unique<Texture>();
  if (!create(*texture)) {
    return nullptr;
  }
  return texture;
}

}  // namespace

Texture::Texture() { registry().insert(this); }

Texture::Texture(const ImageMetrics& image, const void* pixels, const std::optional<TextureFormat>& format)
    : m_format(format ? *format : FormatHelper::createTextureFormat(image, true)) {
  registry().insert(this);
  createFromImage(image, pixels);
}

Texture::Texture(const cg::Image& image, const std::optional<TextureFormat>& format)
    : m_format(format ? *format : FormatHelper::createTextureFormat(image, true)) {
  registry().insert(this);
  // Checked before the upload because the GL upload calls take no buffer length and would read
  // past the end of a shorter one. Size and name are still set, so the warning can describe the
  // texture.
  if (image.hasData() && image.dataSize() < image.expectedDataSize()) {
    m_width = image.width;
    m_height = image.height;
    m_depth = static_cast<std::uint32_t>(std::max(image.depth, 1));
    setName(image.name);
    LOG(WARNING) << "[Texture] Image holds " << image.dataSize() << " bytes, its size needs "
                 << image.expectedDataSize() << ": not uploaded " << toString();
    return;
  }
  createFromImage(FormatHelper::getImageMetrics(image), image.data());
}

// Depths 0 and 1 both become a 2D texture; from 2 on it is a volume. The name is set before a GL
// object exists, and createId applies it as the label later.
void Texture::createFromImage(const ImageMetrics& image, const void* pixels) {
  m_width = image.width;
  m_height = image.height;
  m_depth = static_cast<std::uint32_t>(std::max(image.depth, 1));
  setName(image.name);
  const bool uploaded = m_depth < 2 ? create2dTexture(pixels, true) : create3dTexture(pixels, true);
  if (!uploaded) {
    deleteTexture();
  }
}

Texture::~Texture() {
  deleteTexture();
  registry().erase(this);
}

// The GL name is handed over by exchange so that only one object deletes it. The node part is
// copied, because other is an lvalue here, and the source keeps its size and format. The new
// address is registered separately; the source stays listed until it is destroyed.
Texture::Texture(Texture&& other) noexcept
    : data::Node(other),
      m_textureId(std::exchange(other.m_textureId, 0)),
      m_format(other.m_format),
      m_width(other.m_width),
      m_height(other.m_height),
      m_depth(other.m_depth),
      m_secondId(other.m_secondId) {
  registry().insert(this);
}

// The old GL object is deleted first, as overwriting m_textureId would leak it; the
// self-assignment test keeps that delete from hitting the texture being moved. Both objects are
// already in the registry, so it is not touched.
Texture& Texture::operator=(Texture&& other) noexcept {
  if (this != &other) {
    deleteTexture();
    data::Node::operator=(other);
    m_textureId = std::exchange(other.m_textureId, 0);
    m_format = other.m_format;
    m_width = other.m_width;
    m_height = other.m_height;
    m_depth = other.m_depth;
    m_secondId = other.m_secondId;
  }
  return *this;
}

std::unique_ptr<Texture> Texture::create2d(int width, int height, const TextureFormat& format) {
  return makeTexture([&](Texture& t) {
    t.m_width = width;
    t.m_height = height;
    t.m_format = format;
    return t.create2dTexture(nullptr);
  });
}

std::unique_ptr<Texture> Texture::create2dWithData(int width, int height, const void* pixels,
                                                   const TextureFormat& format) {
  if (pixels == nullptr) {
    return nullptr;
  }
  return makeTexture([&](Texture& t) {
    t.m_width = width;
    t.m_height = height;
    t.m_format = format;
    return t.create2dTexture(pixels);
  });
}

std::unique_ptr<Texture> Texture::create3d(int width, int height, int depth, const TextureFormat& format,
                                           const void* pixels) {
  return makeTexture([&](Texture& t) {
    // Depth is checked while still signed: -1 cast to std::uint32_t would become 4294967295.
    if (depth < 1) {
      LOG(WARNING) << "[Texture] Invalid 3D texture depth: " << depth;
      return false;
    }
    t.m_width = width;
    t.m_height = height;
    t.m_depth = static_cast<std::uint32_t>(depth);
    t.m_format = format;
    return t.create3dTexture(pixels);
  });
}

std::unique_ptr<Texture> Texture::create3d(const glm::ivec3& size, const TextureFormat& format, const void* pixels) {
  return create3d(size.x, size.y, size.z, format, pixels);
}

std::unique_ptr<Texture> Texture::createCube(int width, int height, const TextureFormat& format) {
  return makeTexture([&](Texture& t) {
    t.m_width = width;
    t.m_height = height;
    t.m_format = format;
    return t.createCubemap();
  });
}

std::unique_ptr<Texture> Texture::create2dArray(int width, int height, int layers, const TextureFormat& format,
                                                const void* pixels) {
  return makeTexture([&](Texture& t) {
    if (layers < 1) {
      LOG(WARNING) << "[Texture] Invalid texture array layer count: " << layers;
      return false;
    }
    t.m_width = width;
    t.m_height = height;
    // m_depth holds the layer count here, so getDepth() and getSizeInBytes() count layers.
    t.m_depth = static_cast<std::uint32_t>(layers);
    t.m_format = format;
    return t.createTextureArray(pixels);
  });
}

// Any earlier GL object is deleted first, so a texture can be created anew without a leak. The
// given target overwrites the format's, so later target tests see the real kind. The label comes
// last because it needs an existing object, which glCreateTextures makes at once.
bool Texture::createId(GLenum target, const char* kind) {
  deleteTexture();
  m_format.target = target;
  glCreateTextures(target, 1, &m_textureId);
  if (m_textureId == 0 || Helper::hasError()) {
    LOG(WARNING) << "[Texture] Could not create Texture (" << kind << ") " << toString() << " "
                 << Helper::getErrorString("glCreateTextures");
    deleteTexture();
    return false;
  }
  applyLabel();
  return true;
}

// True means that no error was found, which lets callers chain it with the upload.
bool Texture::checkTextureAllocError(const char* kind) const {
  if (!Helper::hasError()) {
    return true;
  }
  LOG(WARNING) << "[Texture] "
               << Helper::getErrorString(std::string("Texture image allocation failed (") + kind + ")") << " "
               << toString();
  return false;
}

// A depth of 0 marks a 2D upload; volumes and arrays pass their depth or layer count, so a volume
// of depth 1 still takes the 3D call. Null pixels count as success and leave the storage contents
// undefined.
bool Texture::upload(const void* pixels, int depth, const char* kind, bool hasTightRows) {
  if (pixels == nullptr) {
    return true;
  }
  UnpackAlignment alignment(m_format, pixels, hasTightRows);
  if (depth == 0) {
    glTextureSubImage2D(m_textureId, 0, 0, 0, m_width, m_height, m_format.pixelFormat, m_format.dataType, pixels);
  } else {
    glTextureSubImage3D(m_textureId, 0, 0, 0, 0, m_width, m_height, depth, m_format.pixelFormat, m_format.dataType,
                        pixels);
  }
  return checkTextureAllocError(kind);
}

bool Texture::create2dTexture(const void* pixels, bool hasTightRows) {
  const char* kind = "Texture2D";
  if (!createId(m_format.target, kind)) {
    return false;
  }
  glTextureStorage2D(m_textureId, mipLevels(m_format, m_width, m_height), sizedFormat(m_format.internalFormat),
                     m_width, m_height);
  if (!checkTextureAllocError(kind) || !upload(pixels, 0, kind, hasTightRows)) {
    return false;
  }
  // The swizzle repeats red in the colour channels: a one-channel 0.5 is read as (0.5, 0.5, 0.5,
  // 1), and a two-channel (0.5, 0.2) as (0.5, 0.5, 0.5, 0.2).
  if (m_format.swizzleChannels && m_format.target == GL_TEXTURE_2D) {
    static const GLint grey[4] = {GL_RED, GL_RED, GL_RED, GL_ONE};
    static const GLint greyAlpha[4] = {GL_RED, GL_RED, GL_RED, GL_GREEN};
    switch (m_format.internalFormat) {
      case GL_R8:
      case GL_R16:
      case GL_R16F:
      case GL_R32F: glTextureParameteriv(m_textureId, GL_TEXTURE_SWIZZLE_RGBA, grey); break;
      case GL_RG8:
      case GL_RG16:
      case GL_RG32F: glTextureParameteriv(m_textureId, GL_TEXTURE_SWIZZLE_RGBA, greyAlpha); break;
      default: break;
    }
  }
  // Mipmaps are computed from level 0, so this has to follow the upload. A failure here is logged
  // but the texture is kept.
  if (m_format.generateMipmaps) {
    glGenerateTextureMipmap(m_textureId);
    if (Helper::hasError()) {
      LOG(WARNING) << "[Texture] "
                   << Helper::getErrorString("Could not generate MipMap for " +
                                             FormatHelper::getTargetName(m_format.target))
                   << " " << toString();
    }
  } else {
    // GL's default minification filter chooses between mip levels, while nearest reads level 0
    // only. A sampler object bound to the unit overrides both settings.
    glTextureParameteri(m_textureId, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTextureParameteri(m_textureId, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
  return true;
}

bool Texture::create3dTexture(const void* pixels, bool hasTightRows) {
  const char* kind = "Texture3D";
  if (!createId(GL_TEXTURE_3D, kind)) {
    return false;
  }
  // Single level whatever the format says: volume data gets no mip chain.
  glTextureStorage3D(m_textureId, 1, sizedFormat(m_format.internalFormat), m_width, m_height,
                     static_cast<GLsizei>(m_depth));
  if (!checkTextureAllocError(kind) || !upload(pixels, static_cast<int>(m_depth), kind, hasTightRows)) {
    return false;
  }
  if (!m_format.generateMipmaps) {
    glTextureParameteri(m_textureId, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTextureParameteri(m_textureId, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
  return true;
}

// For a cube map one glTextureStorage2D call allocates all six faces, which GL requires to be
// square. No pixels are taken, so the faces have to be filled by other means.
bool Texture::createCubemap() {
  const char* kind = "TextureCubeMap";
  if (!createId(GL_TEXTURE_CUBE_MAP, kind)) {
    return false;
  }
  glTextureStorage2D(m_textureId, mipLevels(m_format, m_width, m_height), sizedFormat(m_format.internalFormat),
                     m_width, m_height);
  if (!checkTextureAllocError(kind)) {
    return false;
  }
  if (m_format.generateMipmaps) {
    glGenerateTextureMipmap(m_textureId);
    if (Helper::hasError()) {
      LOG(WARNING) << "[Texture] "
                   << Helper::getErrorString("Could not generate MipMap for " +
                                             FormatHelper::getTargetName(m_format.target))
                   << " " << toString();
    }
  }
  return true;
}

// One level only, whatever generateMipmaps says. Rows are not taken as tight, so the alignment
// depends on setUnpackAlignment and the pixel layout.
bool Texture::createTextureArray(const void* pixels) {
  const char* kind = "TextureArray";
  if (!createId(GL_TEXTURE_2D_ARRAY, kind)) {
    return false;
  }
  glTextureStorage3D(m_textureId, 1, sizedFormat(m_format.internalFormat), m_width, m_height,
                     static_cast<GLsizei>(m_depth));
  return checkTextureAllocError(kind) && upload(pixels, static_cast<int>(m_depth), kind, false);
}

void Texture::bind(int unit) const {
  if (m_textureId == 0) {
    LOG(WARNING) << "[Texture] Texture not on GPU. " << toString();
    return;
  }
  glBindTextureUnit(static_cast<GLuint>(unit), m_textureId);
  if (Helper::hasError()) {
    logBindError(m_textureId, m_format.target, unit, " " + toString());
  }
}

void Texture::bind(GLuint textureName, GLenum target, int unit) {
  glBindTextureUnit(static_cast<GLuint>(unit), textureName);
  if (Helper::hasError()) {
    logBindError(textureName, target, unit, "");
  }
}

// Binding name 0 clears all targets of the unit, whichever texture is bound there, not just this
// one.
void Texture::unbind(int unit) const { glBindTextureUnit(static_cast<GLuint>(unit), 0); }

void Texture::clear() {
  if (m_textureId != 0) {
    glClearTexImage(m_textureId, 0, m_format.pixelFormat, m_format.dataType, nullptr);
  }
}

// Resetting the name makes a second call do nothing. Size, format and node name stay.
void Texture::deleteTexture() {
  if (m_textureId != 0) {
    glDeleteTextures(1, &m_textureId);
    m_textureId = 0;
  }
}

// Worked out from width and height alone, without regard to generateMipmaps or the target: 256 x
// 64 gives 8 + 1 = 9.
int Texture::getMipLevelCount() const {
  const int largest = std::max({m_width, m_height, 1});
  return static_cast<int>(std::floor(std::log2(static_cast<double>(largest)))) + 1;
}

// Sizes are widened to 64 bits before multiplying, so large textures do not overflow int. A 1024 x
// 1024 cube map has 1048576 * 6 = 6291456 texels; at 4 bytes each that is 25165824 bytes. Negative
// sizes count as 0.
std::uint64_t Texture::getSizeInBytes() const {
  const std::uint64_t faces = m_format.target == GL_TEXTURE_CUBE_MAP ? 6 : 1;
  const std::uint64_t texels = static_cast<std::uint64_t>(std::max(m_width, 0)) *
                               static_cast<std::uint64_t>(std::max(m_height, 0)) * m_depth * faces;
  return texels * FormatHelper::getBytesPerPixel(m_format);
}

void Texture::setName(const std::string& name) {
  data::Node::setName(name);
  applyLabel();
}

void Texture::applyLabel() const {
  if (m_textureId != 0) {
    const std::string label = getName().empty() ? "texture" : getName();
    glObjectLabel(GL_TEXTURE, m_textureId, static_cast<GLsizei>(label.size()), label.data());
  }
}

std::string Texture::toString() const {
  std::ostringstream text;
  text << data::Node::toString() << "  GL texture ID: " << m_textureId << ", " << m_width << " x " << m_height
       << " pixel";
  return text.str();
}

// Only the address is compared and nothing is dereferenced, so a pointer to a destroyed texture
// can be asked about. A new texture at the same address makes the answer true again.
bool Texture::isLive(const Texture* texture) { return registry().count(texture) != 0; }

std::size_t Texture::getLiveTextureCount() { return registry().size(); }

}  // namespace quillo::gl
