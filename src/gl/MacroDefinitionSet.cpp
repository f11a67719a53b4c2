/*
 * Collects macro definitions and hands them to registered shaders. Setting a definition or
 * registering a shader changes only this set; the shaders see nothing until apply runs.
 */
#include "gl/MacroDefinitionSet.h"

#include "gl/FeaturedShader.h"
#include "gl/Shader.h"

namespace quillo::gl {

void MacroDefinitionSet::setDefinition(const std::string& name, const std::string& value) {
  definitions[name] = value;
}

std::string MacroDefinitionSet::getDefinition(const std::string& name) const {
  // Looks up with find because operator[] would insert an empty definition, which apply would then
  // push into the shaders.
  const auto entry = definitions.find(name);
  return entry != definitions.end() ? entry->second : std::string();
}

bool MacroDefinitionSet::hasDefinition(const std::string& name) const {
  return definitions.count(name) != 0;
}

void MacroDefinitionSet::addShader(Shader* shader) {
  if (shader != nullptr) {
    shaders[shader->getId()] = shader;
  }
}

void MacroDefinitionSet::addFeaturedShader(FeaturedShader* featuredShader) {
  if (featuredShader != nullptr && featuredShader->getBaseShader() != nullptr) {
    // Two featured shaders sharing a base shader share a key, so the later one replaces the
    // earlier.
    featuredShaders[featuredShader->getBaseShader()->getId()] = featuredShader;
  }
}

void MacroDefinitionSet::apply() {
  for (const auto& [id, shader] : shaders) {
    shader->setMacroDefinitions(definitions);
  }
  for (const auto& [id, featuredShader] : featuredShaders) {
    Shader* base = featuredShader->getBaseShader();
    if (base != nullptr) {
      base->setMacroDefinitions(definitions);
    }
    // Setting the same base again drops the variants, and it comes after the definitions so that
    // new variants start from the updated base.
    featuredShader->setBaseShader(base);
  }
}

void MacroDefinitionSet::copyShadersTo(std::map<data::Identifier, Shader*>& target) const {
  target.insert(shaders.begin(), shaders.end());
}

void MacroDefinitionSet::clearRegistrations() {
  shaders.clear();
  featuredShaders.clear();
}

}  // namespace quillo::gl
