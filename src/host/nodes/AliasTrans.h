#pragma once

namespace kvhost {

class BaseList2D;
struct CloneContext;

// The translation of one copy: which copy was made of which node. A document copy hands it to
// the scene hooks' CopyTo once every node of the document is copied, so a hook can move what it
// keeps of the source's nodes over to the copies. Valid during that call only.
class AliasTrans {
public:
  explicit AliasTrans(const CloneContext& context) : m_context(context) {}

  // The copy made of `original`; none for a node this copy did not copy.
  BaseList2D* Translate(const BaseList2D* original) const;

private:
  const CloneContext& m_context;
};

}  // namespace kvhost
