/*
 * Exercises the static C4dHelper calls that stand between the renderer and the host: typed
 * parameter reads, matrix and colour conversion, selecting the render engine, host state queries,
 * texture tags and description editing. The tests put values into a simulated host through its
 * containers, call the helper, and then read back the containers, the host events, the console or
 * the log. Failure cases matter as much as results here, because many helpers answer with a
 * default and a log line instead of an error. The description tests extend the same fixture with a
 * small parameter set.
 */
#include "plugin/hostaccess/C4dHelper.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <optional>

#include "host/MessageIds.h"
#include "host/fixtures/DocumentBuilder.h"
#include "host/nodes/Description.h"
#include "host/nodes/NodeTypes.h"
#include "host/plugins/CommandRunner.h"
#include "host/render/VolumeData.h"
#include "host/scenario/HostScenario.h"
#include "host/services/Console.h"
#include "host/services/WorldPreferences.h"
#include "host/threads/HostEvents.h"
#include "plugin/constants/PluginIds.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

using namespace kvhost;
using fixtures::DocumentBuilder;
using quillo::logging::Level;

class C4dHelperTest : public ::testing::Test {
protected:
  // Declared before doc, so it is constructed first and destroyed last; the document is built and
  // torn down while the scenario exists.
  HostScenario host;
  DocumentBuilder doc;
};

// The texts logged at a level.
std::vector<std::string> textsAt(const kalvo::test::LogCapture& log, Level level) {
  std::vector<std::string> texts;
  // The texts keep their logging order, so a caller can compare whole lists and notice an extra
  // message as well as a missing one.
  for (const auto& message : log.messages()) {
    if (message.level == level) {
      texts.push_back(message.text);
    }
  }
  return texts;
}

TEST_F(C4dHelperTest, GettersAnswerByStoredTypeAndLogWhatWentWrong) {
  BaseObject* object = doc.addObject(kObjectBase, "Holder");
  BaseContainer* data = object->GetDataInstance();
  // The ids fix the type numbers in the expected warnings: 10 and 11 hold an Int32 (15), 12 a
  // float (19), 15 a vector (23), and a missing entry reports type 0.
  data->SetInt32(10, 2);
  data->SetInt32(11, 0);
  data->SetFloat(12, 0.75);
  // This value does not fit in 32 bits, so a getter that narrowed it on the way would return a
  // different number.
  data->SetInt64(13, -5000000000LL);
  data->SetString(14, "Grün");
  data->SetVector(15, Vector(1, -2, 3.5));
  constexpr Int32 kMissing = 99;
  const std::string readFailed = "C4DAtom::getParameter() failed";

  enum class Getter { Bool, Int, Int64, Float, String, Vec3 };
  struct Case {
    const char* what;
    Getter getter;
    Int32 id;
    const char* value;  // the answer as text
    const char* mismatch;  // the type warning, none when there is none
    // Whether the failed read itself must be logged, which is separate from the type warning. A
    // missing id reports the failed read in each getter, but only getBool, getFloat and getString
    // add a type mismatch with type 0; getInt, getInt64 and getVec3 do not.
    bool readFails;
  };
  const Case cases[] = {
      {"bool holding 2", Getter::Bool, 10, "1", nullptr, false},
      {"bool holding 0", Getter::Bool, 11, "0", nullptr, false},
      {"bool of a float", Getter::Bool, 12, "0", "C4dHelper::getBool() type mismatch at id: 12 got type: 19", false},
      {"bool missing", Getter::Bool, kMissing, "0", "C4dHelper::getBool() type mismatch at id: 99 got type: 0", true},
      {"int", Getter::Int, 10, "2", nullptr, false},
      {"int of a float", Getter::Int, 12, "0", "C4dHelper::getInt() type mismatch at id: 12 got type: 19", false},
      {"int missing: no type warning", Getter::Int, kMissing, "0", nullptr, true},
      {"int64", Getter::Int64, 13, "-5000000000", nullptr, false},
      {"int64 of an int", Getter::Int64, 10, "0", "C4dHelper::getInt64() type mismatch at id: 10 got type: 15", false},
      {"int64 missing", Getter::Int64, kMissing, "0", nullptr, true},
      {"float", Getter::Float, 12, "0.750000", nullptr, false},
      {"float of an int", Getter::Float, 10, "0.000000", "C4dHelper::getFloat() type mismatch at id: 10 got type: 15", false},
      {"float missing", Getter::Float, kMissing, "0.000000", "C4dHelper::getFloat() type mismatch at id: 99 got type: 0", true},
      {"string", Getter::String, 14, "Grün", nullptr, false},
      {"string of a vector", Getter::String, 15, "", "C4dHelper::getString() type mismatch at id: 15 got type: 23", false},
      {"string missing", Getter::String, kMissing, "", "C4dHelper::getString() type mismatch at id: 99 got type: 0", true},
      {"vector, not mirrored", Getter::Vec3, 15, "1.000000 -2.000000 3.500000", nullptr, false},
      {"vector of an int", Getter::Vec3, 10, "0.000000 0.000000 0.000000", "C4dHelper::getVec3() type mismatch at id: 10 got type: 15", false},
      {"vector missing: the default", Getter::Vec3, kMissing, "0.500000 0.500000 0.500000", nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new capture for each case keeps the exact comparison of warnings below from seeing
    // messages of the cases before.
    kalvo::test::LogCapture log;
    std::string answer;
    // Numbers are turned into text so that one column can hold the answers of different getters. A
    // bool promotes to int and prints as 1 or 0, and a float prints with six decimals, so 0.75 is
    // expected as 0.750000.
    switch (c.getter) {
      case Getter::Bool: answer = std::to_string(C4dHelper::getBool(object, c.id)); break;
      case Getter::Int: answer = std::to_string(C4dHelper::getInt(object, c.id)); break;
      case Getter::Int64: answer = std::to_string(C4dHelper::getInt64(object, c.id)); break;
      case Getter::Float: answer = std::to_string(C4dHelper::getFloat(object, c.id)); break;
      case Getter::String: answer = C4dHelper::getString(object, c.id); break;
      case Getter::Vec3: {
        // The default of 0.5 differs from zero on purpose of the table: a missing id must give
        // back the default, while an entry of the wrong type gives the zero vector.
        const glm::vec3 v = C4dHelper::getVec3(object, c.id, glm::vec3(0.5f));
        answer = std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z);
        break;
      }
    }
    EXPECT_EQ(answer, c.value);
    const auto warnings = textsAt(log, Level::Warning);
    EXPECT_EQ(warnings, c.mismatch ? std::vector<std::string>{c.mismatch} : std::vector<std::string>{});
    EXPECT_EQ(log.contains(readFailed), c.readFails) << log.text();
  }
  kalvo::test::LogCapture log;
  // A null object counts as a failed read: the bool is false and the vector is the caller's
  // default, just as for a missing id.
  EXPECT_FALSE(C4dHelper::getBool(nullptr, 10));
  EXPECT_EQ(C4dHelper::getVec3(nullptr, 15, glm::vec3(2.0f)), glm::vec3(2.0f));
  EXPECT_TRUE(log.contains(readFailed));
}

// The renderer's matrix of a host matrix, built from the z-mirror S·M·S as products.
glm::mat4 mirrored(const Matrix& m) {
  // glm takes its values column by column, so each host axis fills one column ending in 0, and the
  // offset fills the last column ending in 1.
  const glm::mat4 host(m.v1.x, m.v1.y, m.v1.z, 0, m.v2.x, m.v2.y, m.v2.z, 0, m.v3.x, m.v3.y, m.v3.z, 0, m.off.x,
                       m.off.y, m.off.z, 1);
  const glm::mat4 s = glm::mat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1);
  // The left factor negates the z row and the right factor negates the third column. The element
  // in both is negated twice and keeps its sign, so a third axis of (7, 8, 9) becomes (-7, -8, 9).
  return s * host * s;
}

TEST_F(C4dHelperTest, HostMatricesBecomeTheRenderersWithZMirroredOnBothSides) {
  EXPECT_EQ(C4dHelper::toRendererMatrix(Matrix()), glm::mat4(1.0f));

  // The host matrix takes its offset first and the three axes after it. With unit axes the
  // mirroring shows only in the offset, where z goes from 3 to -3.
  const glm::mat4 moved = C4dHelper::toRendererMatrix(Matrix(Vector(1, 2, 3), {1, 0, 0}, {0, 1, 0}, {0, 0, 1}));
  EXPECT_EQ(moved[3], glm::vec4(1, 2, -3, 1));

  // The host frame turned about its Y axis by a is the renderer's frame turned about Y by -a.
  const double a = 0.6;
  const Matrix turned(Vector(), {std::cos(a), 0, -std::sin(a)}, {0, 1, 0}, {std::sin(a), 0, std::cos(a)});
  const glm::mat4 renderer = C4dHelper::toRendererMatrix(turned);
  // Traced for a = 0.6: the z part of the host's first axis is -sin(0.6), about -0.565, and
  // mirroring makes it +0.565. Here s is sin(-0.6), about -0.565, so the -s in the first column
  // below is the same +0.565.
  const float c = static_cast<float>(std::cos(-a));
  const float s = static_cast<float>(std::sin(-a));
  const glm::mat4 aboutY(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);  // glm's rotation about +Y
  for (int column = 0; column < 4; ++column) {
    for (int row = 0; row < 4; ++row) {
      EXPECT_NEAR(renderer[column][row], aboutY[column][row], 1e-6) << column << "," << row;
    }
  }

  // Twelve distinct values land where the conversion table puts them.
  const Matrix distinct(Vector(10, 11, 12), {1, 2, 3}, {4, 5, 6}, {7, 8, 9});
  const glm::mat4 expected(1, 2, -3, 0, 4, 5, -6, 0, -7, -8, 9, 0, 10, 11, -12, 1);
  EXPECT_EQ(C4dHelper::toRendererMatrix(distinct), expected);
  // The written-out table and the matrix product are derived separately, so agreeing with both
  // guards against a slip in the expected numbers.
  EXPECT_EQ(C4dHelper::toRendererMatrix(distinct), mirrored(distinct));

  // Zeros mirrored stay positive zeros.
  const glm::mat4 zeros = C4dHelper::toRendererMatrix(Matrix(Vector(0, 0, 0), {1, 0, 0}, {0, 1, 0}, {0, 0, 1}));
  for (int column = 0; column < 4; ++column) {
    for (int row = 0; row < 4; ++row) {
      // A negative zero compares equal to 0, so the equality checks above could not notice one;
      // the sign bit shows it.
      EXPECT_FALSE(std::signbit(zeros[column][row])) << column << "," << row;
    }
  }
  EXPECT_EQ(C4dHelper::toVec3(Vector(1.5, -2, 1e-3)), glm::vec3(1.5f, -2.0f, 1e-3f));
}

TEST_F(C4dHelperTest, AxesScalesAndTheOrientationFrames) {
  // The first axis has length 5, since 9 + 16 = 25, and so its unit form is (0.6, 0, 0.8). The
  // third axis has length zero, where dividing by the length would give NaN instead of a usable
  // axis.
  const Matrix m(Vector(5, 6, 7), {3, 0, 4}, {0, 2, 0}, {0, 0, 0});
  const Matrix unit = C4dHelper::rotationPart(m, true);
  EXPECT_EQ(unit.off, Vector());
  EXPECT_NEAR(unit.v1.x, 0.6, 1e-12);
  EXPECT_NEAR(unit.v1.z, 0.8, 1e-12);
  EXPECT_EQ(unit.v2, Vector(0, 1, 0));
  EXPECT_EQ(unit.v3, Vector());  // an axis of no length stays
  // With false the axes keep their length, so (3, 0, 4) comes back unscaled.
  EXPECT_EQ(C4dHelper::rotationPart(m, false).v1, m.v1);
  EXPECT_EQ(C4dHelper::axisScale(m, 0), 5.0);
  EXPECT_EQ(C4dHelper::axisScale(m, 1), 2.0);
  EXPECT_EQ(C4dHelper::axisScale(m, 2), 0.0);
  // Only the indices 0 to 2 name an axis; 3 answers 0, the same as an axis of no length.
  EXPECT_EQ(C4dHelper::axisScale(m, 3), 0.0);
  EXPECT_EQ(C4dHelper::axisScales(m), Vector(5, 2, 0));

  struct Case {
    int code;
    Vector v1, v2, v3;
  };
  // Codes 0 and 1 are opposite quarter turns about z, 3 is a half turn about z, and 4 and 5 are
  // opposite quarter turns about x. Code 2 is the identity, which is also the answer for 6, 7 and
  // -1, the codes outside the known range.
  const Case cases[] = {
      {0, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}},   {1, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
      {2, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},    {3, {-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
      {4, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},   {5, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
      {6, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},    {7, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {-1, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const Matrix& frame = C4dHelper::axisRotation(c.code);
    EXPECT_EQ(frame.off, Vector());
    for (const auto& [got, want] : {std::pair{frame.v1, c.v1}, {frame.v2, c.v2}, {frame.v3, c.v3}}) {
      // The tolerance admits frames computed with sines and cosines, where the cosine of a quarter
      // turn comes out near 6e-17 in double precision and not as exactly 0.
      EXPECT_NEAR(got.x, want.x, 1e-15);
      EXPECT_NEAR(got.y, want.y, 1e-15);
      EXPECT_NEAR(got.z, want.z, 1e-15);
    }
  }
  EXPECT_EQ(&C4dHelper::axisRotation(4), &C4dHelper::axisRotation(4));  // built once
}

TEST_F(C4dHelperTest, DocumentColourModeAndLinearColours) {
  struct Case {
    const char* what;
    // Mind the direction of this value: the cases below read 1 as linear workflow off and 0 as
    // linear workflow on.
    std::optional<GeData> workflow;  // 2101
    std::optional<GeData> profile;   // 2102
    int mode;
  };
  // With workflow 1 the mode is 1 only if the profile switch is the integer 0, and 0 otherwise.
  // With workflow 0 it is the other way round: the integer 0 gives mode 0, while another number, a
  // text or no entry gives 2. A workflow of 2, of another type or missing gives 0 whatever the
  // switch holds. Types are compared strictly, so neither the float 0.0 nor a 64-bit 0 counts as
  // the integer 0.
  const Case cases[] = {
      {"linear workflow off, profile switch 0", GeData(Int32(1)), GeData(Int32(0)), 1},
      {"linear workflow off, profile switch 1", GeData(Int32(1)), GeData(Int32(1)), 0},
      {"linear workflow off, profile switch missing", GeData(Int32(1)), std::nullopt, 0},
      {"linear workflow off, profile switch a float", GeData(Int32(1)), GeData(0.0), 0},
      {"linear workflow on, profile switch 1", GeData(Int32(0)), GeData(Int32(1)), 2},
      {"linear workflow on, profile switch 7", GeData(Int32(0)), GeData(Int32(7)), 2},
      {"linear workflow on, profile switch missing", GeData(Int32(0)), std::nullopt, 2},
      {"linear workflow on, profile switch a text", GeData(Int32(0)), GeData("0"), 2},
      {"linear workflow on, profile switch 0", GeData(Int32(0)), GeData(Int32(0)), 0},
      {"workflow 2", GeData(Int32(2)), GeData(Int32(1)), 0},
      {"workflow a float", GeData(0.0), GeData(Int32(1)), 0},
      {"workflow a 64-bit integer", GeData(Int64(0)), GeData(Int32(1)), 0},
      {"workflow missing", std::nullopt, GeData(Int32(0)), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BaseContainer* data = doc.document()->GetDataInstance();
    // Emptying the container makes an entry that a case leaves out truly missing, and not a
    // leftover of the case before.
    data->FlushAll();
    if (c.workflow) {
      data->SetData(kDocumentLinearWorkflow, *c.workflow);
    }
    if (c.profile) {
      data->SetData(kDocumentColorProfileSwitch, *c.profile);
    }
    EXPECT_EQ(C4dHelper::documentColorMode(doc.document()), c.mode);
  }
  EXPECT_EQ(C4dHelper::documentColorMode(nullptr), 0);

  const glm::vec3 color(0.5f, 1.0f, 0.0f);
  // Modes 2 and 3 raise each channel to the power 2.2, and modes 0 and 1 return the colour
  // unchanged. Since 0 and 1 map to themselves, the 0.5 channel carries the check: it becomes
  // about 0.2176.
  const glm::vec3 linear = C4dHelper::toLinearColor(color, 2);
  EXPECT_EQ(linear, glm::vec3(std::pow(0.5f, 2.2f), 1.0f, 0.0f));  // single precision, exactly
  EXPECT_NEAR(linear.x, 0.2176376f, 1e-7f);
  EXPECT_EQ(C4dHelper::toLinearColor(color, 3), linear);
  EXPECT_EQ(C4dHelper::toLinearColor(color, 1), color);
  EXPECT_EQ(C4dHelper::toLinearColor(color, 0), color);
}

TEST_F(C4dHelperTest, ObjectColourModeOptionsAndTimestamps) {
  BaseObject* object = doc.addObject(kObjectBase, "Coloured");
  EXPECT_EQ(C4dHelper::getObjectColor(object), glm::vec4(1.0f));  // not set: opaque white
  object->GetDataInstance()->SetVector(kObjectColor, Vector(0.25, 0.5, 1.0));
  // The stored colour has three parts; the fourth, the opacity, is filled in as 1.
  EXPECT_EQ(C4dHelper::getObjectColor(object), glm::vec4(0.25f, 0.5f, 1.0f, 1.0f));
  EXPECT_EQ(C4dHelper::getObjectColor(nullptr), glm::vec4(1.0f));

  // The results do not follow the order of the option ids, since 13020 gives 3 and 13030 gives 2,
  // so the mapping cannot be replaced by arithmetic on the id.
  EXPECT_EQ(C4dHelper::mapModeOption(13010), 1);
  EXPECT_EQ(C4dHelper::mapModeOption(13020), 3);
  EXPECT_EQ(C4dHelper::mapModeOption(13030), 2);
  EXPECT_EQ(C4dHelper::mapModeOption(13040), 0);

  // The C library reads the calendar time in the local time zone: fix it for the test.
  const char* previous = std::getenv("TZ");
  // The text is copied now because a later setenv may invalidate the pointer that getenv returned.
  // An unset variable is remembered as nullopt, so it can be told from an empty one.
  const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
  setenv("TZ", "UTC", 1);
  // setenv changes only the environment; tzset makes the C library take up the new zone.
  tzset();
  // 15:09:26 on this day is 1615734566 seconds after the start of 1970 in UTC. The factor of ten
  // million turns seconds into steps of 100 nanoseconds.
  EXPECT_EQ(C4dHelper::toTimestamp(DateTime{2021, 3, 14, 15, 9, 26}), 1615734566LL * 10000000);
  setenv("TZ", "EST5", 1);  // five hours behind, no daylight-saving time
  tzset();
  // The same clock reading in a zone five hours behind UTC is a later moment, so 18000 seconds are
  // added.
  EXPECT_EQ(C4dHelper::toTimestamp(DateTime{2021, 3, 14, 15, 9, 26}), (1615734566LL + 5 * 3600) * 10000000);
  // The zone belongs to the whole process, so it is put back for the tests that run afterwards.
  if (saved) {
    setenv("TZ", saved->c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

TEST_F(C4dHelperTest, ActivatingTheRendererInsertsItsVideoPostOnce) {
  // Registering the type is what allows the video post to be made;
  // AVideoPostThatCannotBeMadeChangesNothing shows the same activation failing without it.
  ASSERT_TRUE(NodeTypes::registerType(kRendererVideoPostId, NodeKind::VideoPost, "Kalvo Renderer"));
  EXPECT_FALSE(C4dHelper::activatePrydenRenderEngine(doc.document()));  // no render data
  EXPECT_FALSE(C4dHelper::isPrydenRenderEngine(doc.document()));

  RenderData* renderData = doc.addRenderData("Settings");
  // A video post of another type is already there, so the test can see that the renderer's goes in
  // front of it and that the other one stays in the list.
  BaseVideoPost* other = fixtures::makeVideoPost(1900077);
  ASSERT_TRUE(renderData->InsertVideoPost(other));
  renderData->GetDataInstance()->SetInt32(kRenderDataRenderEngine, 0);
  host.setActiveDocument(doc.document());

  ASSERT_TRUE(C4dHelper::activatePrydenRenderEngine(nullptr));  // the active document
  BaseVideoPost* first = renderData->GetFirstVideoPost();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetType(), kRendererVideoPostId);
  EXPECT_EQ(first->GetNext(), other);
  // A video post just made is sent MSG_MENUPREPARE once. The count is checked again further down,
  // where the existing post is reused and must not receive a second message.
  ASSERT_EQ(first->receivedMessages().size(), 1u);
  EXPECT_EQ(first->receivedMessages()[0].id, MSG_MENUPREPARE);
  EXPECT_EQ(renderData->GetDataInstance()->GetInt32(kRenderDataRenderEngine), kRendererVideoPostId);
  ASSERT_EQ(HostEvents::events().size(), 1u);
  EXPECT_EQ(HostEvents::events()[0].kind, HostEvent::Kind::Change);
  EXPECT_EQ(HostEvents::events()[0].value, 1);
  EXPECT_TRUE(C4dHelper::isPrydenRenderEngine(doc.document()));

  // Selected already: nothing changes.
  EXPECT_TRUE(C4dHelper::activatePrydenRenderEngine(doc.document()));
  EXPECT_EQ(first->GetNext(), other);
  EXPECT_EQ(other->GetNext(), nullptr);
  EXPECT_EQ(HostEvents::events().size(), 1u);

  // Another engine selected while the video post is there: selected again, no second video post.
  renderData->GetDataInstance()->SetInt32(kRenderDataRenderEngine, 1023342);
  EXPECT_FALSE(C4dHelper::isPrydenRenderEngine(doc.document()));
  EXPECT_TRUE(C4dHelper::activatePrydenRenderEngine(doc.document()));
  EXPECT_EQ(renderData->GetFirstVideoPost(), first);
  EXPECT_EQ(first->receivedMessages().size(), 1u);
  // Writing the engine setting again is a change of its own and raises a second event, although no
  // video post was inserted.
  EXPECT_EQ(HostEvents::events().size(), 2u);
  // Unlike the activation, this query does not turn null into the active document: that document
  // has the renderer selected at this point, and the answer is still false.
  EXPECT_FALSE(C4dHelper::isPrydenRenderEngine(nullptr));
}

TEST_F(C4dHelperTest, AVideoPostThatCannotBeMadeChangesNothing) {
  RenderData* renderData = doc.addRenderData("Settings");  // the renderer's type is not registered
  renderData->GetDataInstance()->SetInt32(kRenderDataRenderEngine, 0);
  kalvo::test::LogCapture log;
  EXPECT_FALSE(C4dHelper::activatePrydenRenderEngine(doc.document()));
  EXPECT_EQ(renderData->GetFirstVideoPost(), nullptr);
  // The engine setting must stay as it was when the video post fails; otherwise the render
  // settings would name an engine that has no video post behind it.
  EXPECT_EQ(renderData->GetDataInstance()->GetInt32(kRenderDataRenderEngine), 0);
  EXPECT_TRUE(HostEvents::events().empty());
  EXPECT_TRUE(log.contains(Level::Warning, "could not be made")) << log.text();
}

TEST_F(C4dHelperTest, HostQueries) {
  EXPECT_EQ(C4dHelper::getRunningStateMask(), 0);
  host.setRunning(kRunningViewDrawing, true);
  host.setRunning(kRunningExternalRendering, true);
  host.setRunning(kRunningBaking, true);
  // Three running states set three separate bits, 1, 3 and 7, which makes 2 + 8 + 128 = 138.
  EXPECT_EQ(C4dHelper::getRunningStateMask(), 0b10001010);

  EXPECT_FALSE(C4dHelper::isCommandLineHost());
  host.setVersionType(kVersionTypeCommandLine);
  EXPECT_TRUE(C4dHelper::isCommandLineHost());

  // R21 and later always; R16 to R20 ask the world preferences.
  host.worldPreferences().SetBool(kWorldPrefViewportRendering, false);
  // The preference is false here, so these two true answers come from the version alone. The call
  // without an argument has to behave like the newer versions.
  EXPECT_TRUE(C4dHelper::viewportRenderingEnabled());
  EXPECT_TRUE(C4dHelper::viewportRenderingEnabled(21));
  EXPECT_FALSE(C4dHelper::viewportRenderingEnabled(20));
  EXPECT_FALSE(C4dHelper::viewportRenderingEnabled(16));
  host.worldPreferences().SetBool(kWorldPrefViewportRendering, true);
  EXPECT_TRUE(C4dHelper::viewportRenderingEnabled(19));
  host.worldPreferences().RemoveData(kWorldPrefViewportRendering);
  // Without a stored preference an older version counts as enabled.
  EXPECT_TRUE(C4dHelper::viewportRenderingEnabled(19));
  // False is stored again before the preferences are taken away, so the true answer below can come
  // only from their being unavailable and not from a missing entry.
  host.worldPreferences().SetBool(kWorldPrefViewportRendering, false);
  host.setWorldPreferencesAvailable(false);
  EXPECT_TRUE(C4dHelper::viewportRenderingEnabled(19));

  EXPECT_TRUE(C4dHelper::sendHostCommand());
  ASSERT_EQ(CommandRunner::runs().size(), 1u);
  EXPECT_EQ(CommandRunner::runs()[0].id, 12002);
  EXPECT_FALSE(CommandRunner::runs()[0].subId.has_value());
}

TEST_F(C4dHelperTest, TextureEntriesOfARenderObjectByMaterialType) {
  BaseMaterial* plain = doc.addMaterial(kMaterialStandard, "Plain");
  BaseMaterial* own = doc.addMaterial(kPrydenMaterialId, "Own");
  BaseObject* object = doc.addObject(kObjectPolygon, "Mesh");
  TextureTag* plainTag = doc.addTextureTag(*object, plain);
  TextureTag* ownTag = doc.addTextureTag(*object, own);
  TextureTag* empty = doc.addTextureTag(*object, nullptr);
  FrameObject renderObject(object, nullptr, Matrix());
  // The tag without a material comes first, so the search has to step over it before it can reach
  // a match.
  renderObject.addTextureTag(empty);
  renderObject.addTextureTag(plainTag);
  renderObject.addTextureTag(ownTag);
  VolumeData frame;

  BaseMaterial* material = nullptr;
  TextureTag* tag = nullptr;
  EXPECT_TRUE(C4dHelper::findTextureTag(&renderObject, kPrydenMaterialId, &frame, material, tag));
  EXPECT_EQ(material, own);
  EXPECT_EQ(tag, ownTag);
  EXPECT_TRUE(C4dHelper::findTextureTag(&renderObject, kMaterialStandard, &frame, material, tag));
  EXPECT_EQ(tag, plainTag);
  // Both outputs still hold the last match. They are reset so that a failed search which wrote to
  // them would show in the null checks below.
  material = nullptr;
  tag = nullptr;
  EXPECT_FALSE(C4dHelper::findTextureTag(&renderObject, 1234, &frame, material, tag));
  EXPECT_FALSE(C4dHelper::findTextureTag(nullptr, kMaterialStandard, &frame, material, tag));
  EXPECT_EQ(material, nullptr);
  EXPECT_EQ(tag, nullptr);
}

TEST_F(C4dHelperTest, RenderPerfectIsTurnedOffOnEverySphereAndTheSpheresNamed) {
  struct Case {
    int spheres;
    const char* names;
  };
  // Up to four names are written out in full. With six, the first three are followed by dots and
  // the last name, so s4 and s5 are counted but not named.
  const Case cases[] = {
      {0, nullptr},
      {1, "'s1'"},
      {3, "'s1', 's2', 's3'"},
      {4, "'s1', 's2', 's3', 's4'"},
      {6, "'s1', 's2', 's3',  ... 's6'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spheres);
    DocumentBuilder scene;
    BaseObject* group = scene.addObject(kObjectBase, "Group");
    std::vector<BaseObject*> spheres;
    for (int i = 1; i <= c.spheres; ++i) {
      // The first one inside the group: the walk reaches children before the next top-level object.
      BaseObject* sphere = scene.addObject(kObjectSphere, "s" + std::to_string(i), i == 1 ? group : nullptr);
      // Parameter 1113 is the switch that the helper must turn off on spheres.
      sphere->GetDataInstance()->SetBool(1113, true);
      spheres.push_back(sphere);
    }
    // A sphere whose switch is off already must be neither counted nor named, or the totals in the
    // table would be one too high.
    BaseObject* off = scene.addObject(kObjectSphere, "off", group);
    off->GetDataInstance()->SetBool(1113, false);
    // This object carries the same parameter id but is no sphere. Its value has to survive, which
    // shows that the helper goes by object type and not by the id alone.
    BaseObject* notSphere = scene.addObject(kObjectPolygon, "cube");
    notSphere->GetDataInstance()->SetBool(1113, true);
    // The console keeps its lines from case to case, and the checks below expect exactly one
    // message or none.
    Console::clear();

    C4dHelper::disableRenderPerfectSpheres(scene.document());
    if (c.names == nullptr) {
      EXPECT_TRUE(Console::lines().empty());
    } else {
      ASSERT_EQ(Console::lines().size(), 1u);
      EXPECT_EQ(Console::lines()[0].utf8(), std::to_string(c.spheres) + " parametric sphere(s) found:\n" + c.names +
                                                "\nTuring off 'Render Perfect' for Pryden Renderer!");
    }
    for (BaseObject* sphere : spheres) {
      // The default of true makes a removed entry fail as well; the switch has to be stored as
      // false.
      EXPECT_FALSE(sphere->GetDataInstance()->GetBool(1113, true));
    }
    EXPECT_TRUE(notSphere->GetDataInstance()->GetBool(1113));
  }
  C4dHelper::disableRenderPerfectSpheres(nullptr);
}

// Adds a description with two parameters: 1004, an integer whose drop-down has one choice, and
// 1005, a float with an empty container. Id 2000 is left undefined and serves the tests as the
// missing parameter.
class C4dDescriptionHelpersTest : public C4dHelperTest {
protected:
  void SetUp() override {
    BaseContainer parameter;
    parameter.SetString(kDescName, "Mode");
    BaseContainer choices;
    choices.SetString(0, "Off");
    parameter.SetContainer(kDescChoices, choices);
    // The key holds the data type along with the id, while the helpers are handed the bare id and
    // have to find the entry from that.
    description.SetParameter(DescID(DescLevel(1004, kDataInt32, 0)), parameter);
    description.SetParameter(DescID(DescLevel(1005, kDataFloat, 0)), BaseContainer());
    node = doc.addObject(kObjectBase, "Node");
  }
  // A missing parameter also answers false, so a false result alone does not prove that the
  // parameter exists.
  bool hidden(Int32 id, Int32 type) const {
    const BaseContainer* parameter = description.GetParameter(DescID(DescLevel(id, type, 0)));
    return parameter != nullptr && parameter->GetBool(kDescHide);
  }
  Description description;
  BaseObject* node = nullptr;
};

TEST_F(C4dDescriptionHelpersTest, ParametersAreHiddenAndShownAndAMissingOneStopsNothing) {
  EXPECT_TRUE(C4dHelper::setParameterVisible(node, &description, 1004, false));
  EXPECT_TRUE(hidden(1004, kDataInt32));
  EXPECT_TRUE(C4dHelper::setParameterVisible(node, &description, 1004, true));
  EXPECT_FALSE(hidden(1004, kDataInt32));
  EXPECT_FALSE(C4dHelper::setParameterVisible(node, &description, 2000, false));
  EXPECT_FALSE(C4dHelper::setParameterVisible(node, nullptr, 1004, false));

  // The missing id comes first, so a helper that stopped at it would leave 1004 and 1005 visible.
  // The answer is false because one of the three failed, even though the other two were changed.
  EXPECT_FALSE(C4dHelper::setParametersVisible(node, &description, {2000, 1004, 1005}, false));
  EXPECT_TRUE(hidden(1004, kDataInt32));
  EXPECT_TRUE(hidden(1005, kDataFloat));
  EXPECT_EQ(description.GetParameter(DescID(2000)), nullptr);  // nothing added
  EXPECT_TRUE(C4dHelper::setParametersVisible(node, &description, {1004, 1005}, true));
  EXPECT_FALSE(hidden(1005, kDataFloat));

  int calls = 0;
  EXPECT_TRUE(C4dHelper::withParameterContainer(node, &description, 1005, [&calls](BaseContainer& parameter) {
    parameter.SetString(kDescName, "Scale");
    ++calls;
  }));
  // Reading back through the description shows that the callback edited the stored container and
  // not a copy.
  EXPECT_EQ(description.GetParameter(DescID(DescLevel(1005, kDataFloat, 0)))->GetString(kDescName).utf8(), "Scale");
  // The callback must not run when the parameter is missing, which the count of 1 below confirms.
  EXPECT_FALSE(C4dHelper::withParameterContainer(node, &description, 2000, [&calls](BaseContainer&) { ++calls; }));
  EXPECT_EQ(calls, 1);
}

TEST_F(C4dDescriptionHelpersTest, DropDownEntriesAreEditedUnlessTheHostAskedForAnotherParameter) {
  const auto addChoice = [](BaseContainer& entries) {
    entries.SetString(1, "On");
    return true;
  };
  EXPECT_TRUE(C4dHelper::editCycleEntries(&description, 1004, addChoice));
  const BaseContainer* parameter = description.GetParameter(DescID(DescLevel(1004, kDataInt32, 0)));
  EXPECT_EQ(parameter->GetContainer(kDescChoices).GetString(1).utf8(), "On");
  // The callback's own answer decides the result, so false comes back although the drop-down was
  // found.
  EXPECT_FALSE(C4dHelper::editCycleEntries(&description, 1004, [](BaseContainer&) { return false; }));
  EXPECT_FALSE(C4dHelper::editCycleEntries(&description, 1005, addChoice));  // no drop-down there
  EXPECT_FALSE(C4dHelper::editCycleEntries(&description, 2000, addChoice));
  // As long as the host has not asked for a single parameter this answers false, yet the edits
  // above were allowed; false here does not mean that another parameter was asked for.
  EXPECT_FALSE(C4dHelper::isSingleDescId(&description, 1004));

  int calls = 0;
  const auto counted = [&calls](BaseContainer&) { return ++calls > 0; };
  description.setSingleParameter(DescID(1004));
  EXPECT_TRUE(C4dHelper::isSingleDescId(&description, 1004));
  EXPECT_TRUE(C4dHelper::editCycleEntries(&description, 1004, counted));
  description.setSingleParameter(DescID(1005));
  EXPECT_FALSE(C4dHelper::isSingleDescId(&description, 1004));
  // The host now asks for 1005 only, so the edit of 1004 is skipped before the callback runs and
  // the count stays at 1.
  EXPECT_FALSE(C4dHelper::editCycleEntries(&description, 1004, counted));
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(C4dHelper::isSingleDescId(nullptr, 1004));
}

}  // namespace
}  // namespace pryden
