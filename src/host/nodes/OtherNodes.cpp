/*
 * Implements layers, render settings, video posts and multipass nodes, whose allocation and
 * freeing share small templates over the factory. Render settings own two ordered child lists, one
 * of video posts and one of multipasses. Insertion into both runs through one checked helper, and
 * cloning walks both with one loop, so the two lists follow the same rules.
 */
#include "host/nodes/LayerObject.h"
#include "host/nodes/NodeFactory.h"
#include "host/nodes/RenderData.h"
#include "logging/Log.h"

namespace kvhost {
namespace {

// The cast relies on allocate having compared the kind, since the kind decides the class that the
// factory builds. A null result passes through unchanged.
template <typename Node>
Node* allocRegistered(Int32 type, NodeKind kind, const char* operation) {
  return static_cast<Node*>(NodeFactory::allocate(type, kind, operation));
}

// Takes the pointer by reference so that the caller's variable becomes null and does not dangle; a
// null pointer is accepted, as deleting it does nothing.
template <typename Node>
void freeNode(Node*& node) {
  delete node;
  node = nullptr;
}

// Inserts after `pred`, first when there is none; `pred` must lie in the list.
Bool insertInList(GeListHead& list, GeListNode* node, GeListNode* pred, const char* operation) {
  if (pred == nullptr) {
    return list.InsertFirst(node);
  }
  // Belonging to the right list head is not enough: a predecessor with a parent sits below another
  // node, and inserting after it would make `node` a child there, not a top-level entry.
  if (node == nullptr || pred->GetListHead() != &list || pred->GetUp() != nullptr) {
    LOG(WARNING) << "[Host] " << operation << ": the predecessor is not in this list";
    return false;
  }
  return node->InsertAfter(pred);
}

}  // namespace

LayerObject* LayerObject::Alloc() { return allocRegistered<LayerObject>(kTypeLayer, NodeKind::Layer, "LayerObject::Alloc"); }

void LayerObject::Free(LayerObject*& layer) { freeNode(layer); }

void LayerObject::SetLayerData(const LayerData& data) {
  m_layerData = data;
  markChanged(kDirtyData);
}

void LayerObject::copyOwnStateTo(BaseList2D& copy, Int32 flags) const {
  BaseList2D::copyOwnStateTo(copy, flags);
  static_cast<LayerObject&>(copy).m_layerData = m_layerData;
}

RenderData* RenderData::Alloc() {
  return allocRegistered<RenderData>(kTypeRenderData, NodeKind::RenderData, "RenderData::Alloc");
}

void RenderData::Free(RenderData*& renderData) { freeNode(renderData); }

RenderData::~RenderData() {
  // Counting is switched off first, so that emptying the lists is not recorded as changes to an
  // object on its way out. The lists are flushed here, while the members are still intact.
  setCountingChanges(false);
  m_videoPosts.FlushAll();
  m_multipasses.FlushAll();
}

BaseVideoPost* RenderData::GetFirstVideoPost() const { return static_cast<BaseVideoPost*>(m_videoPosts.GetFirst()); }

Bool RenderData::InsertVideoPost(BaseVideoPost* videoPost, BaseVideoPost* pred) {
  return insertInList(m_videoPosts, videoPost, pred, "InsertVideoPost");
}

MultipassObject* RenderData::GetFirstMultipass() const {
  return static_cast<MultipassObject*>(m_multipasses.GetFirst());
}

Bool RenderData::InsertMultipass(MultipassObject* multipass, MultipassObject* pred) {
  return insertInList(m_multipasses, multipass, pred, "InsertMultipass");
}

void RenderData::copyStructureTo(BaseList2D& copy, CloneContext& context) const {
  BaseList2D::copyStructureTo(copy, context);
  auto& renderData = static_cast<RenderData&>(copy);
  // The pairs hold pointers, so both passes work on the real lists. Appending keeps the order: A,
  // B, C become copies in the order A, B, C. A node whose clone fails is left out and the rest
  // still follow.
  for (auto [from, to] : {std::pair{&m_videoPosts, &renderData.m_videoPosts},
                          std::pair{&m_multipasses, &renderData.m_multipasses}}) {
    for (auto* node = static_cast<BaseList2D*>(from->GetFirst()); node != nullptr; node = node->GetNext()) {
      // The same context goes to every clone, so the nested copies belong to one clone operation.
      if (BaseList2D* nodeCopy = cloneWith(*node, context)) {
        to->InsertLast(nodeCopy);
      }
    }
  }
}

// The caller supplies the type because the built-in table has no video post; an id works only
// after a plug-in has registered it with that kind.
BaseVideoPost* BaseVideoPost::Alloc(Int32 type) {
  return allocRegistered<BaseVideoPost>(type, NodeKind::VideoPost, "BaseVideoPost::Alloc");
}

void BaseVideoPost::Free(BaseVideoPost*& videoPost) { freeNode(videoPost); }

MultipassObject* MultipassObject::Alloc() {
  return allocRegistered<MultipassObject>(kMultipass, NodeKind::Multipass, "MultipassObject::Alloc");
}

void MultipassObject::Free(MultipassObject*& multipass) { freeNode(multipass); }

}  // namespace kvhost
