#pragma once

#include <functional>

#include "host/nodes/BaseList2D.h"
#include "host/values/Matrix.h"

namespace kvhost {

class BaseTag;

// Render and editor modes of an object.
inline constexpr Int32 kModeOn = 0;
inline constexpr Int32 kModeOff = 1;
inline constexpr Int32 kModeUndefined = 2;

// Parameter ids of every object that this layer names (the host's numbers).
inline constexpr Int32 kObjectColor = 908;  // vector

// The host's object.
// - Tree: parent, first child, next and previous sibling; a document's top-level objects hang
//   under its object list.
// - Matrices: GetMl is the local matrix; GetMg the global one, the parent's global matrix times the
//   local one, or for the root of a cache its cache parent's global matrix times the local one.
// - Caches: a generator's cache (GetCache) and an object's deform cache (GetDeformCache) are object
//   trees with a single root that the object owns. Every object of such a tree answers the object
//   whose cache holds it from GetCacheParent; the root has no parent (GetUp) and no siblings.
// - Modes: render and editor mode (0 on, 1 off, 2 undefined, the default), the enabled switch
//   (GetDeformMode, on by default), the unique IP (0 by default; 0 and 0x80000001 mean none).
// - IsGeneratorVisible (name ours): the host's per-object answer whether a generating object is shown;
//   true unless a fixture says otherwise.
// - Tags in order; GetTag finds the nr-th tag of a type.
class BaseObject : public BaseList2D {
public:
  // An object of a built-in or registered object type; none (logged) for any other.
  static BaseObject* Alloc(Int32 type);
  static void Free(BaseObject*& object);

  ~BaseObject() override;

  BaseObject* GetNext() const { return static_cast<BaseObject*>(BaseList2D::GetNext()); }
  BaseObject* GetPred() const { return static_cast<BaseObject*>(BaseList2D::GetPred()); }
  BaseObject* GetUp() const { return static_cast<BaseObject*>(BaseList2D::GetUp()); }
  BaseObject* GetDown() const { return static_cast<BaseObject*>(BaseList2D::GetDown()); }
  BaseObject* GetDownLast() const { return static_cast<BaseObject*>(BaseList2D::GetDownLast()); }

  const Matrix& GetMl() const { return m_local; }
  void SetMl(const Matrix& local);
  Matrix GetMg() const;

  BaseObject* GetCache() const { return m_cache; }
  BaseObject* GetDeformCache() const { return m_deformCache; }
  BaseObject* GetCacheParent() const;

  Int32 GetRenderMode() const { return m_renderMode; }
  // False (and nothing changes) for a mode other than 0, 1 and 2.
  Bool SetRenderMode(Int32 mode);
  Int32 GetEditorMode() const { return m_editorMode; }
  Bool SetEditorMode(Int32 mode);
  Bool GetDeformMode() const { return m_enabled; }
  void SetDeformMode(Bool enabled);
  Int32 GetUniqueIP() const { return m_uniqueIp; }
  void SetUniqueIP(Int32 ip);
  Bool IsGeneratorVisible() const { return m_generatorVisible; }

  BaseTag* GetFirstTag() const;
  BaseTag* GetLastTag() const;
  // The nr-th tag (counting from 0) of the type; none when there are fewer.
  BaseTag* GetTag(Int32 type, Int32 nr = 0) const;
  // Makes a tag of the type and inserts it after `pred` (first when none); none when the type is not
  // a tag type or `pred` is no tag of this object.
  BaseTag* MakeTag(Int32 type, BaseTag* pred = nullptr);
  // Inserts a tag after `pred` (first when none); false when the tag is inserted elsewhere or `pred`
  // is no tag of this object.
  Bool InsertTag(BaseTag* tag, BaseTag* pred = nullptr);
  // Frees the nr-th tag of the type.
  void KillTag(Int32 type, Int32 nr = 0);

  // Ours.
  // Installs `root` (which the object then owns) as the cache, freeing the old cache; none removes
  // it. Counts as a cache change. False when `root` lies in a tree or another cache.
  Bool setCache(BaseObject* root);
  Bool setDeformCache(BaseObject* root);
  // Hands the cache over to the caller.
  BaseObject* takeCache();
  void setGeneratorVisible(Bool visible) { m_generatorVisible = visible; }
  // The cache builder Hierarchy::Run calls with build flag 4 (a fixture's stand-in for the
  // generator's own code): it is handed the object and installs a new cache on it.
  using CacheBuilder = std::function<void(BaseObject& generator)>;
  void setCacheBuilder(CacheBuilder builder) { m_cacheBuilder = std::move(builder); }
  const CacheBuilder& cacheBuilder() const { return m_cacheBuilder; }
  // The tag list.
  GeListHead& tagList() { return m_tags; }
  const GeListHead& tagList() const { return m_tags; }
  BaseList2D* treeOwner() const override;

protected:
  friend class NodeFactory;
  explicit BaseObject(std::shared_ptr<const NodeTypeInfo> type);

  void copyOwnStateTo(BaseList2D& copy, Int32 flags) const override;
  void copyStructureTo(BaseList2D& copy, CloneContext& context) const override;
  // Whether a tag of this type goes with the object's data even when tags are not copied.
  virtual bool isDataTag(Int32 /*type*/) const { return false; }

private:
  Bool installCache(BaseObject*& slot, BaseObject* root, const char* operation);
  Bool setMode(Int32& slot, Int32 mode, const char* operation);

  Matrix m_local;
  Int32 m_renderMode = kModeUndefined;
  Int32 m_editorMode = kModeUndefined;
  Bool m_enabled = true;
  Int32 m_uniqueIp = 0;
  Bool m_generatorVisible = true;
  GeListHead m_tags{this, NodeKind::Tag, kDirtyData};
  BaseObject* m_cache = nullptr;
  BaseObject* m_deformCache = nullptr;
  BaseObject* m_cacheOwner = nullptr;  // set on the root of a cache
  CacheBuilder m_cacheBuilder;
};

}  // namespace kvhost
