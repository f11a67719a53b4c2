/*
 * Answers size and hash queries from the image the texture was made from, without asking GL; each
 * of them gives 0 when the handle has no image.
 */
#include "renderer/targets/TextureHandle.h"

#include "base/cg/Image.h"
#include "gl/Texture.h"

namespace pryden {

TextureHandle::TextureHandle(std::shared_ptr<quillo::cg::Image> image, std::shared_ptr<quillo::gl::Texture> texture)
    : m_image(std::move(image)), m_texture(std::move(texture)) {}

int TextureHandle::getWidth() const { return m_image ? m_image->width : 0; }

int TextureHandle::getHeight() const { return m_image ? m_image->height : 0; }

std::uint64_t TextureHandle::getImageHash() const { return m_image ? m_image->modificationHash : 0; }

}  // namespace pryden
