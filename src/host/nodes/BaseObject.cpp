/*
 * Keeps an object's matrix, modes, tags and caches, and copies them for clones. A cache root has
 * no parent; its m_cacheOwner points back to the object holding it, and the upward walks (GetMg,
 * GetCacheParent, treeOwner) cross from cache to generator through that pointer. The owner's slot
 * and the root's back pointer must therefore change together, which installCache, takeCache and
 * the destructor see to. Setters mark the matching dirty kind even when the value stays the same.
 */
#include "host/nodes/BaseObject.h"

#include "host/nodes/BaseTag.h"
#include "host/nodes/NodeFactory.h"
#include "logging/Log.h"

namespace kvhost {

BaseObject::BaseObject(std::shared_ptr<const NodeTypeInfo> type) : BaseList2D(std::move(type)) {}

BaseObject::~BaseObject() {
  // Must come first: deleting the caches below runs their destructors, which still find this
  // object as owner, clear its slot and call markChanged on it.
  setCountingChanges(false);
  if (m_cacheOwner != nullptr) {
    // A cache root freed on its own: its generator no longer has that cache.
    for (BaseObject** slot : {&m_cacheOwner->m_cache, &m_cacheOwner->m_deformCache}) {
      if (*slot == this) {
        *slot = nullptr;
        m_cacheOwner->markChanged(kDirtyCache);
      }
    }
  }
  m_tags.FlushAll();
  delete m_cache;
  m_cache = nullptr;
  delete m_deformCache;
  m_deformCache = nullptr;
  releaseShaders();
}

BaseObject* BaseObject::Alloc(Int32 type) {
  return static_cast<BaseObject*>(NodeFactory::allocate(type, NodeKind::Object, "BaseObject::Alloc"));
}

void BaseObject::Free(BaseObject*& object) {
  delete object;
  object = nullptr;
}

void BaseObject::SetMl(const Matrix& local) {
  m_local = local;
  markChanged(kDirtyMatrix);
}

// Walks upwards, multiplying each ancestor's local matrix on the left. Nothing is stored, so a
// moved ancestor shows at the next call. For an object L under a cache root R held by generator G,
// the result is G * R * L, continued through the parents of G.
Matrix BaseObject::GetMg() const {
  Matrix global = m_local;
  const BaseObject* node = this;
  while (true) {
    if (const BaseObject* parent = node->GetUp()) {
      global = parent->m_local * global;
      node = parent;
    } else if (node->m_cacheOwner != nullptr) {
      global = node->m_cacheOwner->m_local * global;
      node = node->m_cacheOwner;
    } else {
      return global;
    }
  }
}

BaseObject* BaseObject::GetCacheParent() const {
  const BaseObject* top = this;
  // Only the root of a cache carries the back pointer, so a deeper object has to climb to its top
  // first.
  while (top->GetUp() != nullptr) {
    top = top->GetUp();
  }
  return top->m_cacheOwner;
}

BaseList2D* BaseObject::treeOwner() const {
  const BaseObject* top = this;
  while (top->GetUp() != nullptr) {
    top = top->GetUp();
  }
  // Outside a cache the base class answers, so unlike GetCacheParent this also yields an owner
  // that is no cache parent.
  return top->m_cacheOwner ? top->m_cacheOwner : GeListNode::treeOwner();
}

Bool BaseObject::setMode(Int32& slot, Int32 mode, const char* operation) {
  if (mode < kModeOn || mode > kModeUndefined) {
    LOG(WARNING) << "[Host] " << operation << ": " << mode << " is no mode";
    return false;
  }
  slot = mode;
  markChanged(kDirtyData);
  return true;
}

Bool BaseObject::SetRenderMode(Int32 mode) { return setMode(m_renderMode, mode, "SetRenderMode"); }

Bool BaseObject::SetEditorMode(Int32 mode) { return setMode(m_editorMode, mode, "SetEditorMode"); }

void BaseObject::SetDeformMode(Bool enabled) {
  m_enabled = enabled;
  markChanged(kDirtyData);
}

void BaseObject::SetUniqueIP(Int32 ip) {
  m_uniqueIp = ip;
  markChanged(kDirtyData);
}

BaseTag* BaseObject::GetFirstTag() const { return static_cast<BaseTag*>(m_tags.GetFirst()); }

BaseTag* BaseObject::GetLastTag() const { return static_cast<BaseTag*>(m_tags.GetLast()); }

BaseTag* BaseObject::GetTag(Int32 type, Int32 nr) const {
  Int32 seen = 0;
  for (BaseTag* tag = GetFirstTag(); tag != nullptr; tag = tag->GetNext()) {
    // The type test runs first, so only matching tags are counted. With types A, B, A and nr 1,
    // the first A compares 0, B is skipped and the second A compares 1 and is returned. A negative
    // nr matches nothing.
    if (tag->GetType() == type && seen++ == nr) {
      return tag;
    }
  }
  return nullptr;
}

BaseTag* BaseObject::MakeTag(Int32 type, BaseTag* pred) {
  BaseTag* tag = BaseTag::Alloc(type);
  if (tag == nullptr) {
    return nullptr;
  }
  if (!InsertTag(tag, pred)) {
    BaseTag::Free(tag);
  }
  return tag;
}

Bool BaseObject::InsertTag(BaseTag* tag, BaseTag* pred) {
  if (tag == nullptr) {
    return false;
  }
  if (pred == nullptr) {
    return m_tags.InsertFirst(tag);
  }
  if (pred->GetListHead() != &m_tags) {
    LOG(WARNING) << "[Host] InsertTag: the predecessor is no tag of this object";
    return false;
  }
  return tag->InsertAfter(pred);
}

void BaseObject::KillTag(Int32 type, Int32 nr) {
  BaseTag* tag = GetTag(type, nr);
  BaseTag::Free(tag);
}

// Shared by both cache slots. Every check runs before anything is changed, so after false the old
// cache is still installed and the caller still owns `root`.
Bool BaseObject::installCache(BaseObject*& slot, BaseObject* root, const char* operation) {
  if (root != nullptr) {
    if (root->isInserted() || root->m_cacheOwner != nullptr || root == slot) {
      LOG(WARNING) << "[Host] " << operation << ": the cache root already lies in a tree or a cache";
      return false;
    }
    // Climbs through parents and cache owners; accepting a root found on the way would make the
    // object own its own ancestor, a cycle that no destructor could unwind.
    for (const BaseList2D* above = this; above != nullptr;) {
      if (above == root) {
        LOG(WARNING) << "[Host] " << operation << ": the object lies inside the new cache";
        return false;
      }
      above = above->GetUp() ? above->GetUp() : above->treeOwner();
    }
  }
  BaseObject* old = slot;
  slot = root;
  if (root != nullptr) {
    root->m_cacheOwner = this;
  }
  // The old root is detached before it is deleted, so its destructor skips the handling of a cache
  // freed on its own.
  if (old != nullptr) {
    old->m_cacheOwner = nullptr;
    delete old;
  }
  markChanged(kDirtyCache);
  return true;
}

Bool BaseObject::setCache(BaseObject* root) { return installCache(m_cache, root, "setCache"); }

Bool BaseObject::setDeformCache(BaseObject* root) { return installCache(m_deformCache, root, "setDeformCache"); }

BaseObject* BaseObject::takeCache() {
  BaseObject* cache = m_cache;
  if (cache != nullptr) {
    // Without this the root would still count as cached: setCache would refuse it elsewhere, and
    // GetMg would go on applying the former generator's matrix.
    cache->m_cacheOwner = nullptr;
    m_cache = nullptr;
    markChanged(kDirtyCache);
  }
  return cache;
}

void BaseObject::copyOwnStateTo(BaseList2D& copy, Int32 flags) const {
  BaseList2D::copyOwnStateTo(copy, flags);
  auto& object = static_cast<BaseObject&>(copy);
  // Fields are written directly rather than through the setters, so no change is marked here.
  object.m_local = m_local;
  object.m_renderMode = m_renderMode;
  object.m_editorMode = m_editorMode;
  object.m_enabled = m_enabled;
  object.m_uniqueIp = m_uniqueIp;
  object.m_generatorVisible = m_generatorVisible;
  object.m_cacheBuilder = m_cacheBuilder;
}

void BaseObject::copyStructureTo(BaseList2D& copy, CloneContext& context) const {
  BaseList2D::copyStructureTo(copy, context);
  auto& object = static_cast<BaseObject&>(copy);
  BaseTag* last = nullptr;
  for (BaseTag* tag = GetFirstTag(); tag != nullptr; tag = tag->GetNext()) {
    if ((context.flags & kCopyNoTags) && !isDataTag(tag->GetType())) {
      continue;
    }
    if (auto* tagCopy = static_cast<BaseTag*>(cloneWith(*tag, context))) {
      object.InsertTag(tagCopy, last);
      // Moves on only after a copy was made, so order survives gaps: with A, B, C and B left out,
      // C goes in after the copy of A.
      last = tagCopy;
    }
  }
  // Caches are copied with the same context, so its flags hold inside them and links between the
  // copied trees can be redirected.
  for (auto [source, slot] : {std::pair{m_cache, &object.m_cache}, std::pair{m_deformCache, &object.m_deformCache}}) {
    if (source != nullptr) {
      if (auto* cacheCopy = static_cast<BaseObject*>(cloneWith(*source, context))) {
        object.installCache(*slot, cacheCopy, "GetClone");
      }
    }
  }
}

}  // namespace kvhost
