#pragma once

#include <optional>
#include <vector>

#include "host/resources/DescriptionResource.h"

namespace kvhost {

class AtomArray;

// The host's description of a node: the parameters (and groups) the attribute manager shows, each
// with its container (kDescName, kDescDefault, kDescChoices, kDescHide) and its group, in order.
// A node fills one through C4DAtom::GetDescription; a plug-in's GetDDescription loads a resource
// into it and edits the containers.
//
// The host may ask for one parameter only: then the description carries that parameter's id as its
// single-parameter filter, and whoever fills it may leave every other parameter alone.
class Description {
public:
  // Replaces the elements by those of the description resource of that name; false (the
  // description left empty) when nobody published one.
  Bool LoadDescription(const String& resourceName);
  // The same with the resource registered for a node type; false for a type without one.
  Bool LoadDescription(Int32 type);

  // The container of the element with a one-level id matching `id` (equal id, data type where both
  // give one); none when the description has no such element. The nodes the description is for
  // are the host's and are not read here.
  BaseContainer* GetParameterI(const DescID& id, AtomArray* nodes = nullptr);
  const BaseContainer* GetParameter(const DescID& id) const;
  // Adds an element, or replaces the container and group of the one with that id (name ours).
  Bool SetParameter(const DescID& id, const BaseContainer& parameter, const DescID& group = DescID());

  // The single-parameter filter (name ours): none when the whole description is asked for.
  const DescID* GetSingleParameter() const { return m_single ? &*m_single : nullptr; }

  // Browsing in order (names ours): element `index` (false outside the description).
  Int32 GetElementCount() const { return static_cast<Int32>(m_elements.size()); }
  Bool GetElement(Int32 index, DescID* id, const BaseContainer** parameter, DescID* group = nullptr) const;

  // Ours: what the host sets before it asks a node.
  void setSingleParameter(std::optional<DescID> id) { m_single = std::move(id); }
  const std::vector<DescriptionElement>& elements() const { return m_elements; }

private:
  DescriptionElement* find(const DescID& id);

  std::vector<DescriptionElement> m_elements;
  std::optional<DescID> m_single;
};

}  // namespace kvhost
