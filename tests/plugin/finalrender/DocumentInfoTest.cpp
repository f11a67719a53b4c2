/*
 * Checks the summary that DocumentInfo takes from a document: the scene id, its text, the
 * document's name and a text from the active render data, joined by toString into one line. The
 * cases go from a complete document over one without id and render data to a null pointer.
 */
#include "plugin/finalrender/DocumentInfo.h"

#include <gtest/gtest.h>

#include <sstream>

#include "host/fixtures/DocumentBuilder.h"
#include "host/nodes/RenderData.h"
#include "plugin/constants/PluginIds.h"
#include "plugin/finalrender/RendererPlugin.h"
#include "support/plugin/PluginTest.h"

namespace pryden {
namespace {

using quillo::data::nilUuid;
using quillo::data::uuidFromString;

class DocumentInfoTest : public test::PluginTest {
protected:
  kvhost::fixtures::DocumentBuilder doc{"Harbour"};
};

TEST_F(DocumentInfoTest, NamesTheIdTheDocumentAndTheActiveRenderDatasText) {
  const auto uuid = uuidFromString("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
  ASSERT_TRUE(RendererPlugin::setSceneUuid(doc.document(), uuid));
  // The inactive render data is added first, so taking the first one instead of the active one
  // would give "other".
  doc.addRenderData("Other", /*makeActive=*/false)->GetDataInstance()->SetString(kRendererVideoPostId, "other");
  doc.addRenderData("Final")->GetDataInstance()->SetString(kRendererVideoPostId, "by the render data");

  const DocumentInfo info(doc.document());
  EXPECT_EQ(info.sceneId, uuid);
  EXPECT_EQ(info.sceneIdText, u"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
  EXPECT_EQ(info.documentName, u"Harbour");
  EXPECT_EQ(info.renderDataText, u"by the render data") << "the active render data's, not the first's";
  EXPECT_EQ(info.toString(), "Harbour : 0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d bc: by the render data");
  std::ostringstream out;
  out << info;
  EXPECT_EQ(out.str(), info.toString());
}

TEST_F(DocumentInfoTest, WithoutRenderDataOrSceneIdTheirTextsAreEmptyAndNil) {
  const DocumentInfo info(doc.document());
  EXPECT_EQ(info.sceneId, nilUuid());
  // A document without an id still gets the nil id's text in zeros, unlike a null document, whose
  // id text is empty.
  EXPECT_EQ(info.sceneIdText, u"00000000-0000-0000-0000-000000000000");
  EXPECT_EQ(info.renderDataText, u"");
  EXPECT_EQ(info.toString(), "Harbour : 00000000-0000-0000-0000-000000000000 bc: ");
}

TEST_F(DocumentInfoTest, ANullDocumentGivesNilAndThreeEmptyTexts) {
  const DocumentInfo info(nullptr);
  EXPECT_EQ(info.sceneId, nilUuid());
  EXPECT_TRUE(info.sceneIdText.empty());
  EXPECT_TRUE(info.documentName.empty());
  EXPECT_TRUE(info.renderDataText.empty());
  // Only the separators " : " and " bc: " remain, hence the two spaces in the middle.
  EXPECT_EQ(info.toString(), " :  bc: ");
}

}  // namespace
}  // namespace pryden
