/*
 * Resolves a link through the anchor it shares with its node instead of holding the node itself;
 * both getters load the target once and test that one pointer, with GetLink adding the test of the
 * document.
 */
#include "host/values/BaseLink.h"

namespace kvhost {

void BaseLink::SetLink(ILinkTarget* node) { m_anchor = node ? node->linkAnchor() : nullptr; }

BaseList2D* BaseLink::GetLink(const BaseDocument* document, Int32 instanceOf) const {
  ILinkTarget* node = target();
  if (node == nullptr || node->linkDocument() != document) {
    return nullptr;
  }
  if (instanceOf != 0 && !node->linkIsInstanceOf(instanceOf)) {
    return nullptr;
  }
  return node->linkNode();
}

BaseList2D* BaseLink::ForceGetLink(Int32 instanceOf) const {
  ILinkTarget* node = target();
  if (node == nullptr || (instanceOf != 0 && !node->linkIsInstanceOf(instanceOf))) {
    return nullptr;
  }
  return node->linkNode();
}

}  // namespace kvhost
