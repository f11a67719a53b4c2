/*
 * Builds variants of one base shader on demand, each compiled with a feature's macros added, and
 * caches them by feature name. Macros may be edited at any time: getShader() compares what a
 * variant was built with against what is wanted now and rebuilds on a difference. Failed builds
 * are remembered too.
 */
#include "gl/FeaturedShader.h"

#include "logging/Log.h"

namespace quillo::gl {

FeaturedShader::~FeaturedShader() {
  clearVariants();
  m_baseShader = nullptr;
}

// Variants and failures derive from the old base and are dropped; the feature macros stay and
// apply to the new one.
void FeaturedShader::setBaseShader(Shader* shader) {
  m_baseShader = shader;
  clearVariants();
}

void FeaturedShader::clearVariants() {
  m_variants.clear();
  m_failedBuilds.clear();
}

void FeaturedShader::setFeature(const std::string& feature, const MacroDefinitions& definitions) {
  m_features[feature] = definitions;
}

MacroDefinitions& FeaturedShader::featureMacros(const std::string& feature) {
  return m_features[feature];
}

std::string& FeaturedShader::featureMacro(const std::string& feature, const std::string& macro) {
  return m_features[feature][macro];
}

// Names already defined keep their values; new ones start with an empty value.
void FeaturedShader::addFeatureMacros(const std::string& feature, const std::vector<std::string>& names) {
  MacroDefinitions& definitions = m_features[feature];
  for (const std::string& name : names) {
    definitions.try_emplace(name);
  }
}

Shader* FeaturedShader::getShader(const std::string& feature,
                                  const std::function<MacroDefinitions()>& makeDefinitions) {
  MacroDefinitions& definitions = m_features[feature];
  // The callback runs only while the feature has no macros, so later calls cannot replace edited
  // values.
  if (definitions.empty() && makeDefinitions) {
    definitions = makeDefinitions();
  }
  return getShader(feature);
}

MacroDefinitions FeaturedShader::expectedDefinitions(const std::string& feature) {
  MacroDefinitions expected = m_features[feature];
  if (m_baseShader != nullptr) {
    // insert keeps the feature's value on a clash.
    const MacroDefinitions base = m_baseShader->getMacroDefinitions();
    expected.insert(base.begin(), base.end());
  }
  return expected;
}

Shader* FeaturedShader::getShader(const std::string& feature) {
  const MacroDefinitions expected = expectedDefinitions(feature);
  const ShaderData* baseData = m_baseShader != nullptr ? m_baseShader->getData() : nullptr;
  const ShaderExtensions extensions = baseData != nullptr ? baseData->extensions : ShaderExtensions();

  if (const auto variant = m_variants.find(feature); variant != m_variants.end()) {
    if (variant->second->getMacroDefinitions() == expected && variant->second->getData()->extensions == extensions) {
      return variant->second.get();
    }
    // A pointer returned earlier for this feature may be invalid from here on, so callers should
    // ask again instead of storing it.
    m_variants.erase(variant);
  }
  if (baseData == nullptr) {
    return nullptr;
  }
  // Avoids compiling and logging the same failure on each call; changed macros or extensions, or
  // clearVariants(), allow another attempt.
  if (const auto failed = m_failedBuilds.find(feature);
      failed != m_failedBuilds.end() && failed->second.first == expected && failed->second.second == extensions) {
    return nullptr;
  }

  ShaderData data = *baseData;
  // Overwrites the base's value on a clash, the same precedence as in expectedDefinitions();
  // otherwise the finished variant would not match and would be rebuilt on each request.
  for (const auto& [name, value] : m_features[feature]) {
    data.macroDefinitions[name] = value;
  }
  // The variant keeps the base shader's extension directives: it must differ in macros only.
  auto variant = Shader::create(m_baseShader->getName() + " : " + feature, data.getFiles(), data.macroDefinitions,
                                data.extensions);
  if (!Shader::loadAndCompile(variant.get(), true)) {
    LOG(WARNING) << "[FeaturedShader] Unable to compile featured shader " << variant->toString();
    m_failedBuilds[feature] = {expected, extensions};
    return nullptr;
  }
  m_failedBuilds.erase(feature);
  Shader* result = variant.get();
  m_variants[feature] = std::move(variant);
  return result;
}

}  // namespace quillo::gl
