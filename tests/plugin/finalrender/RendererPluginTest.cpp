/*
 * Checks that a scene id written to a document through RendererPlugin comes back as the same UUID,
 * and that reading leaves alone whatever the document holds. The id is kept as text in the
 * document's settings container under kRendererVideoPostId, so the tests use the two static calls
 * and also look into that container directly. The log capture separates a silent nil answer from
 * one that came with a warning. The document is named Harbour, which is why that name appears in
 * the expected log texts.
 */
#include "plugin/finalrender/RendererPlugin.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "host/fixtures/DocumentBuilder.h"
#include "host/values/BaseContainer.h"
#include "plugin/constants/PluginIds.h"
#include "support/LogCapture.h"
#include "support/plugin/PluginTest.h"

namespace pryden {
namespace {

using quillo::data::nilUuid;
using quillo::data::Uuid;
using quillo::data::uuidFromString;
using quillo::logging::Level;

class RendererPluginTest : public test::PluginTest {
protected:
  // Returns the live container by reference, so a value written here is what getSceneUuid reads
  // next.
  kvhost::BaseContainer& settings() { return *doc.document()->GetDataInstance(); }

  kvhost::fixtures::DocumentBuilder doc{"Harbour"};
  kalvo::test::LogCapture log;
};

TEST_F(RendererPluginTest, ASetIdReadsBackTheSameUuid) {
  const Uuid uuid = uuidFromString("5f0c3a0e-9b1d-4c52-8e3a-2d7f61b0c9aa");
  EXPECT_TRUE(RendererPlugin::setSceneUuid(doc.document(), uuid));
  EXPECT_EQ(RendererPlugin::getSceneUuid(doc.document()), uuid);
  EXPECT_EQ(settings().GetString(kRendererVideoPostId), kvhost::String("5f0c3a0e-9b1d-4c52-8e3a-2d7f61b0c9aa"))
      << "kept as text in the document's own settings";
  EXPECT_TRUE(log.contains(Level::Debug, "Setting new SceneId: 5f0c3a0e-9b1d-4c52-8e3a-2d7f61b0c9aa to Harbour"))
      << log.text();
  EXPECT_TRUE(log.contains(Level::Info, "New SceneId: Harbour : 5f0c3a0e-9b1d-4c52-8e3a-2d7f61b0c9aa bc: "))
      << log.text();

  const Uuid next = quillo::data::randomUuid();
  EXPECT_TRUE(RendererPlugin::setSceneUuid(doc.document(), next)) << "a second id replaces the first";
  EXPECT_EQ(RendererPlugin::getSceneUuid(doc.document()), next);
}

TEST_F(RendererPluginTest, StoredValuesThatAreNoSceneIdAnswerNilAndStayInTheDocument) {
  struct Case {
    const char* what;
    std::optional<kvhost::GeData> stored;  // none: no entry
    const char* warning;                   // none: silent
  };
  const Case cases[] = {
      {"no entry", std::nullopt, nullptr},
      {"an empty text", kvhost::GeData(kvhost::String("")), nullptr},
      {"a text that is no UUID", kvhost::GeData(kvhost::String("scene-7")),
       "[SceneId] the scene id of Harbour is no UUID: 'scene-7'"},
      {"a UUID cut short", kvhost::GeData(kvhost::String("5f0c3a0e-9b1d-4c52-8e3a-2d7f61b0c9")),
       "[SceneId] the scene id of Harbour is no UUID: '5f0c3a0e-9b1d-4c52-8e3a-2d7f61b0c9'"},
      {"an integer", kvhost::GeData(kvhost::Int32{12}),
       "[SceneId] the scene id of Harbour holds a value of type int32"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one document; removing the previous entry first keeps the result independent
    // of the table's order.
    settings().RemoveData(kRendererVideoPostId);
    if (c.stored) {
      settings().SetData(kRendererVideoPostId, *c.stored);
    }
    // Emptied after storing and just before reading, so the warning checks see only what this read
    // logged.
    log.clear();
    EXPECT_EQ(RendererPlugin::getSceneUuid(doc.document()), nilUuid());
    if (c.warning != nullptr) {
      EXPECT_TRUE(log.contains(Level::Warning, c.warning)) << log.text();
    } else {
      EXPECT_FALSE(log.contains(Level::Warning, "")) << log.text();
    }
    // An absent entry reports type 0, so this also proves that reading did not create one.
    ASSERT_EQ(settings().GetType(kRendererVideoPostId), c.stored ? c.stored->GetType() : 0);
    if (c.stored) {
      EXPECT_EQ(settings().GetData(kRendererVideoPostId), *c.stored) << "nothing stored is lost";
    }
  }
}

TEST_F(RendererPluginTest, ANullDocumentHasNoIdAndTakesNone) {
  EXPECT_EQ(RendererPlugin::getSceneUuid(nullptr), nilUuid());
  EXPECT_TRUE(log.contains(Level::Warning, "Object is nullptr.")) << log.text();
  // Getter and setter log the same text; without this the setter's check would pass on the
  // getter's message.
  log.clear();
  EXPECT_FALSE(RendererPlugin::setSceneUuid(nullptr, quillo::data::randomUuid()));
  EXPECT_TRUE(log.contains(Level::Warning, "Object is nullptr.")) << log.text();
}

}  // namespace
}  // namespace pryden
