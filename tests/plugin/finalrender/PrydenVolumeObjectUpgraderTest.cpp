/*
 * Checks how volume objects saved in older layouts are brought to layout 3. Most tests write a
 * small document file, load it through the host and look at the container that comes out, since
 * loading sends the message that starts the upgrade. The steps run in order from the stored
 * layout: 0 to 1 moves parameters to new ids, 1 to 2 doubles the box and turns the gradient into a
 * curve, 2 to 3 adjusts contrast and movement. The last tests call the upgrader's functions
 * directly for cases a file does not reach.
 */
#include "plugin/finalrender/PrydenVolumeObjectUpgrader.h"

#include <gtest/gtest.h>

#include <string>

#include "host/fixtures/DocumentBuilder.h"
#include "host/nodes/BaseDocument.h"
#include "host/nodes/BaseObject.h"
#include "host/plugins/Registration.h"
#include "host/values/BaseContainer.h"
#include "host/values/SplineData.h"
#include "plugin/constants/PluginIds.h"
#include "plugin/constants/VolumeObjectIds.h"
#include "plugin/finalrender/KvVolumeObject.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"
#include "support/plugin/PluginTest.h"

namespace pryden {
namespace {

using kvhost::BaseContainer;
using kvhost::GeData;
using kvhost::Int32;
using kvhost::Vector;
using quillo::logging::Level;

class PrydenVolumeObjectUpgraderTest : public test::PluginTest {
protected:
  // The type has to be known to the host before a file that contains such an object is loaded.
  void SetUp() override { ASSERT_TRUE(registerKvVolumeObject()); }

  // A document file holding one volume object stored with these container entries (the file's
  // form), loaded as the host opens a document: message 13 reaches every node.
  BaseContainer loadStored(const std::string& entries) {
    // The entries are pasted between the brackets as they are, so callers pass JSON objects
    // separated by commas, without brackets of their own.
    const std::string text = R"({"format": "kvhost-document", "version": 1, "document": {"name": "Old",
        "objects": [{"type": 2753266, "name": "Fog", "container": {"entries": [)" +
                             entries + "]}}]}}";
    const auto path = scratch.write("old.kvdoc.json", text);
    std::string error;
    kvhost::BaseDocument* document = host.loadDocument(path.string(), error);
    EXPECT_NE(document, nullptr) << error;
    // ASSERT cannot be used in a function that returns a value, so a failed load gives back an
    // empty container, on which the caller's own checks then fail.
    if (document == nullptr || document->GetFirstObject() == nullptr) {
      return BaseContainer();
    }
    // Returned by value, so a test can load a second file and still read the first result.
    return *document->GetFirstObject()->GetDataInstance();
  }

  kalvo::test::ScratchFolder scratch;
  kalvo::test::LogCapture log;
};

// The stored entries have no 1005, and an object without that entry counts as layout 0.
TEST_F(PrydenVolumeObjectUpgraderTest, ALayoutZeroObjectMovesItsMediaAndRunsEveryStep) {
  const BaseContainer upgraded = loadStored(R"({"id": 11001, "type": "float", "value": 50.0},
      {"id": 13001, "type": "float", "value": 0.5},
      {"id": 121001, "type": "vector", "value": [100.0, 50.0, 25.0]},
      {"id": 20040, "type": "vector", "value": [1.0, 2.0, 3.0]})");
  EXPECT_EQ(upgraded.GetInt32(kVolumeFormatVersion), 3);
  EXPECT_EQ(upgraded.GetFloat(kVolumeTransitionRange), 50.0);
  EXPECT_EQ(upgraded.GetFloat(kVolumeScatteringB), 0.5);
  // The entry is moved, not copied: the old id must be empty afterwards.
  EXPECT_EQ(upgraded.GetType(11001), kvhost::kDataNone);
  EXPECT_EQ(upgraded.GetType(13001), kvhost::kDataNone);
  // Box doubled from (100, 50, 25), as step 1 to 2 does.
  EXPECT_EQ(upgraded.GetVector(kVolumeBoxSize), Vector(200, 100, 50)) << "step 1 -> 2 ran";
  EXPECT_EQ(upgraded.GetVector(kVolumeMovementVector), Vector(1, 2, -3)) << "step 2 -> 3 ran";
  // The last text stops at "after " because what follows it in the log is not fixed by the test.
  for (const char* step : {"Upgrading Volume-Object format v0 to v1", "Upgrading Volume-Object format v1 to v2",
                           "Upgrading Volume-Object format v2 to v3", "KALVO Volume-Object upgrade finished after "}) {
    EXPECT_TRUE(log.contains(Level::Info, step)) << step << "\n" << log.text();
  }
}

TEST_F(PrydenVolumeObjectUpgraderTest, AParameterOfTheWrongTypeKeepsItsIdAndTheRestStillRuns) {
  const BaseContainer upgraded = loadStored(R"({"id": 12001, "type": "int32", "value": 7},
      {"id": 12002, "type": "float", "value": 0.25})");
  // 12001 should be a float but holds an integer. It stays under the old id, and the warning names
  // the new id, 112001, with the type found.
  EXPECT_EQ(upgraded.GetType(12001), kvhost::kDataInt32);
  EXPECT_EQ(upgraded.GetInt32(12001), 7);
  // Nothing is filled in for the value that could not be moved: the target id has no entry, not a
  // default.
  EXPECT_EQ(upgraded.GetType(kVolumeScatteringA), kvhost::kDataNone);
  EXPECT_EQ(upgraded.GetFloat(kVolumePhaseA), 0.25) << "the next move still ran";
  // The layout still becomes 3 after a failed move, so the upgrade is not tried again on the next
  // load.
  EXPECT_EQ(upgraded.GetInt32(kVolumeFormatVersion), 3);
  EXPECT_TRUE(log.contains(Level::Warning, "Wrong Data Type for ID 112001, Type is 15")) << log.text();
}

TEST_F(PrydenVolumeObjectUpgraderTest, LayoutsOneAndTwoRunTheirRemainingSteps) {
  const BaseContainer fromOne = loadStored(R"({"id": 1005, "type": "int32", "value": 1},
      {"id": 121001, "type": "vector", "value": [100.0, 50.0, 25.0]},
      {"id": 20005, "type": "gradient", "value": {"knots": [{"position": 0.0, "color": [0.2, 0.9, 0.9]},
                                                            {"position": 0.75, "color": [0.8, 0.1, 0.1]}]}},
      {"id": 11001, "type": "float", "value": 50.0})");
  EXPECT_EQ(fromOne.GetInt32(kVolumeFormatVersion), 3);
  EXPECT_EQ(fromOne.GetVector(kVolumeBoxSize), Vector(200, 100, 50));
  // 11001 is an id from layout 0. Left in a layout 1 file it is just an unknown entry and must
  // survive.
  EXPECT_EQ(fromOne.GetFloat(11001), 50.0) << "step 0 -> 1 is not run again";
  const auto* curve =
      static_cast<const kvhost::SplineData*>(fromOne.GetCustomDataType(kVolumeGradient, kvhost::kCustomSpline));
  ASSERT_NE(curve, nullptr) << "the gradient became a curve of its knots";
  ASSERT_EQ(curve->GetKnotCount(), 2);
  // The curve takes the red channel: color (0.2, 0.9, 0.9) gives 0.2, where an average would give
  // about 0.67. Positions are kept.
  EXPECT_EQ(curve->GetKnot(0), (kvhost::SplinePoint{0.0, 0.2}));
  EXPECT_EQ(curve->GetKnot(1), (kvhost::SplinePoint{0.75, 0.8}));
  EXPECT_FALSE(log.contains("format v0 to v1"));

  // The first load logged the step from v1 to v2, which the second must not log, so the old lines
  // have to go.
  log.clear();
  const BaseContainer fromTwo = loadStored(R"({"id": 1005, "type": "int32", "value": 2},
      {"id": 121001, "type": "vector", "value": [100.0, 50.0, 25.0]},
      {"id": 20065, "type": "float", "value": 1.5},
      {"id": 20040, "type": "vector", "value": [1.0, 2.0, 3.0]})");
  EXPECT_EQ(fromTwo.GetInt32(kVolumeFormatVersion), 3);
  // Step 2 to 3 brings a contrast of 1.5 down to 1.0, and below it turns the movement's z from 3
  // to -3.
  EXPECT_EQ(fromTwo.GetFloat(kVolumeContrast), 1.0);
  EXPECT_EQ(fromTwo.GetVector(kVolumeMovementVector), Vector(1, 2, -3));
  // Not doubled, as that belongs to the step before.
  EXPECT_EQ(fromTwo.GetVector(kVolumeBoxSize), Vector(100, 50, 25));
  EXPECT_TRUE(log.contains("Upgrading Volume-Object format v2 to v3"));
  EXPECT_FALSE(log.contains("format v1 to v2"));
}

TEST_F(PrydenVolumeObjectUpgraderTest, LayoutThreeAndANewObjectInAFileAreNotTouched) {
  // Each value except the version is one that some step would change: the box would double, the
  // contrast would drop and 11001 would move. A step run by mistake therefore shows.
  const std::string current = R"({"id": 1005, "type": "int32", "value": 3},
      {"id": 121001, "type": "vector", "value": [100.0, 50.0, 25.0]},
      {"id": 20065, "type": "float", "value": 1.5},
      {"id": 11001, "type": "float", "value": 50.0})";
  const BaseContainer kept = loadStored(current);
  // Exactly the entries from the file: neither the upgrade nor the object's defaults add any.
  EXPECT_EQ(kept.GetEntryCount(), 4);
  EXPECT_EQ(kept.GetVector(kVolumeBoxSize), Vector(100, 50, 25));
  EXPECT_EQ(kept.GetFloat(kVolumeContrast), 1.5);
  EXPECT_EQ(kept.GetFloat(11001), 50.0);
  EXPECT_FALSE(log.contains("Upgrading Volume-Object"));

  // An object the file gives no container keeps what its initialisation wrote: the current layout.
  const auto path = scratch.write("new.kvdoc.json", R"({"format": "kvhost-document", "version": 1,
      "document": {"objects": [{"type": 2753266}]}})");
  std::string error;
  kvhost::BaseDocument* document = host.loadDocument(path.string(), error);
  ASSERT_NE(document, nullptr) << error;
  const BaseContainer& fresh = *document->GetFirstObject()->GetDataInstance();
  EXPECT_EQ(fresh.GetVector(kVolumeBoxSize), Vector(200, 200, 200));
  EXPECT_FALSE(log.contains("Upgrading Volume-Object"));
}

TEST_F(PrydenVolumeObjectUpgraderTest, OnlyVolumeObjectsHaveALayout) {
  kvhost::fixtures::DocumentBuilder doc;
  kvhost::BaseObject* cube = doc.addObject(5159, "Cube");
  kvhost::BaseObject* volume = doc.addObject(kVolumeObjectId, "Volume");
  // -2 stands for "not a volume object", and null gets the same answer. It is kept apart from 0,
  // the oldest layout.
  EXPECT_EQ(PrydenVolumeObjectUpgrader::readVersion(nullptr), -2);
  EXPECT_EQ(PrydenVolumeObjectUpgrader::readVersion(cube), -2);
  EXPECT_EQ(PrydenVolumeObjectUpgrader::readVersion(volume), 3);
  // Removing the version entry turns a current object into one that reads as layout 0, which the
  // upgrade at the end of this test then brings back to 3.
  volume->GetDataInstance()->RemoveData(kVolumeFormatVersion);
  EXPECT_EQ(PrydenVolumeObjectUpgrader::readVersion(volume), 0);

  const BaseContainer before = *cube->GetDataInstance();
  // Another type is refused with a warning and its container stays as it was.
  EXPECT_FALSE(PrydenVolumeObjectUpgrader::upgrade(cube));
  EXPECT_TRUE(log.contains(Level::Warning, "Unable to determine PRYDEN_VOLUME_OBJECT_VERSION for file")) << log.text();
  EXPECT_TRUE(*cube->GetDataInstance() == before);
  EXPECT_FALSE(PrydenVolumeObjectUpgrader::upgrade(nullptr));
  EXPECT_TRUE(PrydenVolumeObjectUpgrader::upgrade(volume));
  EXPECT_EQ(PrydenVolumeObjectUpgrader::readVersion(volume), 3);
}

TEST_F(PrydenVolumeObjectUpgraderTest, MoveParameterConvertsBetweenIntegersAndFloatsOrWarns) {
  // One call of moveParameter from id 100 to id 200. Without a stored value id 100 stays empty,
  // and without a warning text the log must hold no warning.
  struct Case {
    const char* what;
    std::optional<GeData> stored;
    Int32 expectedType;
    Int32 convertTo;
    std::optional<GeData> moved;  // none: the value stays under the old id
    const char* warning;
  };
  // Here 19 is a float, 15 an integer and 130 a text; a convertTo of 0 asks for no conversion.
  // Floats are cut toward zero, so -2.7 becomes -2. 1e12 is beyond the 32-bit limit of 2147483647
  // and is refused, not wrapped. A missing value is skipped without a warning, as an old file need
  // not hold every parameter.
  const Case cases[] = {
      {"a float as expected", GeData(2.5), 19, 0, GeData(2.5), nullptr},
      {"an integer where a float is expected", GeData(Int32{4}), 19, 0, std::nullopt,
       "Wrong Data Type for ID 200, Type is 15"},
      {"a float into an integer, truncated", GeData(-2.7), 19, 15, GeData(Int32{-2}), nullptr},
      {"an integer into a float", GeData(Int32{5}), 15, 19, GeData(5.0), nullptr},
      {"an integer into an integer", GeData(Int32{5}), 15, 15, GeData(Int32{5}), nullptr},
      {"a text into an integer", GeData(kvhost::String("5")), 130, 15, std::nullopt,
       "Could not convert data type for ID 200, old type is 130, new type is 15"},
      {"a float too large for an integer", GeData(1e12), 19, 15, std::nullopt,
       "Could not convert data type for ID 200, old type is 19, new type is 15"},
      {"nothing stored", std::nullopt, 19, 15, std::nullopt, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BaseContainer container;
    if (c.stored) {
      container.SetData(100, *c.stored);
    }
    // Lines from the previous case would otherwise satisfy, or spoil, the warning checks below.
    log.clear();
    PrydenVolumeObjectUpgrader::moveParameter(container, 100, 200, c.expectedType, c.convertTo);
    if (c.moved) {
      EXPECT_EQ(container.GetType(100), kvhost::kDataNone);
      EXPECT_TRUE(container.GetData(200) == *c.moved);
    } else {
      EXPECT_EQ(container.GetType(200), kvhost::kDataNone);
      // A refused move must not lose data: the old id still holds the same value and the new one
      // is empty.
      if (c.stored) {
        EXPECT_TRUE(container.GetData(100) == *c.stored) << "the value stays where it was";
      }
    }
    if (c.warning != nullptr) {
      EXPECT_TRUE(log.contains(Level::Warning, c.warning)) << log.text();
    } else {
      EXPECT_FALSE(log.contains(Level::Warning, "")) << log.text();
    }
  }
}

}  // namespace
}  // namespace pryden
