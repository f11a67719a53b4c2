/*
 * Shares GL samplers by a 64-bit key hashed from the description: getSampler() computes the key
 * and makes a sampler only when the map holds none for it.
 */
#include "renderer/common/SamplerCache.h"

#include "base/data/Hash.h"

namespace pryden {

std::uint64_t SamplerCache::computeKey(const quillo::gl::SamplerStateDesc& desc) {
  using quillo::data::hashCombine;
  std::uint64_t key = 0;
  // A field added to the description must be hashed here too, or two descriptions that differ only
  // in it would share one sampler.
  hashCombine(key, static_cast<std::uint32_t>(desc.wrapS));
  hashCombine(key, static_cast<std::uint32_t>(desc.wrapT));
  hashCombine(key, static_cast<std::uint32_t>(desc.wrapR));
  hashCombine(key, static_cast<std::uint32_t>(desc.minFilter));
  hashCombine(key, static_cast<std::uint32_t>(desc.magFilter));
  hashCombine(key, desc.anisotropic);
  hashCombine(key, desc.compare);
  hashCombine(key, static_cast<std::uint32_t>(desc.compareFunc));
  hashCombine(key, desc.useBorderColor);
  for (const float component : desc.borderColor) {
    hashCombine(key, component);
  }
  return key;
}

quillo::gl::SamplerState* SamplerCache::getSampler(const quillo::gl::SamplerStateDesc& desc) {
  // A new key gets a null entry at once; if making the sampler throws, the null stays and the next
  // request tries again.
  std::unique_ptr<quillo::gl::SamplerState>& entry = m_samplers[computeKey(desc)];
  if (entry == nullptr) {
    entry = std::make_unique<quillo::gl::SamplerState>(desc);
  }
  return entry.get();
}

}  // namespace pryden
