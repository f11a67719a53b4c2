#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <glm/vec3.hpp>

#include "base/data/Identifier.h"
#include "base/data/Node.h"
#include "gl/FormatHelper.h"
#include "gl/TextureFormat.h"

namespace quillo::cg {
class Image;
}

namespace quillo::gl {

// Owns one GL texture object (move-only; a move leaves the source without GPU data). Created with
// immutable DSA storage: one level, or the whole mip chain when the format asks for mipmaps. Wrap,
// filter and comparison state comes from sampler objects; the texture only sets nearest filtering
// when it has no mipmaps, and the grey swizzle. Every texture is in the process-wide live-texture
// registry from construction to destruction. Create, use and destroy on the GL context's thread only.
class Texture : public data::Node {
public:
  Texture();
  // Uploads the image's pixels (rows as the image stores them) with the given format or the one
  // derived from the image (sRGB allowed). A failed upload leaves the object without GPU data.
  // The pixels are rows packed without padding.
  Texture(const ImageMetrics& image, const void* pixels, const std::optional<TextureFormat>& format = std::nullopt);
  // An image whose pixel memory is smaller than its size says stays without GPU data (warning).
  explicit Texture(const cg::Image& image, const std::optional<TextureFormat>& format = std::nullopt);
  ~Texture() override;
  Texture(Texture&& other) noexcept;
  Texture& operator=(Texture&& other) noexcept;
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  // Factories: null (with the reason logged) when the GL refuses the storage or the data. The target
  // of the created texture is the factory's kind, whatever the format's target says (create2d keeps
  // the format's target, e.g. GL_TEXTURE_RECTANGLE).
  [[nodiscard]] static std::unique_ptr<Texture> create2d(int width, int height, const TextureFormat& format);
  // Null at once, creating nothing, when pixels is null.
  [[nodiscard]] static std::unique_ptr<Texture> create2dWithData(int width, int height, const void* pixels,
                                                                 const TextureFormat& format);
  [[nodiscard]] static std::unique_ptr<Texture> create3d(int width, int height, int depth, const TextureFormat& format,
                                                         const void* pixels = nullptr);
  [[nodiscard]] static std::unique_ptr<Texture> create3d(const glm::ivec3& size, const TextureFormat& format,
                                                         const void* pixels = nullptr);
  [[nodiscard]] static std::unique_ptr<Texture> createCube(int width, int height, const TextureFormat& format);
  [[nodiscard]] static std::unique_ptr<Texture> create2dArray(int width, int height, int layers,
                                                              const TextureFormat& format, const void* pixels = nullptr);

  // Binds to a texture unit; a texture without GPU data logs a warning and binds nothing.
  void bind(int unit) const;
  // Binds any GL texture name (0 unbinds the unit). The target only names the texture in messages.
  static void bind(GLuint textureName, GLenum target, int unit);
  void unbind(int unit = 0) const;
  // Fills level 0 with zeros.
  void clear();
  void deleteTexture();

  GLuint getTextureId() const { return m_textureId; }
  TextureFormat getFormat() const { return m_format; }
  int getWidth() const { return m_width; }
  int getHeight() const { return m_height; }
  std::uint32_t getDepth() const { return m_depth; }
  int getMipLevelCount() const;
  // Level 0 of every layer or face; 0 for formats of unknown size.
  std::uint64_t getSizeInBytes() const;
  data::Identifier getSecondId() const { return m_secondId; }
  void setSecondId(const data::Identifier& id) { m_secondId = id; }

  void setName(const std::string& name) override;
  std::string toString() const override;

  // The live-texture registry.
  static bool isLive(const Texture* texture);
  static std::size_t getLiveTextureCount();

private:
  [[nodiscard]] bool createId(GLenum target, const char* kind);
  [[nodiscard]] bool create2dTexture(const void* pixels, bool hasTightRows = false);
  [[nodiscard]] bool create3dTexture(const void* pixels, bool hasTightRows = false);
  [[nodiscard]] bool createCubemap();
  [[nodiscard]] bool createTextureArray(const void* pixels);
  [[nodiscard]] bool checkTextureAllocError(const char* kind) const;
  [[nodiscard]] bool upload(const void* pixels, int depth, const char* kind, bool hasTightRows);
  void createFromImage(const ImageMetrics& image, const void* pixels);
  void applyLabel() const;

  GLuint m_textureId = 0;
  TextureFormat m_format;
  int m_width = 0;
  int m_height = 0;
  std::uint32_t m_depth = 1;
  data::Identifier m_secondId;
};

}  // namespace quillo::gl
