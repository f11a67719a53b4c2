/*
 * Exercises the object tree: global matrices, caches and deform caches, tags, cloning and
 * insertion. An object is reached from its parent through GetDown and GetNext, but a cache hangs
 * beside that tree and leads back through GetCacheParent, and global matrices follow both routes.
 * Ownership runs through all the tests: an inserted node belongs to its tree, while a refused,
 * removed or cloned one is the caller's to free. Refusals therefore check both the answer and, in
 * several cases, the logged reason.
 */
#include "host/nodes/BaseObject.h"

#include <gtest/gtest.h>

#include "detail/HostTest.h"
#include "host/fixtures/DocumentBuilder.h"
#include "host/fixtures/Geometry.h"
#include "support/LogCapture.h"

namespace kvhost {
namespace {

using BaseObjectTest = test::HostTest;
using namespace fixtures;

// The offset comes first, followed by the three axes, here left as unit axes.
Matrix translation(Float x, Float y, Float z) { return Matrix(Vector(x, y, z), {1, 0, 0}, {0, 1, 0}, {0, 0, 1}); }

// A rotation of 90 degrees about z and a uniform scale.
Matrix turnedAndScaled(Float scale) { return Matrix(Vector(), {0, scale, 0}, {-scale, 0, 0}, {0, 0, scale}); }

// Used where a product is compared with figures worked out by hand; equal products are compared
// exactly.
void expectNear(const Vector& a, const Vector& b) {
  EXPECT_NEAR(a.x, b.x, 1e-12);
  EXPECT_NEAR(a.y, b.y, 1e-12);
  EXPECT_NEAR(a.z, b.z, 1e-12);
}

TEST_F(BaseObjectTest, GlobalMatricesOfChildrenAndCacheObjects) {
  DocumentBuilder doc;
  BaseObject* parent = doc.addObject(5118, "Parent");
  // In a product the right-hand matrix acts first: the parent turns and scales, then moves by 10.
  // The other way round, the offset itself would be turned and scaled to (0, 20, 0).
  parent->SetMl(translation(10, 0, 0) * turnedAndScaled(2.0));
  BaseObject* child = doc.addObject(kObjectPolygon, "Child", parent);
  child->SetMl(translation(1, 2, 3));
  BaseObject* root = doc.setCache(*parent, 5118, "CacheRoot");
  root->SetMl(translation(0, 1, 0));
  BaseObject* inCache = doc.addObject(kObjectPolygon, "InCache", root);
  inCache->SetMl(translation(0, 0, 5));

  // By hand: the parent maps (x, y, z) to (10 - 2y, 2x, 2z).
  // Child at (1, 2, 3): (10 - 4, 2, 6).
  expectNear(child->GetMg().off, Vector(6, 2, 6));
  // The child's own axes are unit axes, so its x axis is the parent's, including the scale of 2.
  expectNear(child->GetMg().v1, Vector(0, 2, 0));
  // The cache root goes through its cache parent: (0, 1, 0) gives (8, 0, 0); the object inside
  // the cache adds (0, 0, 5) in the root's frame: (8, 0, 10).
  expectNear(root->GetMg().off, Vector(8, 0, 0));
  expectNear(inCache->GetMg().off, Vector(8, 0, 10));
  // The chain runs from the parent over the cache root to the inner object, although the root has
  // no GetUp to climb.
  EXPECT_EQ(inCache->GetMg(), parent->GetMl() * root->GetMl() * inCache->GetMl());
  // With nothing above it, an object's global matrix is its local one.
  EXPECT_EQ(parent->GetMg(), parent->GetMl());

  const Matrix inverse = Invert(parent->GetMl());
  expectNear((inverse * parent->GetMl()).v1, Vector(1, 0, 0));
  expectNear((inverse * parent->GetMl()).off, Vector(0, 0, 0));
  EXPECT_EQ(Invert(Matrix(Vector(1, 2, 3), Vector(), Vector(), Vector())), Matrix());  // no inverse: identity
}

TEST_F(BaseObjectTest, CachesDeformCachesAndCacheParents) {
  DocumentBuilder doc;
  BaseObject* generator = doc.addObject(5118, "Generator");
  EXPECT_EQ(generator->GetCache(), nullptr);
  BaseObject* root = doc.setCache(*generator, 5100, "Root");
  // The inner call runs first, so Deep lies below Inner, which lies below the cache root, two
  // levels down.
  BaseObject* deep = doc.addObject(kObjectPolygon, "Deep", doc.addObject(5118, "Inner", root));
  BaseObject* deformed = doc.setDeformCache(*generator, kObjectPolygon, "Deformed");

  EXPECT_EQ(generator->GetCache(), root);
  EXPECT_EQ(generator->GetDeformCache(), deformed);
  // The root looks like a lone object from the tree's point of view; its generator can be reached
  // through GetCacheParent alone.
  EXPECT_EQ(root->GetUp(), nullptr);
  EXPECT_EQ(root->GetNext(), nullptr);
  EXPECT_EQ(root->GetCacheParent(), generator);
  EXPECT_EQ(deep->GetCacheParent(), generator);  // every object of the cache tree
  EXPECT_EQ(deformed->GetCacheParent(), generator);
  EXPECT_EQ(generator->GetCacheParent(), nullptr);
  EXPECT_EQ(deep->GetDocument(), doc.document());
  // A cache root is in no list of the document, even though the objects in the cache still know
  // their document.
  EXPECT_EQ(root->GetListHead(), nullptr);

  // A cache inside a cache answers its own generator.
  BaseObject* inner = deep->GetUp();
  // Deep now has Inner's cache as a neighbour, not as a parent: each cache parent is the nearest
  // generator, so Inner still answers the outer one.
  BaseObject* innerRoot = doc.setCache(*inner, kObjectPolygon, "InnerRoot");
  EXPECT_EQ(innerRoot->GetCacheParent(), inner);
  EXPECT_EQ(inner->GetCacheParent(), generator);

  // Replacing a cache frees the old one; a root already in a tree is refused.
  kalvo::test::LogCapture log;
  BaseObject* other = doc.addObject(5118, "Other");
  // The root must be loose. Other already lies in the document, and in the next attempt the object
  // is already this generator's deform cache.
  EXPECT_FALSE(generator->setCache(other));
  EXPECT_TRUE(log.contains("[Host] setCache: the cache root already lies in a tree or a cache"));
  EXPECT_FALSE(generator->setCache(generator->GetDeformCache()));
  BaseObject* loose = makeObject(kObjectPolygon, "Loose");
  // Below hangs under Loose, so taking Loose as its cache would close a loop that a walk over
  // parents could not leave.
  BaseObject* below = doc.addObject(5118, "Below", loose);
  EXPECT_FALSE(below->setCache(loose));  // the object would lie inside its own cache
  EXPECT_TRUE(log.contains("the object lies inside the new cache"));
  // A refused root is not taken over, so the test still has to free it.
  BaseObject::Free(loose);
  // Null takes the cache away. Nothing after this line touches root, deep, inner or innerRoot.
  EXPECT_TRUE(generator->setCache(nullptr));
  EXPECT_EQ(generator->GetCache(), nullptr);

  // A cache root freed on its own leaves its generator without that cache.
  BaseObject* gone = generator->GetDeformCache();
  BaseObject::Free(gone);
  EXPECT_EQ(generator->GetDeformCache(), nullptr);
}

TEST_F(BaseObjectTest, ModesAndTags) {
  DocumentBuilder doc;
  BaseObject* object = doc.addObject(kObjectPolygon, "Cube");
  EXPECT_EQ(object->GetRenderMode(), kModeUndefined);
  EXPECT_EQ(object->GetEditorMode(), kModeUndefined);
  EXPECT_TRUE(object->GetDeformMode());
  EXPECT_EQ(object->GetUniqueIP(), 0);
  EXPECT_TRUE(object->IsGeneratorVisible());
  EXPECT_TRUE(object->SetRenderMode(kModeOff));
  // An unknown mode is refused and the earlier one stays, as the next line shows.
  EXPECT_FALSE(object->SetRenderMode(3));
  EXPECT_EQ(object->GetRenderMode(), kModeOff);
  EXPECT_FALSE(object->SetEditorMode(-1));

  // The row grows as texture, then texture and phong; the tag made without a predecessor goes to
  // the front, and the last goes behind phong. That leaves compositing, texture, phong, texture.
  BaseTag* texture = object->MakeTag(kTagTexture);
  BaseTag* phong = object->MakeTag(kTagPhong, texture);
  BaseTag* first = object->MakeTag(kTagCompositing);  // no predecessor: first
  BaseTag* texture2 = object->MakeTag(kTagTexture, object->GetLastTag());
  ASSERT_NE(texture2, nullptr);
  EXPECT_EQ(object->GetFirstTag(), first);
  EXPECT_EQ(first->GetNext(), texture);
  EXPECT_EQ(texture->GetNext(), phong);
  EXPECT_EQ(object->GetLastTag(), texture2);
  EXPECT_EQ(object->GetTag(kTagTexture), texture);
  // The index counts tags of the same type, so 1 is the second texture tag although it is fourth
  // in the row.
  EXPECT_EQ(object->GetTag(kTagTexture, 1), texture2);
  EXPECT_EQ(object->GetTag(kTagTexture, 2), nullptr);
  EXPECT_EQ(texture->GetObject(), object);
  EXPECT_EQ(object->MakeTag(kObjectPolygon), nullptr);  // no tag type

  BaseObject* elsewhere = doc.addObject(kObjectPolygon, "Elsewhere");
  BaseTag* foreign = elsewhere->MakeTag(kTagPhong);
  BaseTag* loose = BaseTag::Alloc(kTagPhong);
  // The refused tag stays loose, which is why it can be inserted behind texture2 below.
  EXPECT_FALSE(object->InsertTag(loose, foreign));  // the predecessor is on another object
  EXPECT_FALSE(object->InsertTag(foreign));         // already on an object
  EXPECT_TRUE(object->InsertTag(loose, texture2));
  EXPECT_EQ(object->GetLastTag(), loose);

  // Removes the second texture tag, the one that loose was inserted behind; texture2 must not be
  // used after this.
  object->KillTag(kTagTexture, 1);
  EXPECT_EQ(object->GetTag(kTagTexture, 1), nullptr);
  // Remove detaches the tag without freeing it. Free then also sets the pointer it is given to
  // null.
  loose->Remove();
  EXPECT_EQ(loose->GetObject(), nullptr);
  BaseTag::Free(loose);
  EXPECT_EQ(loose, nullptr);
}

TEST_F(BaseObjectTest, CloneWithTagsAndCachesIsIndependent) {
  DocumentBuilder doc;
  BaseMaterial* material = doc.addMaterial(kMaterialStandard, "Mat");
  PolygonObject* object = doc.addPolygonObject("Cube", cubePoints(), cubePolygons());
  object->SetMl(translation(1, 2, 3));
  // The object gets some of everything that a clone could miss: matrix, parameter, marker, tag,
  // child, cache and data record.
  object->GetDataInstance()->SetInt32(908, 1);
  object->setMarker(GeMarker({1, 2, 3, 4}));
  TextureTag* texture = doc.addTextureTag(*object, material);
  doc.addObject(kObjectLight, "Child", object);
  BaseObject* cache = doc.setPolygonCache(*object, "Cache", quadPoints(), quadPolygons());
  const char record[24] = {7};
  ASSERT_TRUE(object->AddUniqueID(2734592, record, 24));

  // The clone belongs to the caller, here through the unique_ptr, and is in no document.
  std::unique_ptr<PolygonObject> clone(static_cast<PolygonObject*>(object->GetClone(0)));
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetName().utf8(), "Cube");
  EXPECT_EQ(clone->GetMl(), object->GetMl());
  EXPECT_EQ(clone->GetPointCount(), 8);
  EXPECT_EQ(clone->GetPolygonCount(), 6);
  ASSERT_NE(clone->GetDown(), nullptr);
  EXPECT_EQ(clone->GetDown()->GetName().utf8(), "Child");
  ASSERT_NE(clone->GetCache(), nullptr);
  // The copied cache must lead back to the clone; if it still named the original, global matrices
  // inside it would follow the wrong object.
  EXPECT_EQ(clone->GetCache()->GetCacheParent(), clone.get());
  ASSERT_NE(clone->GetTag(kTagTexture), nullptr);
  // The GUID is copied as it is, so it does not tell a clone from its original.
  EXPECT_EQ(clone->GetGUID(), object->GetGUID());
  EXPECT_FALSE(clone->GetMarker().IsPopulated());  // kept only with flag 0x1
  const char* memory = nullptr;
  Int bytes = 0;
  EXPECT_TRUE(clone->FindUniqueID(2734592, memory, bytes));
  EXPECT_EQ(bytes, 24);
  EXPECT_EQ(clone->GetDocument(), nullptr);
  // The clone's texture tag still names the material, which lies in the document, not with it.
  EXPECT_EQ(static_cast<TextureTag*>(clone->GetTag(kTagTexture))->GetMaterial(), nullptr);
  // Asked with the document in which the material lies, the same link resolves, so the copy did
  // keep it.
  EXPECT_EQ(static_cast<TextureTag*>(clone->GetTag(kTagTexture))->GetDataInstance()->GetLink(
                kTextureMaterialLink, doc.document()),
            material);

  // Editing the clone leaves the original alone.
  clone->GetPointW()[0] = Vector(9, 9, 9);
  // The projection was never set on the original's tag, so its entry must still have no type at
  // all after this change.
  clone->GetTag(kTagTexture)->GetDataInstance()->SetInt32(kTextureProjection, 6);
  static_cast<PolygonObject*>(clone->GetCache())->GetPointW()[0] = Vector(5, 5, 5);
  clone->GetDown()->SetName("Renamed");
  clone->MakeTag(kTagPhong);
  EXPECT_EQ(object->GetPointR()[0], cubePoints()[0]);
  EXPECT_EQ(texture->GetDataInstance()->GetType(kTextureProjection), kDataNone);
  // Points are compared with the fixture's values, which would differ if the clone shared its
  // arrays with the original.
  EXPECT_EQ(static_cast<PolygonObject*>(cache)->GetPointR()[0], quadPoints()[0]);
  EXPECT_EQ(object->GetDown()->GetName().utf8(), "Child");
  EXPECT_EQ(object->GetTag(kTagPhong), nullptr);

  // Copy flags: no children, no tags (point and polygon data still come along), the marker kept.
  std::unique_ptr<PolygonObject> bare(
      static_cast<PolygonObject*>(object->GetClone(kCopyNoHierarchy | kCopyNoTags | kCopyIdentMarker)));
  EXPECT_EQ(bare->GetDown(), nullptr);
  EXPECT_EQ(bare->GetTag(kTagTexture), nullptr);
  EXPECT_EQ(bare->GetPointCount(), 8);
  // Leaving out the children does not leave out the cache.
  EXPECT_NE(bare->GetCache(), nullptr);
  EXPECT_TRUE(bare->GetMarker() == object->GetMarker());
}

TEST_F(BaseObjectTest, CloneMovesLinksInsideTheCopiedTree) {
  DocumentBuilder doc;
  BaseObject* group = doc.addObject(5118, "Group");
  BaseObject* target = doc.addObject(kObjectPolygon, "Target", group);
  BaseObject* instance = doc.addObject(kObjectInstance, "Instance", group);
  instance->GetDataInstance()->SetLink(kInstanceLink, target);
  BaseObject* outside = doc.addObject(kObjectPolygon, "Outside");
  // Parameter 1 of the group points out of the tree that is about to be copied, whereas the
  // instance's link stays within it.
  group->GetDataInstance()->SetLink(1, outside);

  std::unique_ptr<BaseObject> clone(static_cast<BaseObject*>(group->GetClone(0)));
  // Target was added before Instance, so it is the first child, and the copy keeps that order.
  BaseObject* clonedTarget = clone->GetDown();
  BaseObject* clonedInstance = clonedTarget->GetNext();
  // Inside the copy the link names the copy (both lie in no document).
  EXPECT_EQ(clonedInstance->GetDataInstance()->GetLink(kInstanceLink, nullptr), clonedTarget);
  // A link out of the copied tree still names the original.
  EXPECT_EQ(clone->GetDataInstance()->GetLink(1, doc.document()), outside);
}

TEST_F(BaseObjectTest, InsertionRefusals) {
  DocumentBuilder doc;
  BaseObject* a = doc.addObject(5118, "A");
  BaseObject* b = doc.addObject(5118, "B", a);
  kalvo::test::LogCapture log;
  // Takes a out of the document together with b below it. An inserted node is refused for that
  // reason alone, so a has to be loose for the loop to be what is refused.
  a->Remove();
  EXPECT_FALSE(a->InsertUnder(b));  // below itself
  EXPECT_TRUE(log.contains("[Host] InsertUnder: the node would end up below itself"));
  BaseTag* tag = BaseTag::Alloc(kTagPhong);
  EXPECT_FALSE(tag->InsertUnder(b));  // a tag among objects
  EXPECT_TRUE(log.contains("[Host] InsertUnder: a node of type 5612 cannot go there"));
  EXPECT_FALSE(b->InsertUnder(a));  // already inserted
  EXPECT_TRUE(log.contains("[Host] InsertUnder: the node is already inserted; remove it first"));
  // A missing neighbour and the node itself are no places to insert at.
  EXPECT_FALSE(a->InsertAfter(nullptr));
  EXPECT_FALSE(a->InsertBefore(a));
  // None of the refusals changed a, so it can go back in, and the document owns it again.
  EXPECT_TRUE(doc.document()->InsertObject(a, nullptr, nullptr));
  EXPECT_EQ(doc.document()->GetFirstObject(), a);
  BaseTag::Free(tag);

  // Insertion after a predecessor, none meaning first.
  BaseObject* c = makeObject(5118, "C");
  BaseObject* d = makeObject(5118, "D");
  // The arguments are the object, its parent and its predecessor. C goes behind B, then D without
  // a predecessor goes to the front, so the children read D, B, C.
  EXPECT_TRUE(doc.document()->InsertObject(c, a, b));
  EXPECT_TRUE(doc.document()->InsertObject(d, a, nullptr));
  EXPECT_EQ(a->GetDown(), d);
  EXPECT_EQ(d->GetNext(), b);
  EXPECT_EQ(b->GetNext(), c);
  EXPECT_EQ(c->GetPred(), b);
  EXPECT_EQ(a->GetDownLast(), c);
  BaseObject* e = makeObject(5118, "E");
  // The predecessor must be a child of the given parent. B lies below A, while a null parent asks
  // for the top level, so E stays loose and is freed by the test.
  EXPECT_FALSE(doc.document()->InsertObject(e, nullptr, b));  // b is no top-level object
  BaseObject::Free(e);
  EXPECT_FALSE(doc.document()->InsertObject(nullptr, nullptr, nullptr));
}

}  // namespace
}  // namespace kvhost
