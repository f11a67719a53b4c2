#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gl/Shader.h"

namespace quillo::gl {

// Variants of one base shader that differ in extra macro definitions per feature (a shadow
// technique, for example). Owns its variants; the base shader is owned elsewhere and must outlive
// this object. Render thread only: building a variant compiles and waits for its link.
class FeaturedShader {
public:
  FeaturedShader() = default;
  ~FeaturedShader();
  FeaturedShader(const FeaturedShader&) = delete;
  FeaturedShader& operator=(const FeaturedShader&) = delete;

  // Stores the pointer (not owned) and destroys every variant.
  void setBaseShader(Shader* shader);
  Shader* getBaseShader() const { return m_baseShader; }
  // Destroys every variant and forgets failed builds, so the next request builds anew.
  void clearVariants();

  // Replaces the feature's extra definitions; existing variants notice on the next getShader.
  void setFeature(const std::string& feature, const MacroDefinitions& definitions);
  // The feature's definitions, created empty when the feature is new.
  MacroDefinitions& featureMacros(const std::string& feature);
  // One macro of one feature; feature and macro (with an empty value) are created when absent.
  std::string& featureMacro(const std::string& feature, const std::string& macro);
  // Defines every name the feature lacks, without a value; defined names keep their values.
  void addFeatureMacros(const std::string& feature, const std::vector<std::string>& names);

  // The linked variant for the feature: the base shader's files, extensions and definitions with
  // the feature's definitions on top (the feature wins a clash). Built on first use and again
  // when the definitions it was built with are out of date. Null without a base shader or when
  // the variant does not build; a failed build is not retried until its inputs change or the
  // variants are cleared. The variant stays owned by this object.
  Shader* getShader(const std::string& feature);
  // The same, the feature first defined by `makeDefinitions` when it has no definitions yet (one
  // that has some keeps them, and the maker is not called).
  Shader* getShader(const std::string& feature, const std::function<MacroDefinitions()>& makeDefinitions);

private:
  MacroDefinitions expectedDefinitions(const std::string& feature);

  std::map<std::string, MacroDefinitions> m_features;
  Shader* m_baseShader = nullptr;
  std::map<std::string, std::unique_ptr<Shader>> m_variants;
  // Feature to the definitions and extensions its last failed build used.
  std::map<std::string, std::pair<MacroDefinitions, ShaderExtensions>> m_failedBuilds;
};

}  // namespace quillo::gl
