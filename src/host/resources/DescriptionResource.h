#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/values/BaseContainer.h"
#include "host/values/DescID.h"

namespace kvhost {

// Entries of a description parameter's container. The choice entries (a sub-container of value to
// text) and the hide flag are the host's numbers; the name and the default value are ours.
inline constexpr Int32 kDescName = 1;        // text
inline constexpr Int32 kDescDefault = 2;     // the parameter's default value, of its data type
inline constexpr Int32 kDescChoices = 14;    // sub-container: choice value -> text
inline constexpr Int32 kDescHide = 15;       // boolean: the parameter is not shown
// The data type of a group element (ours).
inline constexpr Int32 kDescTypeGroup = 1;

// One element of a description: a parameter or a group, its container and the group it lies in
// (an empty id at the top).
struct DescriptionElement {
  DescID id;
  DescID group;
  BaseContainer container;
};

// A description resource of a plug-in, read from "<name>.desc" in the "description" folder of its
// "res" folder; the file's stem is the resource's name ("Prefsprydenrender.desc" holds
// "Prefsprydenrender").
//
// The file (our own form): one element per line, in the order they are shown; '#' starts a comment,
// texts are quoted as in the string resources.
//   group <id> "<name>" [in <group id>]
//   param <id> <data type> "<name>" [in <group id>] [hide]
//   choice <parameter id> <value> "<text>"
// A parameter's id level carries its data type (a host type code such as 15, 19, 130); a group's
// carries kDescTypeGroup. `in` names a group declared on an earlier line; `choice` adds an entry to
// the choices (kDescChoices) of a parameter declared earlier; `hide` sets kDescHide.
//   group 1000 "Network"
//   param 11001 15 "Port" in 1000
//   param 11202 15 "Shader threads" in 1000
//   choice 11202 1 "1"
// A line of any other form, an id declared twice, or a group or parameter that is not declared
// before it is named refuses the whole file.
class DescriptionResource {
public:
  static std::optional<DescriptionResource> parse(const String& name, std::string_view text, std::string& error);

  const String& name() const { return m_name; }
  const std::vector<DescriptionElement>& elements() const { return m_elements; }

  // Ours: a resource built in code (fixtures).
  DescriptionResource(String name, std::vector<DescriptionElement> elements)
      : m_name(std::move(name)), m_elements(std::move(elements)) {}

private:
  String m_name;
  std::vector<DescriptionElement> m_elements;
};

}  // namespace kvhost
