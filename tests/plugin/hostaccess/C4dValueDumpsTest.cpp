/*
 * Checks the dumps that turn host values, matrices and containers into text, plus two helpers for
 * sphere objects and host commands. Text is compared both as a returned string and as lines read
 * back from the host console. The console gathers lines until it is cleared, so it is cleared in
 * SetUp and again between outputs that are compared on their own.
 */
#include "plugin/hostaccess/C4dValueDumps.h"

#include <gtest/gtest.h>

#include "host/fixtures/DocumentBuilder.h"
#include "host/plugins/CommandRunner.h"
#include "host/scenario/HostScenario.h"
#include "host/services/Console.h"
#include "host/values/BaseContainer.h"
#include "plugin/hostaccess/C4dHelper.h"

namespace pryden {
namespace {

using namespace kvhost;

class C4dValueDumpsTest : public ::testing::Test {
protected:
  void SetUp() override { Console::clear(); }
  static std::vector<std::string> console() {
    std::vector<std::string> lines;
    for (const String& line : Console::lines()) {
      lines.push_back(line.utf8());
    }
    return lines;
  }
  HostScenario host;
};

TEST_F(C4dValueDumpsTest, ValuesByTheirType) {
  // SetRaw sets the type by its number, which reaches the texts for missing, custom and unknown
  // types; each of them shows that number in parentheses.
  GeData raw;
  ASSERT_TRUE(raw.SetRaw(300, {1, 2}));
  GeData missingPlugin;
  ASSERT_TRUE(missingPlugin.SetRaw(kDataMissingPlugin, {}));
  GeData custom;
  ASSERT_TRUE(custom.SetRaw(kDataCustom, {}));
  GeData pointer;
  // Storing a null pointer still sets the type, so the value prints as void and not as Nil.
  pointer.SetVoid(nullptr);
  BaseContainer container;
  struct Case {
    const char* what;
    GeData value;
    const char* text;
  };
  // Some types print their value, others, such as the time, the 64-bit integer and the container,
  // just their name. Floats are rounded to three decimals and lose trailing zeros: 0.12345 gives
  // 0.123 and 2.0 gives 2.
  const Case cases[] = {
      {"nothing", GeData(), "[GeData]: Nil Type"},
      {"a pointer", pointer, "[GeData]: void Type"},
      {"an integer", GeData(Int32(7)), "[GeData]: Int32 - 7"},
      {"a negative integer", GeData(Int32(-12)), "[GeData]: Int32 - -12"},
      {"a float, readable", GeData(0.12345), "[GeData]: Float - 0.123"},
      {"a whole float", GeData(2.0), "[GeData]: Float - 2"},
      {"a time", GeData(BaseTime(1, 25)), "[GeData]: Time type"},
      {"a vector", GeData(Vector(1, 0.5, -2.25)), "[GeData]: Vector - (1; 0.5; -2.25)"},
      {"a 64-bit integer", GeData(Int64(5)), "[GeData]: Int64"},
      {"a text", GeData("Grün"), "[GeData]: String - Grün"},
      {"a file name", GeData(Filename("tex\\wood.png")), "[GeData]: Filename - tex\\wood.png"},
      {"a container", GeData(container), "[GeData]: BaseContainer"},
      {"a link", GeData(BaseLink()), "[GeData]: BaseLink"},
      {"a missing data type", missingPlugin, "[GeData]: Missing datatype plugin (257)"},
      {"custom data", custom, "[GeData]: Custom data type > 1000000 (1000000)"},
      {"a type of no kind", raw, "[GeData]: Could not read datatype (300)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(C4dHelper::geDataToString(&c.value).utf8(), c.text);
    Console::clear();
    C4dHelper::printGeData(&c.value);
    EXPECT_EQ(console(), std::vector<std::string>{c.text});
  }
  // For null the string form says "null", while printing writes no line at all.
  EXPECT_EQ(C4dHelper::geDataToString(nullptr).utf8(), "null");
  Console::clear();
  C4dHelper::printGeData(nullptr);
  EXPECT_TRUE(console().empty());
}

TEST_F(C4dValueDumpsTest, MatricesInFiveLines) {
  // The first constructor argument is the offset, printed as the translation. The string form
  // names the type alone; the offset and axes appear when the value is printed.
  const Matrix m(Vector(1, 2, 3), {1, 0, 0}, {0, 0.5, 0}, {0, 0, -1.25});
  const GeData value(m);
  EXPECT_EQ(C4dHelper::geDataToString(&value).utf8(), "[GeData]: Matrix");
  C4dHelper::printGeData(&value);
  const std::vector<std::string> lines = {"[GeData]: Matrix - ",     "Cinema Matrix:",      "Translation: [1, 2, 3]",
                                          "X-Axis: [1, 0, 0]",       "Y-Axis: [0, 0.5, 0]", "Z-Axis: [0, 0, -1.25]"};
  EXPECT_EQ(console(), lines);

  Console::clear();
  glm::mat4 renderer(1.0f);
  // glm indexes by column, so [3] is the translation and [1][1] is the y component of the Y axis.
  renderer[3] = glm::vec4(4, 5, 6, 1);
  renderer[1][1] = 2.0f;
  C4dHelper::printGlmMatrix(renderer);
  EXPECT_EQ(console(), (std::vector<std::string>{"GLM Matrix:", "Translation: [4, 5, 6]", "X-Axis: [1, 0, 0]",
                                                  "Y-Axis: [0, 2, 0]", "Z-Axis: [0, 0, 1]"}));
}

TEST_F(C4dValueDumpsTest, ContainersEntryByEntry) {
  BaseContainer container;
  container.SetInt32(5, 7);
  // An entry without a value is treated in three ways: forEachContainerEntry passes a null
  // pointer, describeContainer keeps the id with an empty text, and printContainer leaves it out.
  // Iteration follows the order of insertion, 5, 6, 2, whereas the described map is sorted by id.
  container.InsertEntryWithoutValue(6);
  container.SetString(2, "x");
  std::vector<std::pair<Int32, bool>> seen;
  C4dHelper::forEachContainerEntry(container,
                                   [&seen](Int32 id, const GeData* value) { seen.emplace_back(id, value != nullptr); });
  EXPECT_EQ(seen, (std::vector<std::pair<Int32, bool>>{{5, true}, {6, false}, {2, true}}));

  const std::map<Int32, String> described = C4dHelper::describeContainer(container);
  ASSERT_EQ(described.size(), 3u);
  EXPECT_EQ(described.at(5).utf8(), "[GeData]: Int32 - 7");
  EXPECT_EQ(described.at(6).utf8(), "");  // an entry without value
  EXPECT_EQ(described.at(2).utf8(), "[GeData]: String - x");

  C4dHelper::printContainer(container);
  EXPECT_EQ(console(), (std::vector<std::string>{"EntryId: 5", "[GeData]: Int32 - 7", "EntryId: 2",
                                                  "[GeData]: String - x"}));
}

TEST_F(C4dValueDumpsTest, SpheresAndHostCommands) {
  fixtures::DocumentBuilder doc;
  BaseObject* on = doc.addObject(kObjectSphere, "Ball");
  on->GetDataInstance()->SetBool(1113, true);
  BaseObject* off = doc.addObject(kObjectSphere, "Flat");
  BaseObject* cube = doc.addObject(kObjectPolygon, "Cube");
  // The cube carries the same id set to true, which shows that the object's type is checked before
  // the value is changed.
  cube->GetDataInstance()->SetBool(1113, true);
  std::vector<std::string> names;
  // The result is true even when nothing changes, null included; the names list is what tells
  // which spheres were switched off.
  EXPECT_TRUE(C4dHelper::turnOffSpherePerfect(names, on));
  EXPECT_TRUE(C4dHelper::turnOffSpherePerfect(names, off));
  EXPECT_TRUE(C4dHelper::turnOffSpherePerfect(names, cube));
  EXPECT_TRUE(C4dHelper::turnOffSpherePerfect(names, nullptr));
  EXPECT_EQ(names, std::vector<std::string>{"Ball"});
  // The default passed here is true, so false can only come from a stored value.
  EXPECT_FALSE(on->GetDataInstance()->GetBool(1113, true));
  EXPECT_EQ(off->GetDataInstance()->GetType(1113), kDataNone);  // nothing written
  EXPECT_TRUE(cube->GetDataInstance()->GetBool(1113));

  EXPECT_TRUE(C4dHelper::sendHostCommandMessage(12002));
  EXPECT_TRUE(C4dHelper::sendHostCommandMessage(12002, 3));
  EXPECT_FALSE(C4dHelper::sendHostCommandMessage(424242));  // nobody's command
  // The command that fails is recorded along with the two that succeed, so there are three runs.
  const auto runs = CommandRunner::runs();
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_FALSE(runs[0].subId.has_value());
  EXPECT_EQ(runs[1].subId, 3);
  EXPECT_EQ(runs[2].id, 424242);
}

}  // namespace
}  // namespace pryden
