#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "base/data/Identifier.h"
#include "gl/TextureFormat.h"

namespace quillo::gl {
class Texture;
}

namespace pryden {

class Material;

// Per-material values the passes after the G-buffer need (reflection overrides, screen-space
// reflection switches, subsurface and translucency parameters): one RGBA32I texture, 5 texels (20
// words) per row, one row per material; a material's row index goes to the G-buffer shaders as
// "uMaterialLookupTableCoordY". Words marked float in the row layout hold IEEE-754 bit patterns.
// Render thread only.
class MaterialLookupTable {
public:
  using MaterialMap = std::map<quillo::data::Identifier, std::shared_ptr<Material>>;
  static constexpr std::size_t kWordsPerRow = 20;

  MaterialLookupTable();
  ~MaterialLookupTable();
  MaterialLookupTable(const MaterialLookupTable&) = delete;
  MaterialLookupTable& operator=(const MaterialLookupTable&) = delete;

  // Rows of the default materials (in list order, consumed), then of the map in its order; every
  // material gets its row index as coordinate. Null entries are skipped.
  void rebuild(const MaterialMap& materials, std::vector<std::shared_ptr<Material>>&& defaultMaterials);
  // Replaces the texture by one made from the rows; without rows the earlier texture stays.
  void upload();
  // Whether a row of the uploaded texture asks for subsurface scattering: a subsurface colour
  // above zero and a surface-scattering strength above zero, the test the scattering shaders make.
  // False until the first upload with rows.
  bool hasSubsurfaceScattering() const { return m_hasSubsurfaceScattering; }
  // The same test on one row of `kWordsPerRow` words.
  static bool rowScatters(const std::int32_t* row);
  // Null until the first upload with rows.
  const quillo::gl::Texture* getTexture() const { return m_texture.get(); }
  std::uint64_t getRowCount() const { return m_rowCount; }
  const std::vector<std::int32_t>& getData() const { return m_data; }

private:
  std::vector<std::int32_t> m_data;
  quillo::gl::TextureFormat m_format;
  std::unique_ptr<quillo::gl::Texture> m_texture;
  std::uint64_t m_rowCount = 0;
  bool m_hasSubsurfaceScattering = false;
};

}  // namespace pryden
