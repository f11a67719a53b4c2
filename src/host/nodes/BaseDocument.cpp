/*
 * Holds a document's objects, materials, layers, render data and scene hooks, and does the work
 * that spans them: copying, inserting, selecting, executing and messaging. The active nodes are
 * kept as links beside the lists, while each node carries its own selected state; select keeps the
 * two in step. A copy is built in stages, nodes first, then links, then the hooks' own data,
 * because each stage needs the one before it finished. Execution takes the scene hooks through a
 * fixed cycle of initialise, enlist, execute and free.
 */
#include "host/nodes/BaseDocument.h"

#include <algorithm>
#include <set>

#include "host/HostState.h"
#include "host/nodes/AliasTrans.h"
#include "host/nodes/AtomArray.h"
#include "host/nodes/BaseMaterial.h"
#include "host/nodes/BaseObject.h"
#include "host/nodes/BaseSceneHook.h"
#include "host/nodes/BaseShader.h"
#include "host/nodes/BaseTag.h"
#include "host/nodes/Hierarchy.h"
#include "host/nodes/LayerObject.h"
#include "host/nodes/NodeFactory.h"
#include "host/nodes/PriorityList.h"
#include "host/nodes/RenderData.h"
#include "host/nodes/SceneHookData.h"
#include "host/nodes/TextureTag.h"
#include "logging/Log.h"

namespace kvhost {
namespace {

// Calls `visit` for every object of a tree in document order (depth first, parents before their
// children), caches left out.
template <typename Visit>
void forEachObject(BaseObject* first, Visit&& visit) {
  // An explicit stack replaces recursion, so deep trees cost no call stack. Siblings are pushed in
  // reverse so that the first one is popped first: for A with children B and C, followed by D, the
  // stack starts as D, A; visiting A leaves D, C, B, and the order becomes A, B, C, D.
  std::vector<BaseObject*> pending;
  for (BaseObject* o = first; o != nullptr; o = o->GetNext()) {
    pending.push_back(o);
  }
  std::reverse(pending.begin(), pending.end());
  while (!pending.empty()) {
    BaseObject* object = pending.back();
    pending.pop_back();
    visit(object);
    // Children are read after the visit, so the visited object must survive it, and so must the
    // objects still on the stack.
    std::vector<BaseObject*> children;
    for (BaseObject* child = object->GetDown(); child != nullptr; child = child->GetNext()) {
      children.push_back(child);
    }
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
}

}  // namespace

BaseDocument* BaseDocument::Alloc() {
  auto* document =
      static_cast<BaseDocument*>(NodeFactory::allocate(kTypeDocument, NodeKind::Document, "BaseDocument::Alloc"));
  if (document != nullptr) {
    // cloneAtom does not come through here; it attaches the hooks itself once the nodes are
    // copied.
    document->attachRegisteredSceneHooks();
  }
  return document;
}

void BaseDocument::Free(BaseDocument*& document) {
  delete document;
  document = nullptr;
}

BaseDocument::~BaseDocument() {
  // Counting stops and the host forgets the document before the lists are emptied, so neither
  // deals with a half-emptied document. The hooks go first, while the objects and materials they
  // may refer to still exist.
  setCountingChanges(false);
  HostState::instance().forgetDocument(this);
  m_sceneHooks.FlushAll();
  m_objects.FlushAll();
  m_materials.FlushAll();
  m_renderData.FlushAll();
  m_layers.FlushAll();
}

std::vector<Int32> BaseDocument::cloneFlags() const {
  std::lock_guard lock(m_cloneFlagsMutex);
  return m_cloneFlags;
}

// Builds the copy in an order that matters: own state, node lists, scene hooks, links, and last
// the hooks' CopyTo. The map in the context grows through the first stages and is what the last
// two read.
C4DAtom* BaseDocument::cloneAtom(Int32 flags) const {
  {
    // The inner scope lets the lock go before the long copy starts. The flags are recorded even
    // when the copy then fails.
    std::lock_guard lock(m_cloneFlagsMutex);
    m_cloneFlags.push_back(flags);
  }
  // Owned here until the release at the end, so an early exit deletes the unfinished copy.
  std::unique_ptr<BaseDocument> copy(static_cast<BaseDocument*>(NodeFactory::create(typeInfoPointer())));
  if (!copy) {
    return nullptr;
  }
  // Filling the copy is not to count as changes to it; counting starts again just before it is
  // handed out.
  copy->setCountingChanges(false);
  copyOwnStateTo(*copy, flags);
  copy->m_path = m_path;
  copy->m_time = m_time;
  copy->m_fps = m_fps;
  // These four links still point at the source's nodes. translateLinks is what exchanges them for
  // the copies.
  copy->m_activeRenderData = m_activeRenderData;
  copy->m_activeObject = m_activeObject;
  copy->m_activeTag = m_activeTag;
  copy->m_activeMaterial = m_activeMaterial;

  CloneContext context;
  context.flags = flags;
  // The document enters the map itself, so that a link to the source document can become a link to
  // the copy.
  context.copies[this] = copy.get();
  // Walks the top level of a list only and leaves what hangs below to cloneWith. A node that
  // cannot be cloned is left out, and the rest still follow.
  const auto copyList = [&](const GeListHead& from, GeListHead& to) {
    for (auto* node = static_cast<BaseList2D*>(from.GetFirst()); node != nullptr; node = node->GetNext()) {
      if (BaseList2D* made = cloneWith(*node, context)) {
        to.InsertLast(made);
      }
    }
  };
  copyList(m_objects, copy->m_objects);
  copyList(m_materials, copy->m_materials);
  copyList(m_layers, copy->m_layers);
  copyList(m_renderData, copy->m_renderData);
  // The copy's own hooks come from their allocators; a hook a fixture attached is copied as a node.
  copy->attachRegisteredSceneHooks();
  for (BaseSceneHook* hook = GetFirstSceneHook(); hook != nullptr; hook = hook->GetNext()) {
    // Hooks are paired by type id, which works because a document takes only one hook of each id.
    BaseSceneHook* made = copy->FindSceneHook(hook->GetType());
    if (made == nullptr) {
      made = static_cast<BaseSceneHook*>(cloneWith(*hook, context));
      if (made != nullptr) {
        copy->m_sceneHooks.InsertLast(made);
      }
    }
    if (made != nullptr) {
      // Pairs the hooks for the translation, including those the allocators made, which cloneWith
      // never saw.
      context.copies[hook] = made;
    }
  }
  // Must wait until the lists and hooks are done: a link may point to a node copied later than the
  // one holding it.
  finishClone(context, true);
  AliasTrans translation(context);
  for (BaseSceneHook* hook = GetFirstSceneHook(); hook != nullptr; hook = hook->GetNext()) {
    BaseSceneHook* made = copy->FindSceneHook(hook->GetType());
    // The null and type checks come first, so CopyTo runs only for a pair that both have node data
    // and a type NodeTypes knows. A refusal is logged and does not fail the copy.
    if (hook->GetNodeData() != nullptr && made != nullptr && made->GetNodeData() != nullptr &&
        NodeTypes::find(hook->GetType()) != nullptr &&
        !hook->GetNodeData()->CopyTo(made->GetNodeData(), hook, made, flags, &translation)) {
      LOG(WARNING) << "[Host] GetClone: the scene hook " << hook->GetType() << " refused to copy; the copy keeps its new hook";
    }
  }
  copy->setCountingChanges(true);
  return copy.release();
}

void BaseDocument::translateLinks(const std::function<ILinkTarget*(ILinkTarget*)>& translate) {
  BaseList2D::translateLinks(translate);
  for (BaseLink* link : {&m_activeRenderData, &m_activeObject, &m_activeTag, &m_activeMaterial}) {
    if (ILinkTarget* target = link->target()) {
      // A target without a replacement keeps its link unchanged instead of losing it.
      if (ILinkTarget* replacement = translate(target)) {
        link->SetLink(replacement);
      }
    }
  }
}

// The depth test keeps longer ids that merely begin with the time or name id out of these
// branches; they go to the base class.
Bool BaseDocument::readParameter(const DescID& id, GeData& data) const {
  if (id.GetDepth() == 1 && id.GetFirstLevelId() == kDocumentTime) {
    data = GeData(m_time);
    return true;
  }
  if (id.GetDepth() == 1 && id.GetFirstLevelId() == kDocumentName) {
    data = GeData(GetName());
    return true;
  }
  return BaseList2D::readParameter(id, data);
}

Bool BaseDocument::writeParameter(const DescID& id, const GeData& data) {
  if (id.GetDepth() == 1 && id.GetFirstLevelId() == kDocumentTime) {
    // A value of another type is refused, not converted, and the document stays unmarked.
    if (data.GetType() != kDataTime) {
      return false;
    }
    SetTime(data.GetTime());
    return true;
  }
  if (id.GetDepth() == 1 && id.GetFirstLevelId() == kDocumentName) {
    if (data.GetType() != kDataString) {
      return false;
    }
    SetName(data.GetString());
    return true;
  }
  return BaseList2D::writeParameter(id, data);
}

void BaseDocument::SetTime(const BaseTime& time) {
  m_time = time;
  markChanged(kDirtyData);
}

void BaseDocument::SetFps(Int32 fps) {
  // A refused rate leaves the old one in place and marks no change.
  if (fps < 1) {
    LOG(WARNING) << "[Host] SetFps: a frame rate of " << fps << " is refused";
    return;
  }
  m_fps = fps;
  markChanged(kDirtyData);
}

namespace {

// The generator gives way to its cache's root (see Polygonize); answers the root.
BaseObject* replaceByCache(BaseObject* generator) {
  // From here the root is no longer the generator's, so freeing the generator at the end does not
  // take it along.
  BaseObject* root = generator->takeCache();
  root->SetName(generator->GetName());
  // The root's matrix was relative to the generator, and it now stands where the generator stood,
  // so the two are combined. With no rotation or scale, a generator at (0, 100, 0) and a root at
  // (10, 0, 0) give (10, 100, 0).
  root->SetMl(generator->GetMl() * root->GetMl());
  for (BaseTag* tag = generator->GetFirstTag(); tag != nullptr; tag = tag->GetNext()) {
    if (auto* copy = static_cast<BaseTag*>(tag->GetClone(0))) {
      // Each copy goes behind the root's last tag, which keeps the generator's tag order and puts
      // the root's own tags first. Clones are used because the originals go with the generator.
      root->InsertTag(copy, root->GetLastTag());
    }
  }
  // Asks for the first child anew each round, since the one handled has left the list. Children
  // with kBitControlObject are freed; the others move under the root in their old order.
  while (BaseObject* child = generator->GetDown()) {
    child->Remove();
    if (child->GetBit(kBitControlObject)) {
      BaseObject::Free(child);
    } else {
      child->InsertUnderLast(root);
    }
  }
  // The generator marks the place, so the root must be inserted before the generator is removed.
  root->InsertAfter(generator);
  generator->Remove();
  BaseObject::Free(generator);
  return root;
}

}  // namespace

// Works on a clone, so the document itself is not changed; the caller gets the clone to own. Only
// objects of the clone that hold a cache are replaced, and no cache is built here.
BaseDocument* BaseDocument::Polygonize(Bool /*keepAnimation*/) const {
  auto* copy = static_cast<BaseDocument*>(GetClone(0));
  if (copy == nullptr) {
    return nullptr;
  }
  std::vector<BaseObject*> pending;
  for (BaseObject* o = copy->GetFirstObject(); o != nullptr; o = o->GetNext()) {
    pending.push_back(o);
  }
  while (!pending.empty()) {
    BaseObject* object = pending.back();
    pending.pop_back();
    // A cache's root may be a generator with a cache of its own, so replacing goes on until an
    // object without one stands there.
    while (object->GetCache() != nullptr) {
      object = replaceByCache(object);
    }
    // Read after the replacement, so this covers the cache's children as well as those moved over
    // from the generator. The pending pointers stay valid because only the object just popped is
    // ever freed with its input children, which are not pending yet.
    for (BaseObject* child = object->GetDown(); child != nullptr; child = child->GetNext()) {
      pending.push_back(child);
    }
  }
  return copy;
}

BaseDocument* BaseDocument::GetNext() const {
  // The order is that of the host's open documents: with A and B open, A answers B, and B answers
  // none. A document that is not open has no next one.
  const auto open = HostState::instance().openDocuments();
  const auto it = std::find(open.begin(), open.end(), this);
  return it == open.end() || it + 1 == open.end() ? nullptr : *(it + 1);
}

BaseObject* BaseDocument::GetFirstObject() const { return static_cast<BaseObject*>(m_objects.GetFirst()); }

// A predecessor fixes the place and must be a direct child of the given parent, so with no parent
// it must be a top-level object. Without one the object becomes the first child or the first
// top-level object. Both checks run before anything moves.
Bool BaseDocument::InsertObject(BaseObject* object, BaseObject* parent, BaseObject* pred) {
  if (object == nullptr) {
    return false;
  }
  if (parent != nullptr && (parent->GetListHead() != &m_objects)) {
    LOG(WARNING) << "[Host] InsertObject: the parent is not in this document's object tree";
    return false;
  }
  if (pred != nullptr) {
    if (pred->GetListHead() != &m_objects || pred->GetUp() != parent) {
      LOG(WARNING) << "[Host] InsertObject: the predecessor is not a child of the parent";
      return false;
    }
    return object->InsertAfter(pred);
  }
  return parent ? object->InsertUnder(parent) : m_objects.InsertFirst(object);
}

BaseMaterial* BaseDocument::GetFirstMaterial() const {
  return static_cast<BaseMaterial*>(m_materials.GetFirst());
}

Bool BaseDocument::InsertMaterial(BaseMaterial* material, BaseMaterial* pred, Bool checkNames) {
  if (material == nullptr) {
    return false;
  }
  if (pred != nullptr && pred->GetListHead() != &m_materials) {
    LOG(WARNING) << "[Host] InsertMaterial: the predecessor is not a material of this document";
    return false;
  }
  // Checked before the renaming below, so a refused material keeps its name.
  if (material->isInserted()) {
    LOG(WARNING) << "[Host] InsertMaterial: the material is already inserted";
    return false;
  }
  if (checkNames) {
    std::set<String> names;
    for (BaseMaterial* other = GetFirstMaterial(); other != nullptr; other = other->GetNext()) {
      names.insert(other->GetName());
    }
    if (names.count(material->GetName()) != 0) {
      // Takes the first free number: with "Mat" and "Mat.1" present, a new "Mat" tries "Mat.1",
      // finds it taken and becomes "Mat.2".
      for (Int64 n = 1;; ++n) {
        const String candidate = material->GetName() + "." + String::IntToString(n);
        if (names.count(candidate) == 0) {
          material->SetName(candidate);
          break;
        }
      }
    }
  }
  return pred ? material->InsertAfter(pred) : m_materials.InsertFirst(material);
}

RenderData* BaseDocument::GetFirstRenderData() const {
  return static_cast<RenderData*>(m_renderData.GetFirst());
}

Bool BaseDocument::InsertRenderData(RenderData* renderData, RenderData* parent, RenderData* pred) {
  if (renderData == nullptr) {
    return false;
  }
  // The rules of InsertObject: both must be in this document's list, and the predecessor must sit
  // directly under the given parent, or at top level when there is none.
  if ((parent && parent->GetListHead() != &m_renderData) ||
      (pred && (pred->GetListHead() != &m_renderData || pred->GetUp() != parent))) {
    LOG(WARNING) << "[Host] InsertRenderData: the parent or predecessor is not in this document";
    return false;
  }
  if (pred) {
    return renderData->InsertAfter(pred);
  }
  return parent ? renderData->InsertUnder(parent) : m_renderData.InsertFirst(renderData);
}

RenderData* BaseDocument::GetActiveRenderData() const {
  return static_cast<RenderData*>(m_activeRenderData.GetLink(this, kTypeRenderData));
}

void BaseDocument::SetActiveRenderData(RenderData* renderData) {
  m_activeRenderData.SetLink(renderData);
  markChanged(kDirtyData);
}

// Shared by objects, tags and materials: `slot` is the link to the active node, and `deselectAll`
// walks whatever nodes that kind needs. A node of another document is refused before anything
// changes.
void BaseDocument::select(BaseLink& slot, BaseList2D* node, Int32 mode, const std::function<void()>& deselectAll) {
  if (node && node->GetDocument() != this) {
    LOG(WARNING) << "[Host] a " << node->GetTypeName().utf8() << " of another document cannot be selected here";
    return;
  }
  switch (mode) {
    case kSelectionNew:
      // Clears first and selects afterwards, so the node may have been selected before. A null
      // node thus empties the selection and the slot.
      deselectAll();
      if (node) {
        node->setSelected(true);
      }
      slot.SetLink(node);
      break;
    case kSelectionAdd:
      if (node) {
        node->setSelected(true);
        slot.SetLink(node);
      }
      break;
    case kSelectionRemove:
      if (node) {
        node->setSelected(false);
        // Only removing the active node empties the slot. No other selected node moves up, so
        // there can be selected nodes and no active one.
        if (slot.target() == node) {
          slot.SetLink(nullptr);
        }
      }
      break;
    default:
      LOG(WARNING) << "[Host] selection mode " << mode << " is unknown";
      // Returns past the change mark, as nothing was altered.
      return;
  }
  markChanged(kDirtySelect);
}

BaseObject* BaseDocument::GetActiveObject() const {
  return static_cast<BaseObject*>(m_activeObject.GetLink(this, kObjectBase));
}

void BaseDocument::SetActiveObject(BaseObject* object, Int32 mode) {
  select(m_activeObject, object, mode, [&] {
    forEachObject(GetFirstObject(), [](BaseObject* o) { o->setSelected(false); });
  });
}

BaseTag* BaseDocument::GetActiveTag() const {
  auto* node = m_activeTag.GetLink(this);
  // The link may hold any kind of node, so the kind is checked before the cast.
  return node && node->typeInfo().kind == NodeKind::Tag ? static_cast<BaseTag*>(node) : nullptr;
}

void BaseDocument::SetActiveTag(BaseTag* tag, Int32 mode) {
  // Clears tags on every object of the document, not just on the new tag's object; the objects'
  // own selection is untouched.
  select(m_activeTag, tag, mode, [&] {
    forEachObject(GetFirstObject(), [](BaseObject* o) {
      for (BaseTag* t = o->GetFirstTag(); t != nullptr; t = t->GetNext()) {
        t->setSelected(false);
      }
    });
  });
}

BaseMaterial* BaseDocument::GetActiveMaterial() const {
  auto* node = m_activeMaterial.GetLink(this);
  return node && node->typeInfo().kind == NodeKind::Material ? static_cast<BaseMaterial*>(node) : nullptr;
}

void BaseDocument::SetActiveMaterial(BaseMaterial* material, Int32 mode) {
  select(m_activeMaterial, material, mode, [&] {
    for (BaseMaterial* m = GetFirstMaterial(); m != nullptr; m = m->GetNext()) {
      m->setSelected(false);
    }
  });
}

void BaseDocument::GetActiveObjects(AtomArray& objects, Int32 flags) const {
  collectActiveObjects(objects, (flags & kActiveObjectsChildren) != 0, 0);
}

void BaseDocument::GetActivePolygonObjects(AtomArray& objects, Bool children) const {
  collectActiveObjects(objects, children, kObjectPolygon);
}

// Lists selected objects in document order, replacing what the array held. A `type` of 0 accepts
// all types. Without `children`, an object is left out when any ancestor is selected, whatever
// that ancestor's type: with A and its child B both selected, the answer is A alone, and with
// `children` it is A, B.
void BaseDocument::collectActiveObjects(AtomArray& objects, bool children, Int32 type) const {
  objects.Flush();
  forEachObject(GetFirstObject(), [&](BaseObject* o) {
    if (!o->isSelected() || (type != 0 && !o->IsInstanceOf(type))) {
      return;
    }
    if (!children) {
      for (BaseObject* above = o->GetUp(); above != nullptr; above = above->GetUp()) {
        if (above->isSelected()) {
          return;
        }
      }
    }
    objects.Append(o);
  });
}

void BaseDocument::GetActiveMaterials(AtomArray& materials) const {
  materials.Flush();
  for (BaseMaterial* m = GetFirstMaterial(); m != nullptr; m = m->GetNext()) {
    if (m->isSelected()) {
      materials.Append(m);
    }
  }
}

void BaseDocument::SetDocumentPath(const Filename& path) {
  m_path = path;
  markChanged(kDirtyData);
}

BaseSceneHook* BaseDocument::FindSceneHook(Int32 id) const {
  for (auto* hook = static_cast<BaseSceneHook*>(m_sceneHooks.GetFirst()); hook != nullptr; hook = hook->GetNext()) {
    if (hook->GetType() == id) {
      return hook;
    }
  }
  return nullptr;
}

Bool BaseDocument::attachSceneHook(BaseSceneHook* hook) {
  // Keeps the ids unique, on which FindSceneHook and the pairing in cloneAtom rely. A refused hook
  // is not inserted.
  if (hook == nullptr || FindSceneHook(hook->GetType()) != nullptr) {
    LOG(WARNING) << "[Host] attachSceneHook: no hook, or the document has one of that id";
    return false;
  }
  return m_sceneHooks.InsertLast(hook);
}

BaseSceneHook* BaseDocument::GetFirstSceneHook() const {
  return static_cast<BaseSceneHook*>(m_sceneHooks.GetFirst());
}

void BaseDocument::attachRegisteredSceneHooks() {
  for (const auto& type : NodeTypes::registeredOfKind(NodeKind::SceneHook)) {
    // Skipping ids already present means a repeated call adds no second hook.
    if (FindSceneHook(type->id) != nullptr) {
      continue;
    }
    auto* hook = static_cast<BaseSceneHook*>(NodeFactory::make(type));
    if (hook == nullptr) {
      LOG(WARNING) << "[Host] the scene hook " << type->id << " could not be made for a document";
      continue;
    }
    m_sceneHooks.InsertLast(hook);
  }
}

Bool BaseDocument::ExecutePasses(BaseThread* thread, Bool animation, Bool expressions, Bool caches, Int32 buildFlags) {
  m_passesCalls.push_back({thread, animation, expressions, caches, buildFlags});
  // Caches are built before the hooks run, so the hooks meet the finished ones.
  if (caches) {
    buildDocumentCaches(*this);
  }
  // Animation and expressions act here only as bits passed to the hooks. With animation and caches
  // set, they receive EXECUTIONFLAGS_ANIMATION | EXECUTIONFLAGS_CACHEBUILDING.
  const Int32 flags = (animation ? EXECUTIONFLAGS_ANIMATION : 0) | (expressions ? EXECUTIONFLAGS_EXPRESSIONS : 0) |
                      (caches ? EXECUTIONFLAGS_CACHEBUILDING : 0);
  return executeSceneHooks(thread, flags);
}

// Runs each stage for all hooks before the next one begins. A hook whose InitSceneHook answers
// false takes part in none of the later stages, FreeSceneHook included.
Bool BaseDocument::executeSceneHooks(BaseThread* thread, Int32 flags) {
  auto list = std::make_shared<PriorityList>();
  std::vector<std::pair<BaseSceneHook*, SceneHookData*>> initialised;
  for (BaseSceneHook* hook = GetFirstSceneHook(); hook != nullptr; hook = hook->GetNext()) {
    auto* data = dynamic_cast<SceneHookData*>(hook->GetNodeData());
    if (data != nullptr && data->InitSceneHook(hook, this, thread)) {
      initialised.emplace_back(hook, data);
    }
  }
  for (const auto& [hook, data] : initialised) {
    data->AddToExecution(hook, list.get());
  }
  Bool ok = true;
  // Hooks run by their entries in the list, not by their place in the document: one without an
  // entry does not execute, and one with two entries executes twice, each time with that entry's
  // priority.
  for (const PriorityEntry& entry : list->executionOrder()) {
    const auto it = std::find_if(initialised.begin(), initialised.end(),
                                 [&](const auto& hook) { return hook.first == entry.node; });
    if (it == initialised.end()) {
      LOG(WARNING) << "[Host] the execution list names a node that is no initialised scene hook of this document";
      continue;
    }
    // Execute stands left of the && so that it still runs after an earlier hook failed; one
    // failure makes the whole answer false.
    ok = it->second->Execute(it->first, this, thread, entry.priority, flags) == EXECUTIONRESULT_OK && ok;
  }
  // Frees every initialised hook, also one that failed to execute or never enlisted.
  for (const auto& [hook, data] : initialised) {
    data->FreeSceneHook(hook, this);
  }
  // Kept after the run, until the next execution replaces it.
  m_lastExecution = std::move(list);
  return ok;
}

Bool BaseDocument::drawSceneHooks(BaseDraw* view, Int32 flags) {
  Bool ok = true;
  for (BaseSceneHook* hook = GetFirstSceneHook(); hook != nullptr; hook = hook->GetNext()) {
    if (auto* data = dynamic_cast<SceneHookData*>(hook->GetNodeData())) {
      // As in execution, a hook that fails does not keep the following ones from drawing.
      ok = data->Draw(hook, this, view, flags) && ok;
    }
  }
  return ok;
}

namespace {

// A node, then its shaders (and the shaders below them), as links.
void collectWithShaders(BaseList2D* node, std::vector<BaseLink>& out) {
  out.emplace_back().SetLink(node);
  std::vector<BaseList2D*> pending;
  for (BaseShader* s = node->GetFirstShader(); s != nullptr; s = s->GetNext()) {
    pending.push_back(s);
  }
  std::reverse(pending.begin(), pending.end());
  while (!pending.empty()) {
    BaseList2D* shader = pending.back();
    pending.pop_back();
    out.emplace_back().SetLink(shader);
    std::vector<BaseList2D*> below;
    for (BaseList2D* c = shader->GetDown(); c != nullptr; c = c->GetNext()) {
      below.push_back(c);
    }
    pending.insert(pending.end(), below.rbegin(), below.rend());
  }
}

// Every node of a tree, parents first.
template <typename Visit>
void forEachInTree(BaseList2D* first, Visit&& visit) {
  // Recurses once per level of depth. The next sibling is read after the visit and the descent, so
  // the visit must not free the node.
  for (BaseList2D* node = first; node != nullptr; node = node->GetNext()) {
    visit(node);
    forEachInTree(node->GetDown(), visit);
  }
}

}  // namespace

// Gathers all receivers first and sends afterwards, so handlers can change the document without
// disturbing the walk. Nodes added by a handler are not reached by this send. The order is scene
// hooks, objects with their tags, materials, layers, then render data with video posts and
// multipasses; shaders follow their owner. All receivers get the same `data` pointer, so one can
// see what an earlier one wrote.
void BaseDocument::sendToEveryNode(Int32 id, void* data) {
  // Links, so a node a handler frees on the way is skipped rather than reached.
  std::vector<BaseLink> nodes;
  for (BaseSceneHook* hook = GetFirstSceneHook(); hook != nullptr; hook = hook->GetNext()) {
    nodes.emplace_back().SetLink(hook);
  }
  forEachObject(GetFirstObject(), [&](BaseObject* o) {
    collectWithShaders(o, nodes);
    for (BaseTag* t = o->GetFirstTag(); t != nullptr; t = t->GetNext()) {
      collectWithShaders(t, nodes);
    }
  });
  for (BaseMaterial* m = GetFirstMaterial(); m != nullptr; m = m->GetNext()) {
    collectWithShaders(m, nodes);
  }
  forEachInTree(static_cast<BaseList2D*>(m_layers.GetFirst()), [&](BaseList2D* layer) { collectWithShaders(layer, nodes); });
  forEachInTree(GetFirstRenderData(), [&](BaseList2D* node) {
    collectWithShaders(node, nodes);
    auto* renderData = static_cast<RenderData*>(node);
    for (BaseList2D* v = renderData->GetFirstVideoPost(); v != nullptr; v = v->GetNext()) {
      collectWithShaders(v, nodes);
    }
    for (BaseList2D* p = renderData->GetFirstMultipass(); p != nullptr; p = p->GetNext()) {
      collectWithShaders(p, nodes);
    }
  });
  for (const BaseLink& link : nodes) {
    if (ILinkTarget* target = link.target()) {
      target->linkNode()->Message(id, data);
    }
  }
}

// Searches the whole document at each call, in document order, and answers an empty list for a
// material outside any document. Two tags on one object that use this material are both listed.
std::vector<TextureTag*> BaseMaterial::GetTextureTags() const {
  std::vector<TextureTag*> tags;
  const BaseDocument* document = GetDocument();
  if (document == nullptr) {
    return tags;
  }
  forEachObject(document->GetFirstObject(), [&](BaseObject* o) {
    for (BaseTag* t = o->GetFirstTag(); t != nullptr; t = t->GetNext()) {
      // The type test must come first, as it is what makes the cast to TextureTag valid.
      if (t->GetType() == kTagTexture && static_cast<TextureTag*>(t)->GetMaterial() == this) {
        tags.push_back(static_cast<TextureTag*>(t));
      }
    }
  });
  return tags;
}

BaseDocument* GetFirstDocument() {
  // GetNext searches the same list, so starting here and following it reaches each open document.
  const auto open = HostState::instance().openDocuments();
  return open.empty() ? nullptr : open.front();
}

BaseDocument* GetActiveDocument() { return HostState::instance().activeDocument(); }

void SetActiveDocument(BaseDocument* document) { HostState::instance().setActiveDocument(document); }

}  // namespace kvhost
