#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "gl/SamplerState.h"

namespace pryden {

// One GL sampler per distinct description, shared by every pass that asks for the same filtering
// and wrapping. Descriptions that differ only in their name share a sampler, which keeps the name
// of the first request. Owns its samplers; render thread only, no lock.
class SamplerCache {
public:
  SamplerCache() = default;
  SamplerCache(const SamplerCache&) = delete;
  SamplerCache& operator=(const SamplerCache&) = delete;

  // Non-owning; valid until the cache is destroyed. A sampler whose GL object could not be made is
  // kept and returned like any other (the sampler logs the failure). No GL call for a cached key.
  quillo::gl::SamplerState* getSampler(const quillo::gl::SamplerStateDesc& desc);

  std::size_t size() const { return m_samplers.size(); }

  // The hash chain over every field but the name, in the description's field order.
  static std::uint64_t computeKey(const quillo::gl::SamplerStateDesc& desc);

private:
  std::map<std::uint64_t, std::unique_ptr<quillo::gl::SamplerState>> m_samplers;
};

}  // namespace pryden
