#pragma once

#include "host/values/Matrix.h"

namespace kvhost {

class BaseDocument;
class BaseObject;
class BaseThread;

// Build flag of Hierarchy::Run: let every generator build its cache before the walk.
inline constexpr Int32 kHierarchyBuildCaches = 4;

// Runs every cache builder of the document's objects (BaseObject's setCacheBuilder), top down,
// caches inside new caches included: what build flag 4 and the document's pass execution do (ours).
void buildDocumentCaches(BaseDocument& document);

// The host's hierarchy walker. A subclass supplies the per-object data blocks and the visit; Run
// walks the document and hands each object its own block, filled from its parent's.
//
// Visit order (ours; the parser tests rely on it): for each top-level object in order, and below it
// recursively, depth first:
//   1. the object, with a new block filled from its parent's block (the start data for top-level
//      objects, the generator's block for the root of a cache);
//   2. its deform cache when it has one, otherwise its cache, each with the object's block as the
//      parent block;
//   3. its children, each with the object's block as the parent block;
// then the next sibling, whose block is filled from the same parent block again, so what a visit
// writes into its block reaches the object's caches and children and never its siblings.
// Do's answer does not change the walk, so the walk visits the same objects whatever a visit
// answers. Do's control flag is the object's control bit (0x200: an input of a generator).
//
// A block is freed once the object, its caches and its children are walked. When Alloc gives none,
// the object's Do is handed none and its caches and children copy from none (CopyTo is not called
// with a missing block).
class Hierarchy {
public:
  virtual ~Hierarchy() = default;

  virtual void* Alloc() = 0;
  virtual void Free(void* data) = 0;
  // Fills a new block from its parent's block.
  virtual void CopyTo(const void* source, void* destination) = 0;
  virtual Bool Do(void* data, BaseObject* object, const Matrix& globalMatrix, Bool controlObject) = 0;

  // Walks `document`. With build flag 4 every generator with a cache builder (BaseObject's
  // setCacheBuilder) builds its cache first, top down, caches inside new caches included. Spline
  // mode and the level-of-detail values are the host's and not read here; the thread is not used yet.
  // False for a null document, true otherwise.
  Bool Run(BaseDocument* document, Bool spline, Float lod, Bool useLod, Int32 buildFlags, void* startData,
           BaseThread* thread);

private:
  void walk(BaseObject* first, const void* parentBlock);
};

}  // namespace kvhost
