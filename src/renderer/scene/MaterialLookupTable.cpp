/*
 * Packs the lookup rows of the materials into one integer buffer and turns that buffer into a GL
 * texture, one texture row per material. rebuild fills the buffer and hands each material its row
 * number as it goes. upload then makes the texture from the same buffer, so it has to follow a
 * rebuild for the numbers and the texture to agree. It also scans the rows and keeps one flag
 * telling whether some row scatters.
 */
#include "renderer/scene/MaterialLookupTable.h"

#include <algorithm>
#include <bit>

#include "gl/Texture.h"
#include "renderer/scene/Material.h"

namespace pryden {

// GL_RGBA32I takes its pixels as GL_RGBA_INTEGER, so the words arrive unconverted and the float
// bit patterns among them survive.
MaterialLookupTable::MaterialLookupTable() {
  m_format.target = GL_TEXTURE_2D;
  m_format.generateMipmaps = false;
  m_format.internalFormat = GL_RGBA32I;
  m_format.pixelFormat = GL_RGBA_INTEGER;
  m_format.dataType = GL_INT;
  m_format.setUnpackAlignment = false;
  m_format.swizzleChannels = false;
}

MaterialLookupTable::~MaterialLookupTable() = default;

void MaterialLookupTable::rebuild(const MaterialMap& materials,
                                  std::vector<std::shared_ptr<Material>>&& defaultMaterials) {
  m_data.clear();
  float row = 0.0f;
  m_rowCount = 0;
  const auto append = [&](Material* material) {
    if (material == nullptr) {
      return;
    }
    const auto words = material->getLookupTableRow();
    m_data.insert(m_data.end(), words.begin(), words.end());
    // The number counts appended rows, not list positions: for A, null, B, material A gets 0 and B
    // gets 1.
    material->setLookupTableCoordY(row);
    row += 1.0f;
    ++m_rowCount;
  };
  for (const auto& material : defaultMaterials) {
    append(material.get());
  }
  defaultMaterials.clear();
  for (const auto& [id, material] : materials) {
    append(material.get());
  }
}

void MaterialLookupTable::upload() {
  if (m_rowCount == 0) {
    return;
  }
  m_texture.reset();
  const int width = static_cast<int>(kWordsPerRow / 4);
  m_texture = quillo::gl::Texture::create2dWithData(width, static_cast<int>(m_rowCount), m_data.data(), m_format);
  m_hasSubsurfaceScattering = false;
  if (m_texture) {
    m_texture->setName("MaterialLookupTable");
    for (std::size_t offset = 0; offset + kWordsPerRow <= m_data.size(); offset += kWordsPerRow) {
      m_hasSubsurfaceScattering = m_hasSubsurfaceScattering || rowScatters(m_data.data() + offset);
    }
  }
}

bool MaterialLookupTable::rowScatters(const std::int32_t* row) {
  // Words 8 to 10: the subsurface colour; word 12: the surface-scattering strength. NaN fails both.
  const float colour = std::max({std::bit_cast<float>(row[8]), std::bit_cast<float>(row[9]),
                                 std::bit_cast<float>(row[10])});
  return colour > 0.0f && std::bit_cast<float>(row[12]) > 0.0f;
}

}  // namespace pryden
