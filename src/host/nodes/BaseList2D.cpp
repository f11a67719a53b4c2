/*
 * Holds the state shared by the host's nodes: name, container, bits, application data, layer link,
 * shaders and selection. Edits end in change counting, either through markChanged or through the
 * container's observer, and counting is switched off while a copy is being filled. Copying has two
 * phases: cloneWith builds the copies recursively and records each original with its copy in a
 * CloneContext, then finishClone redirects links inside that set. snapshotOf and restoreOnto reuse
 * the own-state step without children or shaders. Event registrations are kept by the document, so
 * they need a node that lies in one.
 */
#include "host/nodes/BaseList2D.h"

#include <cstring>

#include "host/HostState.h"
#include "host/MessageIds.h"
#include "host/nodes/BaseDocument.h"
#include "host/nodes/BaseShader.h"
#include "host/nodes/LayerObject.h"
#include "host/nodes/NodeFactory.h"
#include "logging/Log.h"

namespace kvhost {

BaseList2D::BaseList2D(std::shared_ptr<const NodeTypeInfo> type)
    : GeListNode(std::move(type)), m_guid(HostState::instance().nextGuid()), m_anchor(std::make_shared<LinkAnchor>()) {
  m_anchor->target = this;
  m_data.setObserver(&m_changes, kDirtyData);
}

// The order matters: the plug-in's Free runs while name, container and shaders still exist. The
// anchor is cleared before the shaders are released, so whoever shares it already finds no target
// during the rest of the teardown.
BaseList2D::~BaseList2D() {
  if (m_nodeData) {
    m_nodeData->Free(this);
  }
  setCountingChanges(false);
  m_anchor->target = nullptr;
  m_data.setObserver(nullptr, 0);
  releaseShaders();
}

void BaseList2D::releaseShaders() {
  if (m_shaders) {
    m_shaders->FlushAll();
  }
}

void BaseList2D::SetName(const String& name) {
  m_name = name;
  markChanged(kDirtyData);
}

// Neither branch calls markChanged, because the container reports its own changes to the observer
// set in the constructor.
void BaseList2D::SetData(const BaseContainer& data, Bool merge) {
  if (merge) {
    m_data.MergeContainer(data);
  } else {
    m_data = data;
  }
}

void BaseList2D::SetBit(UInt32 mask) { SetAllBits(m_bits | mask); }

void BaseList2D::DelBit(UInt32 mask) { SetAllBits(m_bits & ~mask); }

// SetBit and DelBit both end here, so setting what is already set counts no change: with bits 0x5,
// SetBit(0x4) gives 0x5 again and returns quietly.
void BaseList2D::SetAllBits(UInt32 bits) {
  if (bits != m_bits) {
    m_bits = bits;
    markChanged(kDirtyData);
  }
}

// Copies the bytes, replacing an earlier entry of the same id. Zero bytes are accepted, even with
// a null pointer, and leave an empty entry that FindUniqueID still reports as found.
Bool BaseList2D::AddUniqueID(Int32 appId, const char* memory, Int bytes) {
  if (bytes < 0 || (memory == nullptr && bytes > 0)) {
    LOG(WARNING) << "[Host] AddUniqueID(" << appId << "): no bytes to store (" << bytes << ")";
    return false;
  }
  if (HostState::instance().isApplicationDataRefused(appId)) {
    return false;
  }
  m_appData[appId].assign(memory, memory + bytes);
  return true;
}

// The pointer handed out leads into the node's own storage, so it must not be used after the entry
// is written again or the node is freed.
Bool BaseList2D::FindUniqueID(Int32 appId, const char*& memory, Int& bytes) const {
  const auto it = m_appData.find(appId);
  if (it == m_appData.end()) {
    memory = nullptr;
    bytes = 0;
    return false;
  }
  memory = it->second.data();
  bytes = static_cast<Int>(it->second.size());
  return true;
}

Bool BaseList2D::GetUniqueIDIndex(Int index, Int32& appId, const char*& memory, Int& bytes) const {
  if (index < 0 || index >= GetUniqueIDCount()) {
    appId = 0;
    memory = nullptr;
    bytes = 0;
    return false;
  }
  auto it = m_appData.begin();
  std::advance(it, index);
  appId = it->first;
  memory = it->second.data();
  bytes = static_cast<Int>(it->second.size());
  return true;
}

LayerObject* BaseList2D::GetLayerObject(const BaseDocument* document) const {
  return static_cast<LayerObject*>(m_layer.GetLink(document, kTypeLayer));
}

// Null is accepted and clears the layer; a node of another kind is refused and the old link stays.
Bool BaseList2D::SetLayerObject(LayerObject* layer) {
  if (layer != nullptr && layer->typeInfo().kind != NodeKind::Layer) {
    return false;
  }
  m_layer.SetLink(layer);
  markChanged(kDirtyData);
  return true;
}

const LayerData* BaseList2D::GetLayerData(const BaseDocument* document, Bool /*rawData*/) const {
  const LayerObject* layer = GetLayerObject(document);
  return layer ? &layer->GetLayerData() : nullptr;
}

BaseShader* BaseList2D::GetFirstShader() const {
  return m_shaders ? static_cast<BaseShader*>(m_shaders->GetFirst()) : nullptr;
}

Bool BaseList2D::AddEventNotification(BaseList2D* listener, Int32 eventId, Int32 /*flags*/,
                                      const BaseContainer* /*data*/) {
  BaseDocument* document = GetDocument();
  if (listener == nullptr || document == nullptr) {
    LOG(WARNING) << "[Host] AddEventNotification(" << eventId << "): "
                 << (listener == nullptr ? "no listener" : "the node lies in no document");
    return false;
  }
  return document->eventNotifications().add(*this, *listener, eventId);
}

// True only if `document` is the one the node lies in now; a node outside any document has no
// registrations to find.
Bool BaseList2D::FindEventNotification(const BaseDocument* document, const BaseList2D* listener,
                                       Int32 eventId) const {
  BaseDocument* own = GetDocument();
  return listener != nullptr && own != nullptr && own == document &&
         own->eventNotifications().contains(*this, *listener, eventId);
}

Bool BaseList2D::RemoveEventNotification(const BaseDocument* document, const BaseList2D* listener, Int32 eventId) {
  BaseDocument* own = GetDocument();
  return listener != nullptr && own != nullptr && own == document &&
         own->eventNotifications().remove(*this, *listener, eventId);
}

// Forwards a message to the node's listeners. The list is a local copy, so a handler may add or
// remove registrations during the loop without disturbing it.
void BaseList2D::messageDelivered(Int32 id, void* data) {
  BaseDocument* document = GetDocument();
  if (document == nullptr) {
    return;
  }
  const std::vector<BaseLink> listeners = document->eventNotifications().listenersOf(*this, NOTIFY_EVENT_MESSAGE);
  if (listeners.empty()) {
    return;
  }
  // A listener that answers by messaging what it listens to would forward without end.
  static thread_local int nesting = 0;
  // The counter is per thread and shared by all nodes, so a ring of several listeners is caught
  // too. Depths 0 to 15 forward; a message arriving inside the sixteenth nested forward is logged
  // and goes no further.
  constexpr int kNestingLimit = 16;
  if (nesting >= kNestingLimit) {
    LOG(WARNING) << "[Host] Message " << id << ": not forwarded to listeners, " << kNestingLimit
                 << " forwards are nested already";
    return;
  }
  ++nesting;
  for (const BaseLink& link : listeners) {
    // Resolved again for each: an earlier listener may have freed a later one.
    if (ILinkTarget* target = link.target()) {
      // Built anew for each listener and kept on the stack, so a handler must not hold on to the
      // event after it returns.
      NotifyEventData event;
      event.eventId = NOTIFY_EVENT_MESSAGE;
      event.messageId = id;
      event.messageData = data;
      event.origin = this;
      target->linkNode()->Message(MSG_NOTIFY_EVENT, &event);
    }
  }
  --nesting;
}

Bool BaseList2D::InsertShader(BaseShader* shader, BaseShader* pred) {
  if (shader == nullptr) {
    return false;
  }
  if (!m_shaders) {
    m_shaders = std::make_unique<GeListHead>(this, NodeKind::Shader);
  }
  if (pred == nullptr) {
    return m_shaders->InsertFirst(shader);
  }
  // The predecessor must be at the top level of this node's own list. If the list was only just
  // created above, no predecessor can match and the call is refused.
  if (pred->GetListHead() != m_shaders.get() || pred->GetUp() != nullptr) {
    LOG(WARNING) << "[Host] InsertShader: the predecessor is not a shader of this node";
    return false;
  }
  return shader->InsertAfter(pred);
}

void BaseList2D::setSelected(bool selected) {
  if (m_selected != selected) {
    m_selected = selected;
    markChanged(kDirtySelect);
  }
}

// Only ids of one level reach the container. On false `data` is left untouched.
Bool BaseList2D::readParameter(const DescID& id, GeData& data) const {
  if (id.GetDepth() != 1) {
    return false;
  }
  const GeData* value = m_data.GetDataPointer(id.GetFirstLevelId());
  if (value == nullptr) {
    return false;
  }
  data = *value;
  return true;
}

Bool BaseList2D::writeParameter(const DescID& id, const GeData& data) {
  if (id.GetDepth() != 1) {
    return false;
  }
  m_data.SetData(id.GetFirstLevelId(), data);
  return true;
}

// Links are translated only after the whole tree is copied, since a node may link to one that is
// copied later.
C4DAtom* BaseList2D::cloneAtom(Int32 flags) const {
  CloneContext context;
  context.flags = flags;
  BaseList2D* copy = cloneWith(*this, context);
  if (copy == nullptr) {
    return nullptr;
  }
  finishClone(context, false);
  return copy;
}

void BaseList2D::finishClone(const CloneContext& context, bool keepSelection) {
  // Links into the copied set now name the copies.
  const auto translate = [&](ILinkTarget* target) -> ILinkTarget* {
    const auto it = context.copies.find(target->linkNode());
    // Null means the target was not copied, and the link then stays as it is: a copied object
    // keeps naming a layer outside the copied set.
    return it == context.copies.end() ? nullptr : it->second;
  };
  for (const auto& [original, made] : context.copies) {
    made->setCountingChanges(false);
    made->translateLinks(translate);
    if (keepSelection) {
      made->m_selected = original->m_selected;
    }
    made->setCountingChanges(true);
  }
}

BaseList2D* BaseList2D::cloneWith(const BaseList2D& node, CloneContext& context) {
  // Owned here until the plug-in data has been copied, so a failure on the way frees the half-made
  // node.
  std::unique_ptr<BaseList2D> copy(NodeFactory::create(node.typeInfoPointer()));
  if (!copy) {
    return nullptr;
  }
  copy->setCountingChanges(false);
  node.copyOwnStateTo(*copy, context.flags);
  // The plug-in's data: a new one through the type's allocator, then the source's copy hook.
  if (node.m_nodeData) {
    // Attaching may succeed without giving the copy any plug-in data; CopyTo is then skipped and
    // the copy still counts as good.
    if (!NodeFactory::attachPluginData(*copy) ||
        (copy->m_nodeData && !node.m_nodeData->CopyTo(copy->m_nodeData.get(), const_cast<BaseList2D*>(&node),
                                                      copy.get(), context.flags, nullptr))) {
      LOG(WARNING) << "[Host] GetClone: the plug-in data of type " << node.GetType() << " could not be copied";
      return nullptr;
    }
  }
  BaseList2D* made = copy.release();
  context.copies[&node] = made;
  node.copyStructureTo(*made, context);
  made->setCountingChanges(true);
  return made;
}

// Takes own state and undo data only, not plug-in data, children or shaders. Links still name
// their original targets, as no translation follows.
std::unique_ptr<BaseList2D> BaseList2D::snapshotOf(const BaseList2D& node) {
  std::unique_ptr<BaseList2D> snapshot(NodeFactory::create(node.typeInfoPointer()));
  if (snapshot) {
    snapshot->setCountingChanges(false);
    node.copyOwnStateTo(*snapshot, kCopyIdentMarker);
    node.copyUndoDataTo(*snapshot);
  }
  return snapshot;
}

void BaseList2D::restoreOnto(BaseList2D& target) const {
  if (target.GetType() != GetType()) {
    return;
  }
  copyOwnStateTo(target, kCopyIdentMarker);
  copyUndoDataTo(target);
  // The copy writes fields such as the name directly, past their setters, so the change is counted
  // here.
  target.markChanged(kDirtyData);
}

void BaseList2D::copyOwnStateTo(BaseList2D& copy, Int32 flags) const {
  copy.m_name = m_name;
  copy.m_data = m_data;
  copy.m_bits = m_bits;
  copy.m_appData = m_appData;
  // The copy takes over the source's id in place of the new one its constructor drew. The marker
  // is kept only with kCopyIdentMarker.
  copy.m_guid = m_guid;
  copy.m_marker = (flags & kCopyIdentMarker) ? m_marker : GeMarker();
  copy.m_layer = m_layer;
}

void BaseList2D::copyStructureTo(BaseList2D& copy, CloneContext& context) const {
  if (!(context.flags & kCopyNoHierarchy)) {
    for (BaseList2D* child = GetDown(); child != nullptr; child = child->GetNext()) {
      // A child that cannot be copied is left out with everything below it, while its siblings are
      // still copied.
      if (BaseList2D* childCopy = cloneWith(*child, context)) {
        childCopy->InsertUnderLast(&copy);
      }
    }
  }
  // Shaders are copied even with kCopyNoHierarchy. Passing the last one as predecessor keeps the
  // order: for A, B the first goes in with none, the second after A's copy.
  for (BaseShader* shader = GetFirstShader(); shader != nullptr; shader = shader->GetNext()) {
    BaseList2D* shaderCopy = cloneWith(*shader, context);
    if (shaderCopy != nullptr) {
      BaseShader* last = copy.m_shaders ? static_cast<BaseShader*>(copy.m_shaders->GetLast()) : nullptr;
      copy.InsertShader(static_cast<BaseShader*>(shaderCopy), last);
    }
  }
}

void BaseList2D::translateLinks(const std::function<ILinkTarget*(ILinkTarget*)>& translate) {
  m_data.translateLinks(translate);
  if (ILinkTarget* layer = m_layer.target()) {
    if (ILinkTarget* replacement = translate(layer)) {
      m_layer.SetLink(replacement);
    }
  }
}

}  // namespace kvhost
