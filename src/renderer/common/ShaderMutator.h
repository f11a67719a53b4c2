#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/data/Identifier.h"
#include "gl/MacroDefinitionSet.h"

namespace quillo::gl {
class FeaturedShader;
class Shader;
}  // namespace quillo::gl

namespace pryden {

// Shaders ordered by identifier, each once: what owners collect to recompile mutated shaders.
using ShaderSet = std::map<quillo::data::Identifier, quillo::gl::Shader*>;

// Switches one macro definition between "1" and "0" on a fixed group of shaders. It never compiles:
// the owner recompiles the shaders (and rebuilds featured variants) after switching. The shaders
// belong to their owners and must outlive the mutator. Render thread only.
class ShaderMutator {
public:
  virtual ~ShaderMutator();
  ShaderMutator(const ShaderMutator&) = delete;
  ShaderMutator& operator=(const ShaderMutator&) = delete;

  // Sets the definition to "1" or "0" and writes it into every registered shader (and the base of
  // every registered featured shader, whose variants are dropped).
  virtual void setEnabled(bool isEnabled);

  // Adds the registered shaders to the caller's set; ids already there keep their entry.
  void copyShadersTo(ShaderSet& shaders) const;

  const std::string& getDefinitionName() const { return m_name; }
  // The value last written ("1" or "0").
  std::string getDefinitionValue() const;
  std::size_t getShaderCount() const { return m_definitions->shaders.size(); }

protected:
  // Registers the shaders in list order (null skipped, a shader listed twice kept once), then sets
  // and applies the construction value.
  ShaderMutator(std::string name, bool initialValue, const std::vector<quillo::gl::Shader*>& shaders,
                const std::vector<quillo::gl::FeaturedShader*>& featuredShaders);

private:
  std::string m_name;
  std::unique_ptr<quillo::gl::MacroDefinitionSet> m_definitions;
};

// "PRYD_REVERSE_ZBUFFER": "1" at construction (reverse depth is the renderer's default).
class ReverseZShaderMutator : public ShaderMutator {
public:
  explicit ReverseZShaderMutator(const std::vector<quillo::gl::Shader*>& shaders,
                                 const std::vector<quillo::gl::FeaturedShader*>& featuredShaders = {});
};

// "PRYD_COMPRESSED_NORMALS": "0" at construction, so shaders decode uncompressed normals until the
// owner switches it.
class CompressedNormalsShaderMutator : public ShaderMutator {
public:
  explicit CompressedNormalsShaderMutator(const std::vector<quillo::gl::Shader*>& shaders,
                                          const std::vector<quillo::gl::FeaturedShader*>& featuredShaders = {});

  void setCompressedNormals(bool isCompressed) { setEnabled(isCompressed); }
};

std::unique_ptr<CompressedNormalsShaderMutator> makeCompressedNormalsShaderMutator(
    const std::vector<quillo::gl::Shader*>& shaders);

}  // namespace pryden
