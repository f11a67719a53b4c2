/*
 * Checks the table that gives each preference id its data type, default and optional validator.
 * The first test walks the whole table and compares its ids and types with a fixed list; the
 * second reads values through single rows. A read looks into the container, accepts an entry only
 * if it has the row's type, and otherwise falls back to the row's default. Some defaults depend on
 * the machine, so the fixture fixes the thread count, the clock and the program folder.
 */
#include "plugin/constants/PreferenceParameterTable.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "host/HostState.h"
#include "host/values/BaseContainer.h"
#include "plugin/constants/PreferenceIds.h"
#include "support/ScopedVariable.h"
#include "support/ScratchFolder.h"
#include "support/plugin/PluginTest.h"

namespace pryden {
namespace {

using kvhost::BaseContainer;
using kvhost::GeData;
using kvhost::Int32;

// With these settings the machine-dependent defaults are known: 8 threads give a count of 6, and
// the date default is the local time set here.
class PreferenceParameterTableTest : public test::PluginTest {
protected:
  void SetUp() override {
    host.setHardwareThreadCount(8);
    kvhost::HostState::instance().setLocalTime(kvhost::DateTime{2021, 3, 5, 13, 7, 9});
  }
  // No program installed in this program folder: the standalone default is the empty name.
  kalvo::test::ScratchFolder programs;
  // Must be declared after the scratch folder, because its initializer reads that folder's path.
  kalvo::test::ScopedVariable programFolder{"KALVO_PROGRAM_FOLDER", programs.path().string()};
};

TEST_F(PreferenceParameterTableTest, SixteenRowsByIdWithTheirTypesAndOnlyThePathChecked) {
  // Each pair is an id and its data type. The date row (11103) and the path row (11003) are the
  // two whose type differs from the rest. The order counts too, since the vectors are compared
  // element by element.
  const std::vector<std::pair<Int32, Int32>> expected = {
      {11001, 15}, {11002, 15}, {11003, 131}, {11004, 15}, {11005, 15}, {11101, 15}, {11102, 15}, {11103, 130},
      {11104, 15}, {11201, 15}, {11202, 15},  {11301, 15}, {11302, 15}, {11304, 15}, {11401, 15}, {90010, 15}};
  std::vector<std::pair<Int32, Int32>> rows;
  for (const auto& [id, row] : preferenceParameterTable()) {
    SCOPED_TRACE(id);
    rows.emplace_back(id, row.dataType);
    EXPECT_EQ(row.id, id);
    EXPECT_EQ(static_cast<bool>(row.validator), id == kPrefStandalonePath);
    // A default can be made without a container, and it must have the type its row promises, or
    // the fallback would break the read's own rule.
    EXPECT_EQ(row.makeDefault(nullptr).GetType(), row.dataType);
  }
  EXPECT_EQ(rows, expected);
  // 11303 lies in a gap between two existing rows, so a lookup that took the nearest id would show
  // up here.
  for (const Int32 other : {0, 11000, 11303, 2739621}) {
    EXPECT_EQ(findPreferenceParameter(other), nullptr) << other;
  }
  EXPECT_EQ(findPreferenceParameter(11304)->id, 11304);
}

TEST_F(PreferenceParameterTableTest, AReadGivesTheStoredValueOfTheRowsTypeOrTheDefault) {
  struct Case {
    const char* name;
    Int32 id;
    std::optional<GeData> stored;
    GeData expected;
  };
  const GeData now(kvhost::String("05.03.2021 13::07:09"));
  // A stored value of the wrong type is not converted: the text "65100" gives the default port
  // 61056, not 65100. On/off rows bring any stored number to 0 or 1, so 5 reads as 1.
  const Case cases[] = {
      {"port missing", 11001, std::nullopt, GeData(Int32{61056})},
      {"port stored", 11001, GeData(Int32{65100}), GeData(Int32{65100})},
      {"port stored as text", 11001, GeData("65100"), GeData(Int32{61056})},
      {"interval missing", 11002, std::nullopt, GeData(Int32{40})},
      {"on/off stored as 5 reads 1", 11004, GeData(Int32{5}), GeData(Int32{1})},
      {"on/off stored as 0", 11004, GeData(Int32{0}), GeData(Int32{0})},
      {"on/off missing, default on", 11401, std::nullopt, GeData(Int32{1})},
      {"on/off missing, default off", 11005, std::nullopt, GeData(Int32{0})},
      {"channel missing", 11104, std::nullopt, GeData(Int32{4})},
      {"preview size missing", 11201, std::nullopt, GeData(Int32{3})},
      {"thread count missing, 8 threads", 11202, std::nullopt, GeData(Int32{6})},
      {"renderer stored", 90010, GeData(Int32{1}), GeData(Int32{1})},
      {"date stored", 11103, GeData("01.02.2020 03::04:05"), GeData("01.02.2020 03::04:05")},
      {"date stored as a number", 11103, GeData(Int32{7}), now},
      {"date missing", 11103, std::nullopt, now},
      {"path stored", 11003, GeData(kvhost::Filename("/opt/KALVO/Kalvo")), GeData(kvhost::Filename("/opt/KALVO/Kalvo"))},
      {"path stored as text", 11003, GeData("/opt/KALVO/Kalvo"), GeData(kvhost::Filename())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BaseContainer preferences;
    // Rows without a stored value leave the container empty, which is how a missing entry is
    // tested.
    if (c.stored) {
      preferences.SetData(c.id, *c.stored);
    }
    const PreferenceParameter* row = findPreferenceParameter(c.id);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->readValue(&preferences, c.id), c.expected);
    if (!c.stored) {
      EXPECT_EQ(row->readValue(nullptr, c.id), c.expected) << "without a container too";
    }
  }
}

}  // namespace
}  // namespace pryden
