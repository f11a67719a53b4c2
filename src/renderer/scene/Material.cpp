/*
 * Turns a material record into texture handles, one for each slot, and answers questions about the
 * record for the renderer. Creating a material from settings loads all slots, while an update
 * compares the new record group by group and reloads only slots whose texture setting differs.
 * Both go through one lookup that finds or loads the image, checks its hash and then finds or
 * creates the texture in the shared image manager. The file also holds four process-wide samplers,
 * which exist only between their creation and release calls.
 */
#include "renderer/scene/Material.h"

#include <optional>

#include "base/cg/Image.h"
#include "base/data/qRuntimeLogger.h"
#include "gl/FormatHelper.h"
#include "logging/Log.h"
#include "renderer/common/SamplerCache.h"
#include "renderer/constants/SamplerDefinitions.h"
#include "renderer/targets/ImageResourceManager.h"
#include "renderer/targets/TextureHandle.h"

namespace pryden {

namespace {

using shared::MaterialSettings;
using shared::TextureSetting;
using Slot = Material::Slot;

// How a slot's texture is made. The table below is indexed by the slot's numeric value, so its
// rows must stay in the order of the Slot enum; a row out of place would give a slot another one's
// colour handling.
struct SlotFlags {
  bool isColor;
  bool hasMipmaps;
};

// Colour slots are decoded to linear light; displacement is read texel-exact, without mipmaps.
constexpr SlotFlags kSlotFlags[Material::kSlotCount] = {
    {true, true},    // diffuse
    {true, true},    // specular
    {true, true},    // metalness
    {false, true},   // glossiness
    {false, true},   // normal
    {false, false},  // displacement
    {true, true},    // emissive
    {false, true},   // mask
    {false, true},   // opacity
    {true, true},    // transmission
    {false, true},   // blurriness
    {false, true},   // height
    {false, true},   // clear-coat glossiness
    {false, true},   // clear-coat normal
};

// Maps a slot to its setting in the record. The result refers into the settings passed in and
// lives only as long as they do. The return after the switch serves values outside the enum.
const TextureSetting& slotSetting(const MaterialSettings& settings, Slot slot) {
  switch (slot) {
    case Slot::Diffuse:
      return settings.Diffuse.Texture;
    case Slot::Specular:
      return settings.Reflectance.Texture;
    case Slot::Metalness:
      return settings.Reflectance.MetalTexture;
    case Slot::Glossiness:
      return settings.Reflectance.GlossinessTexture;
    case Slot::Normal:
      return settings.NormalMap.Texture;
    case Slot::Displacement:
      return settings.Displacement.Texture;
    case Slot::Emissive:
      return settings.Emissive.Texture;
    case Slot::Mask:
      return settings.Mask.Texture;
    case Slot::Opacity:
      return settings.Transparency.OpacityTexture;
    case Slot::Transmission:
      return settings.Transparency.TransmissionTexture;
    case Slot::Blurriness:
      return settings.Transparency.BlurrinessTexture;
    case Slot::Height:
      return settings.BumpMap.Texture;
    case Slot::ClearCoatGlossiness:
      return settings.ClearCoat.GlossinessTexture;
    case Slot::ClearCoatNormal:
      return settings.ClearCoat.NormalTexture;
  }
  return settings.Diffuse.Texture;
}

// Optional, so that the holder can exist without any GL object: the samplers are filled in by
// createSharedSamplers and emptied by releaseSharedSamplers.
struct SharedSamplers {
  std::optional<quillo::gl::SamplerState> anisotropic;
  std::optional<quillo::gl::SamplerState> linear;
  std::optional<quillo::gl::SamplerState> point;
  std::optional<quillo::gl::SamplerState> repeat;
};

// Never destroyed: a destructor at exit would delete GL samplers after the context is gone. The
// renderer's clean-up releases them while its context is current.
SharedSamplers& sharedSamplers() {
  static auto* const samplers = new SharedSamplers;
  return *samplers;
}

// Null while the sampler does not exist, that is before creation and after release.
const quillo::gl::SamplerState* pointerOf(const std::optional<quillo::gl::SamplerState>& sampler) {
  return sampler ? &*sampler : nullptr;
}

}  // namespace

// Takes only the id and loads no texture; a later update loads those slots whose settings differ
// from the defaults.
Material::Material(const quillo::data::Identifier& id) : m_settings(id) {
  this->id = id;
}

Material::Material(const MaterialSettings& settings) : m_settings(settings) {
  id = settings.id;
  auto& tracer = shared::qRuntimeLogger::getInstance();
  const auto scope = tracer.beginTrace("Create Material: " + m_settings.Name);
  // Lists all 14 slots by hand. A slot added to the enum needs an entry here as well as in the
  // flag table and in slotSetting, or its texture is not loaded at construction.
  for (const Slot slot : {Slot::Diffuse, Slot::Specular, Slot::Metalness, Slot::Glossiness, Slot::Normal, Slot::Height,
                          Slot::Displacement, Slot::Emissive, Slot::Mask, Slot::Opacity, Slot::Transmission,
                          Slot::Blurriness, Slot::ClearCoatGlossiness, Slot::ClearCoatNormal}) {
    loadSlot(slot, slotSetting(m_settings, slot));
  }
}

Material::~Material() = default;

void Material::loadSlot(Slot slot, const TextureSetting& setting) {
  const SlotFlags flags = kSlotFlags[static_cast<std::size_t>(slot)];
  // The handle is replaced even when loading gives null, so a cleared reference or a failed load
  // drops the slot's former texture.
  handle(slot) = loadSlotTexture(setting, flags.isColor, flags.hasMipmaps);
}

void Material::reloadIfChanged(Slot slot, const TextureSetting& before, const TextureSetting& after) {
  if (!(before == after)) {
    loadSlot(slot, after);
  }
}

void Material::update(const MaterialSettings& settings) {
  // A reference to the stored settings, not a copy. In each group the textures must therefore be
  // compared before the group is assigned; the other way round, before and after would be the same
  // and no texture would reload.
  const MaterialSettings& old = m_settings;
  if (old.MatIdColor != settings.MatIdColor) {
    m_settings.MatIdColor = settings.MatIdColor;
  }
  // The outer test covers the whole group, the inner one just the texture. A change to another
  // diffuse value is stored without touching the texture.
  if (!(old.Diffuse == settings.Diffuse)) {
    reloadIfChanged(Slot::Diffuse, old.Diffuse.Texture, settings.Diffuse.Texture);
    m_settings.Diffuse = settings.Diffuse;
  }
  if (!(old.Reflectance == settings.Reflectance)) {
    reloadIfChanged(Slot::Specular, old.Reflectance.Texture, settings.Reflectance.Texture);
    reloadIfChanged(Slot::Metalness, old.Reflectance.MetalTexture, settings.Reflectance.MetalTexture);
    reloadIfChanged(Slot::Glossiness, old.Reflectance.GlossinessTexture, settings.Reflectance.GlossinessTexture);
    m_settings.Reflectance = settings.Reflectance;
  }
  if (!(old.NormalMap == settings.NormalMap)) {
    reloadIfChanged(Slot::Normal, old.NormalMap.Texture, settings.NormalMap.Texture);
    m_settings.NormalMap = settings.NormalMap;
  }
  if (!(old.BumpMap == settings.BumpMap)) {
    reloadIfChanged(Slot::Height, old.BumpMap.Texture, settings.BumpMap.Texture);
    m_settings.BumpMap = settings.BumpMap;
  }
  // No texture slot belongs to this group, so storing it is enough.
  if (!(old.Environment == settings.Environment)) {
    m_settings.Environment = settings.Environment;
  }
  if (!(old.Displacement == settings.Displacement)) {
    reloadIfChanged(Slot::Displacement, old.Displacement.Texture, settings.Displacement.Texture);
    m_settings.Displacement = settings.Displacement;
  }
  if (!(old.Emissive == settings.Emissive)) {
    reloadIfChanged(Slot::Emissive, old.Emissive.Texture, settings.Emissive.Texture);
    m_settings.Emissive = settings.Emissive;
  }
  if (!(old.Mask == settings.Mask)) {
    reloadIfChanged(Slot::Mask, old.Mask.Texture, settings.Mask.Texture);
    m_settings.Mask = settings.Mask;
  }
  if (!(old.Transparency == settings.Transparency)) {
    reloadIfChanged(Slot::Opacity, old.Transparency.OpacityTexture, settings.Transparency.OpacityTexture);
    reloadIfChanged(Slot::Transmission, old.Transparency.TransmissionTexture,
                    settings.Transparency.TransmissionTexture);
    reloadIfChanged(Slot::Blurriness, old.Transparency.BlurrinessTexture, settings.Transparency.BlurrinessTexture);
    m_settings.Transparency = settings.Transparency;
  }
  if (!(old.ClearCoat == settings.ClearCoat)) {
    reloadIfChanged(Slot::ClearCoatGlossiness, old.ClearCoat.GlossinessTexture, settings.ClearCoat.GlossinessTexture);
    reloadIfChanged(Slot::ClearCoatNormal, old.ClearCoat.NormalTexture, settings.ClearCoat.NormalTexture);
    m_settings.ClearCoat = settings.ClearCoat;
  }
  if (!(old.SubSurface == settings.SubSurface)) {
    m_settings.SubSurface = settings.SubSurface;
  }
  // A renamed material shows its new name in the developer lists; id and hash stay the scene's.
  m_settings.Name = settings.Name;
}

std::shared_ptr<TextureHandle> Material::loadSlotTexture(const TextureSetting& slot, bool isColor, bool hasMipmaps) {
  return loadTextureHandle(slot, slot.ModificationHash, isColor, hasMipmaps);
}

// Works in three stages: get the image from the cache or from disk, swap in its decoded form for
// colour slots, then reuse or create the texture. Gives null for an empty reference and when no
// image can be had. The requested hash is a parameter of its own, so a caller can ask for a
// version other than the one in the setting.
std::shared_ptr<TextureHandle> Material::loadTextureHandle(const TextureSetting& slot, std::uint64_t requestedHash,
                                                           bool isColor, bool hasMipmaps) {
  const std::string& reference = slot.Href;
  if (reference.empty()) {
    return nullptr;
  }
  auto& images = ImageResourceManager::getInstance();
  const bool isInternal = ImageResourceManager::isInternalResource(reference);
  auto image = images.getImage(reference);
  // Host paths are cached under their canonical path; only names below the texture roots resolve.
  std::optional<std::filesystem::path> hostPath;
  // An internal resource is looked up by name only and never gets a host path, so nothing below
  // loads it from disk.
  if (!image && !isInternal) {
    hostPath = images.getTextureRoots().resolve(reference);
    if (hostPath) {
      image = images.getImage(hostPath->string());
    }
  }
  // A requested hash of 0 accepts whatever version is cached. With 7 requested, a cached image
  // with hash 5 is stale and one with hash 7 is used as it is.
  const bool isStale = image && requestedHash != 0 && image->modificationHash != requestedHash;
  if (!image || isStale) {
    if (isInternal) {
      LOG(WARNING) << "Shader synchronization failed for: " << reference;
    }
    if (isStale) {
      LOG(WARNING) << "Image hash stored: " << image->modificationHash << " Requested: " << requestedHash;
      // An image found under the plain reference skipped the path lookup above, so the path is
      // resolved now for the reload.
      if (!isInternal && !hostPath) {
        hostPath = images.getTextureRoots().resolve(reference);
      }
    }
    // A stale image is not kept as a fallback: without a host path, or when loading fails, the
    // image becomes null and the call ends without a texture. The flag tells the loader that a
    // cached version was rejected.
    image = hostPath ? images.loadImage(*hostPath, isStale) : nullptr;
    if (image) {
      static_cast<void>(images.addImage(image));
    }
  }
  if (image && isColor) {
    // Comes after the hash check, which has to judge the source image. Without a decoded form the
    // source image itself is used.
    if (auto decoded = images.getDecodedImage(image->name)) {
      image = decoded;
    }
  }
  if (!image) {
    LOG(WARNING) << "Something has definitely gone wrong .. loading images.. ";
    return nullptr;
  }
  // The colour profile is part of the key, so one file used both as colour and as plain data gets
  // two separate textures.
  const TextureKey key(reference, isColor ? TextureColorProfile::Srgb : TextureColorProfile::Linear);
  auto texture = images.fetchTexture(key);
  // The cached texture is reused only if it was made from an image with the same hash; after a
  // reload the hash differs and the texture is requested again with the new image.
  if (!texture || texture->getImageHash() != image->modificationHash) {
    auto format = quillo::gl::FormatHelper::createTextureFormat(*image, isColor);
    format.generateMipmaps = hasMipmaps;
    texture = images.getTextureHandle(key, image, format);
  }
  return texture;
}

// Mode 1 and every value not listed give the linear sampler, so an unknown mode in a record still
// yields a valid description.
const quillo::gl::SamplerStateDesc& Material::getSamplerDescription(std::int32_t samplerMode) {
  switch (samplerMode) {
    case 0:
      return samplers::clampToEdgeNearestPointSampler();
    case 2:
      return samplers::clampToEdgeTrilinearSampler();
    case 3:
      return samplers::clampToEdgeAnisotropySampler();
    default:
      return samplers::clampToEdgeLinearSampler();
  }
}

// With a cache the slot's exact mode is honoured. Without one there are just two choices: modes 2
// and 3 get the shared anisotropic sampler and all others, 0 included, the linear one. That result
// is null while the shared samplers don't exist.
const quillo::gl::SamplerState* Material::getSampler(SamplerCache* samplers, const TextureSetting& slot) {
  if (samplers != nullptr) {
    return samplers->getSampler(getSamplerDescription(slot.Sampler));
  }
  if (slot.Sampler == 2 || slot.Sampler == 3) {
    return getSharedAnisotropicSampler();
  }
  return getSharedLinearSampler();
}

// Needs a current GL context, since it creates sampler objects. Calling it again replaces the
// existing samplers.
void Material::createSharedSamplers() {
  auto& samplers = sharedSamplers();
  samplers.anisotropic.emplace(getSamplerDescription(3));
  samplers.linear.emplace(getSamplerDescription(1));
  samplers.point.emplace(getSamplerDescription(0));
  // Only the minification filter is set here; everything else stays at the description's defaults.
  quillo::gl::SamplerStateDesc repeat;
  repeat.minFilter = GL_LINEAR_MIPMAP_LINEAR;
  samplers.repeat.emplace(repeat);
}

// Pointers handed out earlier must not be used after this; the getters return null until the
// samplers are created again.
void Material::releaseSharedSamplers() {
  auto& samplers = sharedSamplers();
  samplers.anisotropic.reset();
  samplers.linear.reset();
  samplers.point.reset();
  samplers.repeat.reset();
}

const quillo::gl::SamplerState* Material::getSharedLinearSampler() {
  return pointerOf(sharedSamplers().linear);
}
const quillo::gl::SamplerState* Material::getSharedAnisotropicSampler() {
  return pointerOf(sharedSamplers().anisotropic);
}
const quillo::gl::SamplerState* Material::getSharedPointSampler() {
  return pointerOf(sharedSamplers().point);
}
const quillo::gl::SamplerState* Material::getSharedRepeatSampler() {
  return pointerOf(sharedSamplers().repeat);
}

bool Material::isTransparent() const {
  return m_settings.Transparency.Enabled;
}

// An opaque material casts a shadow whatever its CastShadow flag says; the flag counts only with
// transparency enabled.
bool Material::castsShadow() const {
  return !(m_settings.Transparency.Enabled && !m_settings.Transparency.CastShadow);
}

// The record carries no second transparency shadow flag (nothing ever set it), so a transparent
// material is never an opaque caster.
bool Material::isOpaqueCaster() const {
  return (m_settings.Diffuse.Enabled || m_settings.Reflectance.Enabled) && !m_settings.Transparency.Enabled;
}

// The type alone is not enough: if the displacement texture was not loaded, the material counts as
// having none.
bool Material::hasDisplacement() const {
  return getTextureHandle(Slot::Displacement) != nullptr && m_settings.Displacement.Type != 0;
}

// All three switches must be on; with reflectance off, the environment settings have no effect
// here.
bool Material::usesEnvironmentTexture() const {
  return m_settings.Environment.Enabled && m_settings.Environment.UseGlobal && m_settings.Reflectance.Enabled;
}

float Material::getIndexOfRefraction() const {
  return m_settings.Transparency.IndexOfRefraction;
}

float Material::getCollimation() const {
  // The complement of blurriness: 0.25 gives 0.75.
  return 1.0f - m_settings.Transparency.Blurriness;
}

float Material::getShaderGlossiness() const {
  // Maps 0 to 1 onto 0.02 to 0.98, so the shader gets neither extreme; 0.5 stays 0.5.
  return m_settings.Reflectance.Glossiness * 0.96f + 0.02f;
}

}  // namespace pryden
