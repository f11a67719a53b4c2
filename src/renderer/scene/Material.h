#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec4.hpp>

#include "gl/SamplerState.h"
#include "scenemodel/MaterialSettings.h"
#include "scenemodel/Object.h"

namespace quillo::gl {
class Shader;
}

namespace pryden::shared {
struct RenderSettings;
}

namespace pryden {

class SamplerCache;
class TextureHandle;

// The render-scene displacement switches of the render settings.
struct DisplacementSettings {
  bool displacementEnabled = false;
  bool limitSteps = false;
  std::int32_t maxSteps = 16;

  // The switches of the render settings; the defaults for none.
  static DisplacementSettings fromRenderSettings(const shared::RenderSettings* settings);
};

// The render-side form of one material record: a private copy of the record, the textures its
// fourteen slots name (loaded through the process-wide image resource manager), its row in the
// material lookup table and the light-shape flag. Render thread only.
//
// Texture names resolve as the image cache's rules say: "shader://" and "preset://" names only from
// the image cache (uploads); every other name is a host path, opened only when it is a regular file
// below the manager's texture roots (add a JSON scene folder there to load its textures).
class Material : public shared::Object {
public:
  // Texture slots, in the order of the handle array.
  enum class Slot : std::size_t {
    Diffuse,
    Specular,
    Metalness,
    Glossiness,
    Normal,
    Displacement,
    Emissive,
    Mask,
    Opacity,
    Transmission,
    Blurriness,
    Height,
    ClearCoatGlossiness,
    ClearCoatNormal,
  };
  static constexpr std::size_t kSlotCount = 14;
  // Steps of the displacement march never exceed this, whatever a scene asks for.
  static constexpr std::int32_t kMaxDisplacementSteps = 256;

  // A default record with that id; no textures.
  explicit Material(const quillo::data::Identifier& id);
  // Copies the record (its id becomes the material's) and loads its textures.
  explicit Material(const shared::MaterialSettings& settings);
  ~Material() override;
  Material(const Material&) = delete;
  Material& operator=(const Material&) = delete;

  // Applies a changed record of the same material channel by channel: a changed channel is copied
  // and only its changed texture slots are loaded again. The name follows the record.
  void update(const shared::MaterialSettings& settings);

  // The texture of a slot: empty for an empty name and when no image can be had (logged). A
  // requested hash other than 0 that differs from the cached image's reloads the image.
  static std::shared_ptr<TextureHandle> loadTextureHandle(const shared::TextureSetting& slot,
                                                          std::uint64_t requestedHash, bool isColor, bool hasMipmaps);
  static std::shared_ptr<TextureHandle> loadSlotTexture(const shared::TextureSetting& slot, bool isColor,
                                                        bool hasMipmaps);

  // The sampler for a slot's sampler mode: the renderer's cached one when a cache is given, else
  // one of the shared samplers (which exist between createSharedSamplers and
  // releaseSharedSamplers; null outside). Not owned.
  static const quillo::gl::SamplerState* getSampler(SamplerCache* samplers, const shared::TextureSetting& slot);
  // The named description of a sampler mode (0 point, 1 linear, 2 trilinear, 3 anisotropic; any
  // other value linear).
  static const quillo::gl::SamplerStateDesc& getSamplerDescription(std::int32_t samplerMode);
  static void createSharedSamplers();
  static void releaseSharedSamplers();
  static const quillo::gl::SamplerState* getSharedLinearSampler();
  static const quillo::gl::SamplerState* getSharedAnisotropicSampler();
  static const quillo::gl::SamplerState* getSharedPointSampler();
  static const quillo::gl::SamplerState* getSharedRepeatSampler();

  // Every material uniform and texture on the shader; textures take units from the caller's
  // counter, which is advanced past them.
  void setUniforms(quillo::gl::Shader& shader, std::int32_t& textureUnit, SamplerCache* samplers) const;
  // The normal-map, parallax and mask uniforms alone (what the transparency pass needs besides
  // its own channels), in the order and with the units setUniforms gives them.
  void setNormalUniforms(quillo::gl::Shader& shader, std::int32_t& textureUnit, SamplerCache* samplers) const;
  // The mask cut-out uniforms alone, for passes that draw no material but must drop the fragments
  // the G-buffer pass drops; takes a unit only when the mask has a texture.
  void setMaskUniforms(quillo::gl::Shader& shader, std::int32_t& textureUnit, SamplerCache* samplers) const;
  // The displacement uniforms; always takes one texture unit.
  void setDisplacementUniforms(const DisplacementSettings& displacement, quillo::gl::Shader& shader,
                               std::int32_t& textureUnit, SamplerCache* samplers) const;
  // The textures the surface shaders sample for this material, one bit per kind: exactly those
  // whose "uUse..." switch setUniforms sets to 1 (data/PolygonObject/materialSurface.glsl).
  enum SurfaceTexture : std::uint32_t {
    DiffuseTexture = 1u << 0,
    NormalTexture = 1u << 1,
    SpecularTexture = 1u << 2,
    MetalTexture = 1u << 3,
    GlossinessTexture = 1u << 4,
    EmissiveTexture = 1u << 5,
    ClearCoatGlossinessTexture = 1u << 6,
    ClearCoatNormalTexture = 1u << 7,
    HeightMap = 1u << 8,
    MaskTexture = 1u << 9,
  };
  std::uint32_t getSurfaceTextures() const;
  // The definitions that build a surface program for those textures alone ("MATERIAL_TEXTURES_KNOWN"
  // and one "MATERIAL_USES_..." per bit), and a short readable name of the set.
  static std::vector<std::pair<std::string, std::string>> surfaceTextureDefinitions(std::uint32_t textures);
  static std::string surfaceTextureName(std::uint32_t textures);
  // 1 (1,0,0,0), 2 (0,1,0,0), 3 (0,0,1,0), 4 (0,0,0,1); any other value the luminance weights.
  static glm::vec4 channelSelector(std::int32_t selection);

  // The twenty words of this material's lookup-table row.
  std::vector<std::int32_t> getLookupTableRow() const;
  void setLookupTableCoordY(float row) { m_lookupTableCoordY = row; }
  float getLookupTableCoordY() const { return m_lookupTableCoordY; }
  void setLightShape(bool isLightShape) { m_isLightShape = isLightShape; }
  bool isLightShape() const { return m_isLightShape; }

  bool isTransparent() const;
  bool castsShadow() const;
  bool isOpaqueCaster() const;
  bool hasDisplacement() const;
  bool usesEnvironmentTexture() const;
  float getIndexOfRefraction() const;
  float getCollimation() const;
  float getShaderGlossiness() const;
  std::string getName() const { return m_settings.Name; }
  const shared::MaterialSettings& getSettings() const { return m_settings; }
  // Empty when the slot has no texture.
  const std::shared_ptr<TextureHandle>& getTextureHandle(Slot slot) const {
    return m_textures[static_cast<std::size_t>(slot)];
  }

private:
  bool usesSurfaceTexture(SurfaceTexture texture) const;
  std::shared_ptr<TextureHandle>& handle(Slot slot) { return m_textures[static_cast<std::size_t>(slot)]; }
  void loadSlot(Slot slot, const shared::TextureSetting& setting);
  void reloadIfChanged(Slot slot, const shared::TextureSetting& before, const shared::TextureSetting& after);

  // Texture binding with the adjustment uniforms that follow most textures.
  void bindTexture(quillo::gl::Shader& shader, const std::string& name, Slot slot,
                   const shared::TextureSetting& setting, std::int32_t unit, SamplerCache* samplers,
                   bool withAdjustments) const;
  static void setTextureAdjustmentUniforms(quillo::gl::Shader& shader, const std::string& name,
                                           const shared::TextureSetting& setting);
  void setDiffuseUniforms(quillo::gl::Shader& shader, std::int32_t unit, SamplerCache* samplers) const;
  void setSpecularUniforms(quillo::gl::Shader& shader, std::int32_t& unit, SamplerCache* samplers) const;
  void setEmissiveUniforms(quillo::gl::Shader& shader, std::int32_t& unit, SamplerCache* samplers) const;
  void setGlossinessUniforms(quillo::gl::Shader& shader, std::int32_t& unit, SamplerCache* samplers) const;
  void setEnvironmentUniforms(quillo::gl::Shader& shader) const;
  void setClearCoatUniforms(quillo::gl::Shader& shader, std::int32_t& unit, SamplerCache* samplers) const;
  void setOpacityUniforms(quillo::gl::Shader& shader, std::int32_t& unit, SamplerCache* samplers) const;
  void setNormalMapUniforms(quillo::gl::Shader& shader, std::int32_t& unit, SamplerCache* samplers) const;
  void setParallaxUniforms(quillo::gl::Shader& shader, std::int32_t& unit, SamplerCache* samplers) const;

  shared::MaterialSettings m_settings;
  bool m_isLightShape = false;
  float m_lookupTableCoordY = 0.0f;
  std::array<std::shared_ptr<TextureHandle>, kSlotCount> m_textures;
};

}  // namespace pryden
