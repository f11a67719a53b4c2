/*
 * Tests the fixtures that other host tests build their scenes with. DocumentBuilder owns a
 * document and adds objects, tags, materials and caches to it, and rebuildCache swaps a
 * generator's cache for an equal tree of new nodes. The tests check what such a rebuild keeps and
 * what it renews, that it also runs from a hierarchy walk, and who owns nodes and documents
 * afterwards.
 */
#include "host/fixtures/DocumentBuilder.h"

#include <gtest/gtest.h>

#include "detail/HostTest.h"
#include "host/fixtures/Geometry.h"
#include "host/nodes/Hierarchy.h"

namespace kvhost {
namespace {

using DocumentBuilderTest = test::HostTest;
using namespace fixtures;

TEST_F(DocumentBuilderTest, RebuiltCacheHasNewNodesOfTheSameShape) {
  DocumentBuilder doc;
  BaseObject* generator = doc.addObject(5118, "Generator");
  // The cache gets two children, and the second has a polygon cache of its own, so the rebuild has
  // to follow both children and nested caches.
  BaseObject* root = doc.setCache(*generator, 5118, "Root");
  root->SetUniqueIP(3);
  PolygonObject* first = doc.addPolygonObject("First", cubePoints(), cubePolygons(), root);
  // The top bit is set, so as an Int32 this is -2147483647. The check after the rebuild casts the
  // same way to show that the bits survive.
  first->SetUniqueIP(0x80000001);
  first->SetMl(Matrix(Vector(1, 2, 3), {1, 0, 0}, {0, 1, 0}, {0, 0, 1}));
  doc.addTag(*first, kTagPhong);
  BaseObject* second = doc.addObject(kObjectLight, "Second", root);
  second->SetUniqueIP(7);
  doc.setPolygonCache(*second, "Nested", quadPoints(), quadPolygons());
  const char record[24] = {1};
  ASSERT_TRUE(first->AddUniqueID(2734592, record, 24));
  first->setMarker(GeMarker({1, 2}));
  first->GetPointW();  // some changes, so the old counts are not all zero
  // These numbers are copied out before the rebuild, because the old nodes are not to be read once
  // they have been replaced.
  const UInt32 oldDataCount = first->GetDirty(kDirtyData);
  const UInt64 oldGuid = first->GetGUID();
  const UInt32 generatorCacheCount = generator->GetDirty(kDirtyCache);

  BaseObject* rebuilt = rebuildCache(*generator);
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_EQ(generator->GetCache(), rebuilt);
  EXPECT_NE(rebuilt, root);
  // One rebuild counts as exactly one cache change, so code comparing counts sees a single step.
  EXPECT_EQ(generator->GetDirty(kDirtyCache), generatorCacheCount + 1);

  // Same shape, types, names, unique IPs, matrices and data.
  EXPECT_EQ(rebuilt->GetName().utf8(), "Root");
  EXPECT_EQ(rebuilt->GetUniqueIP(), 3);
  auto* newFirst = static_cast<PolygonObject*>(rebuilt->GetDown());
  ASSERT_NE(newFirst, nullptr);
  EXPECT_EQ(newFirst->GetType(), kObjectPolygon);
  EXPECT_EQ(newFirst->GetUniqueIP(), static_cast<Int32>(0x80000001));
  EXPECT_EQ(newFirst->GetMl(), Matrix(Vector(1, 2, 3), {1, 0, 0}, {0, 1, 0}, {0, 0, 1}));
  EXPECT_EQ(newFirst->GetPointCount(), 8);
  EXPECT_NE(newFirst->GetTag(kTagPhong), nullptr);
  BaseObject* newSecond = newFirst->GetNext();
  ASSERT_NE(newSecond, nullptr);
  EXPECT_EQ(newSecond->GetType(), kObjectLight);
  EXPECT_EQ(newSecond->GetUniqueIP(), 7);
  ASSERT_NE(newSecond->GetCache(), nullptr);
  EXPECT_EQ(newSecond->GetCache()->GetName().utf8(), "Nested");
  EXPECT_EQ(newSecond->GetCache()->GetCacheParent(), newSecond);
  // The parent of a cache is found from any depth: this node is a child of the cache root and
  // still answers the generator, while the nested cache above answers the light that holds it.
  EXPECT_EQ(newFirst->GetCacheParent(), generator);

  // New nodes: no application data, no marker, a new GUID, higher dirty counts.
  const char* memory = nullptr;
  Int bytes = 0;
  EXPECT_FALSE(newFirst->FindUniqueID(2734592, memory, bytes));
  EXPECT_FALSE(newFirst->GetMarker().IsPopulated());
  EXPECT_NE(newFirst->GetGUID(), oldGuid);
  EXPECT_GT(newFirst->GetDirty(kDirtyData), oldDataCount);
  EXPECT_GT(newFirst->GetDirty(kDirtyMatrix), 0u);

  DocumentBuilder empty;
  BaseObject* bare = empty.addObject(5118, "No cache");
  // Without a cache there is nothing to rebuild, and the answer is null rather than an empty
  // cache.
  EXPECT_EQ(rebuildCache(*bare), nullptr);
}

TEST_F(DocumentBuilderTest, RebuildingCacheBuilderRunsWithTheHostWalk) {
  DocumentBuilder doc;
  BaseObject* generator = doc.addObject(5118, "Generator");
  doc.setPolygonCache(*generator, "Cache", quadPoints(), quadPolygons());
  generator->setCacheBuilder(rebuildingCacheBuilder());
  const BaseObject* before = generator->GetCache();

  // The walk is run only for its side effect of building caches, so the callbacks do nothing. Do
  // still returns true so that the walk goes on.
  struct Noop : Hierarchy {
    void* Alloc() override { return nullptr; }
    void Free(void*) override {}
    void CopyTo(const void*, void*) override {}
    Bool Do(void*, BaseObject*, const Matrix&, Bool) override { return true; }
  } walker;
  ASSERT_TRUE(walker.Run(doc.document(), false, 1.0, false, kHierarchyBuildCaches, nullptr, nullptr));
  // A different pointer shows that the builder ran during the walk, and the name shows that the
  // new cache is like the old one.
  EXPECT_NE(generator->GetCache(), before);
  EXPECT_EQ(generator->GetCache()->GetName().utf8(), "Cache");
}

TEST_F(DocumentBuilderTest, MakesNodesOfAnyTypeAndPlacesThem) {
  DocumentBuilder doc("Fixture");
  EXPECT_EQ(doc.document()->GetDocumentName().GetString().utf8(), "Fixture");
  // No plug-in is registered for this number; the builder still makes a node that counts as a base
  // object.
  BaseObject* volume = doc.addObject(2753266, "Volume");
  EXPECT_TRUE(volume->IsInstanceOf(kObjectBase));
  BaseTag* lightTag = doc.addTag(*volume, 2734594);
  EXPECT_EQ(lightTag->GetType(), 2734594);
  EXPECT_EQ(volume->GetLastTag(), lightTag);
  BaseMaterial* own = doc.addMaterial(2734593, "Own");
  EXPECT_EQ(own->GetType(), 2734593);
  BaseShader* shader = makeShader(5833, "Bitmap");
  ASSERT_TRUE(own->InsertShader(shader));
  EXPECT_EQ(own->GetFirstShader(), shader);
  EXPECT_EQ(shader->GetDocument(), doc.document());
  BaseShader* second = makeShader(5832);
  // The second argument is the shader to insert after, which must already belong to this material.
  EXPECT_TRUE(own->InsertShader(second, shader));
  EXPECT_EQ(shader->GetNext(), second);
  BaseShader* loose = makeShader(5832);
  BaseShader* notHere = makeShader(5832);
  EXPECT_FALSE(own->InsertShader(loose, notHere));  // not a shader of this node
  // A refused insertion leaves the shader with the caller, so both loose shaders have to be freed
  // here.
  BaseShader::Free(loose);
  BaseShader::Free(notHere);
  EXPECT_EQ(BaseShader::Alloc(5999), nullptr);  // no shader type of the host

  PolygonObject* cube = doc.addPolygonObject("Cube", cubePoints(), cubePolygons());
  SelectionTag* selection = doc.addSelectionTag(*cube, "Top", {3, 1});
  EXPECT_EQ(selection->GetName().utf8(), "Top");
  EXPECT_TRUE(selection->GetBaseSelect()->IsSelected(3));
  TextureTag* texture = doc.addTextureTag(*cube, own, "Top");
  EXPECT_EQ(texture->GetMaterial(), own);
  EXPECT_EQ(texture->GetDataInstance()->GetString(kTextureRestriction).utf8(), "Top");
  EXPECT_EQ(doc.document()->GetFirstObject(), volume);
  EXPECT_EQ(volume->GetNext(), cube);

  // release hands the document over and leaves the builder empty, so from here on the caller must
  // free it.
  BaseDocument* released = doc.release();
  EXPECT_EQ(doc.document(), nullptr);
  BaseDocument::Free(released);
}

}  // namespace
}  // namespace kvhost
