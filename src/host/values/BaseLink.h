#pragma once

#include <atomic>
#include <memory>

#include "host/values/HostTypes.h"

namespace kvhost {

class BaseDocument;
class BaseList2D;
struct LinkAnchor;

// What a link points at: every node is one. Declared here so that values can hold links without
// knowing the node classes.
class ILinkTarget {
public:
  virtual BaseList2D* linkNode() = 0;
  virtual const BaseDocument* linkDocument() const = 0;
  virtual bool linkIsInstanceOf(Int32 type) const = 0;
  virtual std::shared_ptr<LinkAnchor> linkAnchor() = 0;

protected:
  ~ILinkTarget() = default;
};

// Shared between a node and every link to it; the node clears it when it is freed, so a link to a
// freed node resolves to none (also on a thread that reads a link while the node goes).
struct LinkAnchor {
  std::atomic<ILinkTarget*> target{nullptr};
};

// The host's link to a node. It resolves only to a node of the document it is asked with (a null
// document resolves nodes that lie in no document), and to none once the node is freed.
class BaseLink {
public:
  BaseLink() = default;
  explicit BaseLink(std::shared_ptr<LinkAnchor> anchor) : m_anchor(std::move(anchor)) {}

  void SetLink(ILinkTarget* node);
  // The target when it is alive, lies in `document` and is an instance of `instanceOf` (0: any).
  BaseList2D* GetLink(const BaseDocument* document, Int32 instanceOf = 0) const;
  // The target when it is alive, in whatever document it lies (or in none), and an instance of
  // `instanceOf` (0: any).
  BaseList2D* ForceGetLink(Int32 instanceOf = 0) const;
  Bool IsEmpty() const { return m_anchor == nullptr; }

  // Links are equal when they name the same node (or are both empty).
  bool operator==(const BaseLink& other) const { return m_anchor == other.m_anchor; }

  // Ours: the target wherever it lies (none once freed), for the host's own copies and for writers.
  ILinkTarget* target() const { return m_anchor ? m_anchor->target.load() : nullptr; }
  const std::shared_ptr<LinkAnchor>& anchor() const { return m_anchor; }

private:
  std::shared_ptr<LinkAnchor> m_anchor;
};

}  // namespace kvhost
