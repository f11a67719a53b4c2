#pragma once

#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "host/nodes/GeListNode.h"
#include "host/nodes/LayerData.h"
#include "host/nodes/NodeData.h"
#include "host/values/BaseContainer.h"
#include "host/values/BaseLink.h"
#include "host/values/GeMarker.h"

namespace kvhost {

class BaseShader;
class LayerObject;
struct CloneContext;

// The host's list node with a name and data: the base of objects, tags, materials, shaders, layers,
// documents, render data, video posts, multipasses and scene hooks.
//
// - Parameters are the entries of the node's data container (GetDataInstance); a change through
//   the container counts as a data change of the node.
// - Application data (AddUniqueID, FindUniqueID) are byte records kept under an application id;
//   they are no parameters, and storing one changes no dirty counter. The host can be told to refuse
//   them (HostState::setApplicationDataRefused).
// - Every node has a 64-bit GUID, distinct in the process, that fixtures may set, and a marker that
//   is unset until a fixture sets it.
// - A node may lie on a layer (a link to a layer object of its document).
class BaseList2D : public GeListNode, public ILinkTarget {
public:
  ~BaseList2D() override;

  BaseList2D* GetNext() const { return static_cast<BaseList2D*>(GeListNode::GetNext()); }
  BaseList2D* GetPred() const { return static_cast<BaseList2D*>(GeListNode::GetPred()); }
  BaseList2D* GetUp() const { return static_cast<BaseList2D*>(GeListNode::GetUp()); }
  BaseList2D* GetDown() const { return static_cast<BaseList2D*>(GeListNode::GetDown()); }

  const String& GetName() const { return m_name; }
  void SetName(const String& name);
  String GetTypeName() const { return typeInfo().name; }

  // The data container; never none.
  BaseContainer* GetDataInstance() { return &m_data; }
  const BaseContainer* GetDataInstance() const { return &m_data; }
  BaseContainer GetData() const { return m_data; }
  // Merges `data` into the container, or replaces the container with it when `merge` is false.
  void SetData(const BaseContainer& data, Bool merge = true);

  UInt32 GetAllBits() const { return m_bits; }
  Bool GetBit(UInt32 mask) const { return (m_bits & mask) != 0; }
  void SetBit(UInt32 mask);
  void DelBit(UInt32 mask);
  void SetAllBits(UInt32 bits);

  // Stores `bytes` bytes at `memory` under the application id, replacing an earlier record. False
  // when the host refuses, the memory is null while bytes are asked, or bytes is negative.
  Bool AddUniqueID(Int32 appId, const char* memory, Int bytes);
  // The record under the application id: its bytes stay valid until the record is replaced or the
  // node is freed. False (memory none, bytes 0) when there is none.
  Bool FindUniqueID(Int32 appId, const char*& memory, Int& bytes) const;
  Int GetUniqueIDCount() const { return static_cast<Int>(m_appData.size()); }
  // The record at `index`, in ascending application-id order.
  Bool GetUniqueIDIndex(Int index, Int32& appId, const char*& memory, Int& bytes) const;

  UInt64 GetGUID() const { return m_guid; }
  const GeMarker& GetMarker() const { return m_marker; }

  // The node's layer when it lies in `document`; none otherwise.
  LayerObject* GetLayerObject(const BaseDocument* document) const;
  // Puts the node on a layer (none takes it off); false for a node that is not a layer.
  Bool SetLayerObject(LayerObject* layer);
  // The switches of the node's layer, none when the node has no layer in `document`. (The host's
  // raw-data switch is taken and ignored: layers here have no parent layers to combine with.)
  const LayerData* GetLayerData(const BaseDocument* document, Bool rawData = false) const;

  // Shaders that belong to this node.
  BaseShader* GetFirstShader() const;
  Bool InsertShader(BaseShader* shader, BaseShader* pred = nullptr);

  // The plug-in's data of this node; none for built-in types.
  NodeData* GetNodeData() const { return m_nodeData.get(); }

  // Event notifications: `listener` hears of this node's events in the document this node lies in.
  // For NOTIFY_EVENT_MESSAGE (103) every message this node receives from then on is delivered to
  // the listener as well, after this node has answered it: MSG_NOTIFY_EVENT with a NotifyEventData
  // naming the event, the message and its data. Flags and data are taken and not used. False for a
  // null listener, a node in no document, or a listener registered for that event already.
  Bool AddEventNotification(BaseList2D* listener, Int32 eventId, Int32 flags, const BaseContainer* data);
  // Whether `listener` is registered for the event of this node in `document`.
  Bool FindEventNotification(const BaseDocument* document, const BaseList2D* listener, Int32 eventId) const;
  Bool RemoveEventNotification(const BaseDocument* document, const BaseList2D* listener, Int32 eventId);

  // Ours.
  // A copy of `node` through the clone machinery, recorded in the context (GetClone and the undo
  // snapshots use it). The copy counts no changes while it is filled, so its counters start at 0.
  static BaseList2D* cloneWith(const BaseList2D& node, CloneContext& context);
  // A node of the same type holding this node's own state, without what hangs below it (undo
  // keeps one per change step).
  static std::unique_ptr<BaseList2D> snapshotOf(const BaseList2D& node);
  // Puts a snapshot's state back onto `target` (the node it was taken of); counts as a change.
  void restoreOnto(BaseList2D& target) const;
  void setGuid(UInt64 guid) { m_guid = guid; }
  void clearApplicationData() { m_appData.clear(); }
  void setMarker(const GeMarker& marker) { m_marker = marker; }
  void setNodeData(std::unique_ptr<NodeData> data) { m_nodeData = std::move(data); }
  // Selection state in the managers (what a document's active object and material set).
  bool isSelected() const { return m_selected; }
  void setSelected(bool selected);
  // The layer link as stored, for writers.
  const BaseLink& layerLink() const { return m_layer; }
  // The name a document file gave the node to be linked by (the test host's, not the host's); a
  // copy of the node has none.
  const String& fileReference() const { return m_fileReference; }
  void setFileReference(const String& reference) { m_fileReference = reference; }

  // ILinkTarget
  BaseList2D* linkNode() override { return this; }
  const BaseDocument* linkDocument() const override { return GetDocument(); }
  bool linkIsInstanceOf(Int32 type) const override { return IsInstanceOf(type); }
  std::shared_ptr<LinkAnchor> linkAnchor() override { return m_anchor; }

protected:
  explicit BaseList2D(std::shared_ptr<const NodeTypeInfo> type);

  NodeData* pluginData() const override { return m_nodeData.get(); }
  Bool readParameter(const DescID& id, GeData& data) const override;
  Bool writeParameter(const DescID& id, const GeData& data) override;
  C4DAtom* cloneAtom(Int32 flags) const override;
  void messageDelivered(Int32 id, void* data) override;

  // Copying. A clone is a node made by the factory for the same type, given this node's own state
  // (copyOwnStateTo) and then copies of what hangs below it (copyStructureTo), all recorded in the
  // context, whose links into the copied set are moved over to the copies at the end.
  virtual void copyOwnStateTo(BaseList2D& copy, Int32 flags) const;
  virtual void copyStructureTo(BaseList2D& copy, CloneContext& context) const;
  // What else belongs to a node's own state for undo although it is stored below the node (a
  // polygon object's point and polygon data).
  virtual void copyUndoDataTo(BaseList2D& /*target*/) const {}
  // Redirects this node's own links (container, layer) through the translation.
  virtual void translateLinks(const std::function<ILinkTarget*(ILinkTarget*)>& translate);
  // Ends a copy: the links of every copy made in the context that name a copied node now name its
  // copy; with `keepSelection` the copies are selected where their originals are.
  static void finishClone(const CloneContext& context, bool keepSelection);
  // Frees the shaders; derived destructors free what they own below the node the same way, first.
  void releaseShaders();

private:
  ChangeForwarder m_changes{*this};
  String m_name;
  BaseContainer m_data;
  UInt32 m_bits = 0;
  std::map<Int32, std::vector<char>> m_appData;
  UInt64 m_guid;
  GeMarker m_marker;
  BaseLink m_layer;
  std::unique_ptr<GeListHead> m_shaders;
  std::unique_ptr<NodeData> m_nodeData;
  std::shared_ptr<LinkAnchor> m_anchor;
  bool m_selected = false;
  String m_fileReference;
};

// The state of one GetClone: its flags and the copies made so far, by original.
struct CloneContext {
  Int32 flags = 0;
  std::unordered_map<const BaseList2D*, BaseList2D*> copies;
};

}  // namespace kvhost
