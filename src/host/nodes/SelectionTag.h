#pragma once

#include "host/nodes/BaseTag.h"
#include "host/values/BaseSelect.h"

namespace kvhost {

// The host's polygon-selection tag: a name (the node's) and a selection of polygon indices.
class SelectionTag : public BaseTag {
public:
  static SelectionTag* Alloc();
  ~SelectionTag() override { m_selection.setObserver(nullptr, 0); }

  BaseSelect* GetBaseSelect() { return &m_selection; }
  const BaseSelect* GetBaseSelect() const { return &m_selection; }

protected:
  friend class NodeFactory;
  explicit SelectionTag(std::shared_ptr<const NodeTypeInfo> type);
  void copyOwnStateTo(BaseList2D& copy, Int32 flags) const override;

private:
  ChangeForwarder m_observer{*this};
  BaseSelect m_selection;
};

}  // namespace kvhost
