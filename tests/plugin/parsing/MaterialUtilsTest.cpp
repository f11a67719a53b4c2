/*
 * Exercises the id bookkeeping over a document's materials: finding the highest stored id and
 * giving ids to the materials that lack one. The documents mix 5703 materials with the plug-in's
 * own, since both kinds take part.
 */
#include "plugin/parsing/MaterialUtils.h"

#include <gtest/gtest.h>

#include "host/fixtures/DocumentBuilder.h"
#include "host/scenario/HostScenario.h"
#include "plugin/constants/PluginIds.h"
#include "plugin/parsing/PrydenIdUtils.h"
#include "support/plugin/PluginTest.h"

namespace pryden {
namespace {

using namespace kvhost;
using fixtures::DocumentBuilder;
using quillo::data::Identifier;

class MaterialUtilsTest : public test::PluginTest {};

TEST_F(MaterialUtilsTest, MissingIdsAreHandedOutInMaterialOrder) {
  DocumentBuilder doc;
  BaseMaterial* first = doc.addMaterial(5703, "First");
  BaseMaterial* kept = doc.addMaterial(kPrydenMaterialId, "Kept");
  BaseMaterial* third = doc.addMaterial(kPrydenMaterialId, "Third");
  BaseMaterial* fourth = doc.addMaterial(5703, "Fourth");
  ASSERT_TRUE(PrydenIdUtils::setId(kept, Identifier(30)));

  EXPECT_EQ(MaterialUtils::getHighestMaterialId(doc.document()), Identifier(30));
  // The lambda increments before it returns, so first, third and fourth draw 1, 2 and 3. The
  // material that already holds 30 draws nothing, hence a final count of 3 and not 4.
  std::uint64_t counter = 0;
  MaterialUtils::assignMissingPrydenIds(doc.document(), [&] { return Identifier(++counter); });
  EXPECT_EQ(PrydenIdUtils::getId(first), Identifier(1));
  EXPECT_EQ(PrydenIdUtils::getId(kept), Identifier(30));
  EXPECT_EQ(PrydenIdUtils::getId(third), Identifier(2));
  EXPECT_EQ(PrydenIdUtils::getId(fourth), Identifier(3));
  EXPECT_EQ(counter, 3u);
}

TEST_F(MaterialUtilsTest, TheHighestIdIsInvalidWhenNoMaterialHasOne) {
  DocumentBuilder doc;
  EXPECT_EQ(MaterialUtils::getHighestMaterialId(doc.document()), quillo::data::invalidIdentifier);
  // A new 5703 material reads as id 0, not as the invalid identifier, so a 0 must not pass for a
  // highest id.
  doc.addMaterial(5703, "Plain");
  doc.addMaterial(kPrydenMaterialId, "Own");
  EXPECT_EQ(MaterialUtils::getHighestMaterialId(doc.document()), quillo::data::invalidIdentifier);
  EXPECT_EQ(MaterialUtils::getHighestMaterialId(nullptr), quillo::data::invalidIdentifier);
}

}  // namespace
}  // namespace pryden
