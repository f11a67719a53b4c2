#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "detail/DocumentParse.h"
#include "host/HostState.h"
#include "support/plugin/PluginTest.h"

namespace pryden {
namespace {

const quillo::data::Uuid kSceneId = quillo::data::uuidFromString("6f1c2d3e-4a5b-4c6d-8e7f-0a1b2c3d4e5f");
constexpr const char* kDocument = "parse-scene.kvdoc.json";
constexpr const char* kGolden = "parse-scene.parsed.json";

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class C4dSceneParserDocumentTest : public test::PluginTest {};

// The document holds a camera, a cube split by two restricted materials beside an unrestricted
// one, a tetrahedron hidden in a library that a render instance and a multi-instance of three
// copies draw, and a background. Its parse is compared whole with the committed forms; written
// again instead of compared when KALVO_UPDATE_PARSE_GOLDEN is set (then read the difference).
TEST_F(C4dSceneParserDocumentTest, ADocumentFileParsesIntoTheCommittedForms) {
  test::DocumentParse parse(host, test::parsingTestData(kDocument), kSceneId);
  ASSERT_NE(parse.document(), nullptr) << parse.error;
  ASSERT_TRUE(parse.parse());
  const web::json::value forms = parse.forms();
  EXPECT_EQ(forms.at("Meshes").size(), 4u) << "three submeshes of the cube and the tetrahedron's one";
  EXPECT_EQ(forms.at("Instances").size(), 5u) << "the cube's own, the render instance's and three copies";
  EXPECT_TRUE(forms.at("Scene").at("Background").at("HasBackgroundObject").as_bool());

  const std::string golden = test::parsingTestData(kGolden);
  if (std::getenv("KALVO_UPDATE_PARSE_GOLDEN") != nullptr) {
    std::ofstream(golden, std::ios::binary) << forms.serialize() << "\n";
    GTEST_SKIP() << "written: " << golden;
  }
  const std::string committed = readFile(golden);
  ASSERT_FALSE(committed.empty()) << golden;
  // Both through the text form, which reads a written -0 back as 0.
  EXPECT_EQ(web::json::value::parse(forms.serialize()), web::json::value::parse(committed))
      << "parsed: " << forms.serialize();
}

TEST_F(C4dSceneParserDocumentTest, AFaultyDocumentFileIsRefusedWholeBeforeAnyParse) {
  const std::string text = readFile(test::parsingTestData(kDocument));
  ASSERT_FALSE(text.empty());
  const struct {
    const char* what;
    std::string from;
    std::string to;
    const char* reason;
  } faults[] = {
      {"a link to no node", "\"value\": \"Tetrahedron\"", "\"value\": \"Nowhere\"", "Nowhere"},
      {"a polygon of three indices", "[0, 2, 1, 1]", "[0, 2, 1]", ""},
      {"text that is no JSON", "\"format\"", "format", ""},
  };
  for (const auto& fault : faults) {
    SCOPED_TRACE(fault.what);
    std::string broken = text;
    const auto at = broken.find(fault.from);
    ASSERT_NE(at, std::string::npos);
    broken.replace(at, fault.from.size(), fault.to);
    const std::string path = ::testing::TempDir() + "broken.kvdoc.json";
    std::ofstream(path, std::ios::binary) << broken;
    const std::size_t documents = host.documents().size();
    test::DocumentParse parse(host, path, kSceneId);
    EXPECT_EQ(parse.document(), nullptr);
    EXPECT_NE(parse.error.find(fault.reason), std::string::npos) << parse.error;
    EXPECT_FALSE(parse.parse()) << "nothing to parse";
    EXPECT_EQ(host.documents().size(), documents) << "nothing of the file was kept";
    EXPECT_TRUE(parse.description.getMeshes().empty());
  }
}

}  // namespace
}  // namespace pryden
