#pragma once

#include <map>
#include <string>

#include "base/data/Identifier.h"
#include "gl/ShaderData.h"

namespace quillo::gl {

class FeaturedShader;
class Shader;

// Macro definitions and the shaders they are pushed into (a renderer switch such as reverse depth
// sets one definition for dozens of shaders). Registered shaders are not owned and must outlive
// their registration. Render thread only.
struct MacroDefinitionSet {
  MacroDefinitions definitions;
  // Keyed by shader id; a second shader with the same id replaces the first.
  std::map<data::Identifier, Shader*> shaders;
  // Keyed by the id of their base shader.
  std::map<data::Identifier, FeaturedShader*> featuredShaders;

  void setDefinition(const std::string& name, const std::string& value);
  // Empty when the name is not defined; nothing is created.
  std::string getDefinition(const std::string& name) const;
  bool hasDefinition(const std::string& name) const;

  // Null, or a featured shader without a base shader, is ignored.
  void addShader(Shader* shader);
  void addFeaturedShader(FeaturedShader* featuredShader);

  // Merges the definitions into every registered shader (marking changed ones for rebuild) and
  // into every featured shader's base shader, then drops all variants of the featured shaders.
  // Compiles nothing.
  void apply();
  // Inserts every registered shader; ids already in the target keep their entry.
  void copyShadersTo(std::map<data::Identifier, Shader*>& target) const;
  // Forgets the registrations; the definitions stay.
  void clearRegistrations();
};

}  // namespace quillo::gl
