#pragma once

#include <cstdint>
#include <memory>

namespace quillo::cg {
class Image;
}
namespace quillo::gl {
class Texture;
}

namespace pryden {

// A GPU texture together with the image it was made from, shared by every material and pass that
// asked for the same key. The texture lives as long as the last holder; drop it on the render
// thread.
class TextureHandle {
public:
  TextureHandle(std::shared_ptr<quillo::cg::Image> image, std::shared_ptr<quillo::gl::Texture> texture);
  TextureHandle(const TextureHandle&) = delete;
  TextureHandle& operator=(const TextureHandle&) = delete;

  const std::shared_ptr<quillo::cg::Image>& getImage() const { return m_image; }
  // Not owning. A texture whose upload failed has no GL name.
  quillo::gl::Texture* getTexture() const { return m_texture.get(); }
  int getWidth() const;
  int getHeight() const;
  std::uint64_t getImageHash() const;

private:
  std::shared_ptr<quillo::cg::Image> m_image;
  std::shared_ptr<quillo::gl::Texture> m_texture;
};

}  // namespace pryden
