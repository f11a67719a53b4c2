#pragma once

#include <functional>
#include <string>
#include <vector>

#include "gl/Texture.h"
#include "renderer/passes/IDebugBufferRegistry.h"

namespace pryden::test {

// Keeps the names of every registered buffer in order, and the getters of those registered with
// a setup, so a test can read the texture a debug view would show.
class NameRecordingRegistry : public IDebugBufferRegistry {
public:
  void add(const std::string& name, IRenderResultProducer&, std::uint8_t, const DebugBufferDisplay&) override {
    names.push_back(name);
  }
  void addWithSetup(const std::string& name, std::function<const quillo::gl::Texture*()> texture) override {
    names.push_back(name);
    getters.push_back(std::move(texture));
  }
  int indexOf(const std::string&) const override { return -1; }

  std::vector<std::string> names;
  std::vector<std::function<const quillo::gl::Texture*()>> getters;
};

}  // namespace pryden::test
