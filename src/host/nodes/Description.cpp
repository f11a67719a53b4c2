/*
 * Holds a node's parameter descriptions as an ordered list, filled from a published resource or
 * element by element. Loading by type looks up the type's resource name and then loads by name.
 * Lookups share `find`, which handles one-level ids.
 */
#include "host/nodes/Description.h"

#include "host/nodes/NodeTypes.h"
#include "host/resources/ResourceRegistry.h"

namespace kvhost {

Bool Description::LoadDescription(const String& resourceName) {
  // Cleared before the lookup, so a failed load never leaves the elements of an earlier one.
  m_elements.clear();
  const auto resource = ResourceRegistry::findDescription(resourceName);
  if (!resource) {
    return false;
  }
  m_elements = resource->elements();
  return true;
}

Bool Description::LoadDescription(Int32 type) {
  const auto info = NodeTypes::find(type);
  if (!info || info->descriptionName.IsEmpty()) {
    m_elements.clear();
    return false;
  }
  return LoadDescription(info->descriptionName);
}

DescriptionElement* Description::find(const DescID& id) {
  if (id.GetDepth() != 1) {
    return nullptr;
  }
  for (DescriptionElement& element : m_elements) {
    if (id[0].matches(element.id[0])) {
      return &element;
    }
  }
  return nullptr;
}

BaseContainer* Description::GetParameterI(const DescID& id, AtomArray* /*nodes*/) {
  DescriptionElement* element = find(id);
  // Points into the element vector: a later load, or a SetParameter that adds an element, can
  // leave the pointer dangling.
  return element ? &element->container : nullptr;
}

const BaseContainer* Description::GetParameter(const DescID& id) const {
  return const_cast<Description*>(this)->GetParameterI(id);
}

Bool Description::SetParameter(const DescID& id, const BaseContainer& parameter, const DescID& group) {
  if (id.GetDepth() != 1) {
    return false;
  }
  // A match keeps its place and its stored id; a new id goes to the end.
  if (DescriptionElement* element = find(id)) {
    element->container = parameter;
    element->group = group;
  } else {
    m_elements.push_back({id, group, parameter});
  }
  return true;
}

Bool Description::GetElement(Int32 index, DescID* id, const BaseContainer** parameter, DescID* group) const {
  if (index < 0 || index >= GetElementCount()) {
    return false;
  }
  const DescriptionElement& element = m_elements[static_cast<std::size_t>(index)];
  // Each output is optional and skipped when null; on a false return none is written.
  if (id) *id = element.id;
  if (parameter) *parameter = &element.container;
  if (group) *group = element.group;
  return true;
}

}  // namespace kvhost
