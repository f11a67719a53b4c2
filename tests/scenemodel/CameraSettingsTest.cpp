/*
 * Checks the camera record in all its forms: JSON written and read, equality, content hash and
 * text dump. One table of single-field changes drives the equality and hash tests and also builds
 * a camera in which nothing is left at its default. The reading tests compare a parsed camera with
 * the defaults plus the expected changes, so a field touched by mistake shows up as well.
 * Malformed input is tried both on a new camera and on an existing one, which must come through
 * unchanged.
 */
#include "scenemodel/CameraSettings.h"
#include "scenemodel/CameraSettingsJson.h"

#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "base/data/Hash.h"
#include "detail/JsonTestHelpers.h"

namespace pryden::shared {
namespace {

using quillo::data::Identifier;
using web::json::json_exception;
using web::json::value;
using test::expectJsonError;
using test::parseJson;

// The baseline for comparisons. It has the null id because a parsed camera whose JSON names no id
// must equal it.
CameraSettings defaults() {
  return CameraSettings(quillo::data::nullIdentifier);
}

// One field changed away from its default, and whether the content hash must see it.
struct Change {
  // Shown in the trace, so that a failure inside a loop names the row.
  const char* field;
  std::function<void(CameraSettings&)> apply;
  // False for id, stored hash and host path: two cameras that differ only in these have the same
  // content hash.
  bool changesHash;
};

// A new camera field needs a row here, or the equality and hash tests will not notice it. Each
// value must differ from the default, since the tests expect every row to make the camera unequal
// to it.
const Change changes[] = {
    {"id", [](CameraSettings& c) { c.id = Identifier{42}; }, false},
    {"hash", [](CameraSettings& c) { c.hash = 77; }, false},
    {"hostPath", [](CameraSettings& c) { c.setHostPath("Scene/Cam"); }, false},
    {"name", [](CameraSettings& c) { c.setName("Shot 1"); }, true},
    {"projectionType", [](CameraSettings& c) { c.projectionType = 1; }, true},
    {"projectionPreset", [](CameraSettings& c) { c.projectionPreset = 3; }, true},
    {"sphericalEnabled", [](CameraSettings& c) { c.sphericalEnabled = true; }, true},
    {"sphericalRenderMode", [](CameraSettings& c) { c.sphericalRenderMode = 2; }, true},
    {"sphericalOutputLayout", [](CameraSettings& c) { c.sphericalOutputLayout = 1; }, true},
    {"fitClipToOutput", [](CameraSettings& c) { c.fitClipToOutput = true; }, true},
    {"clipLongitude", [](CameraSettings& c) { c.clipLongitude = true; }, true},
    {"clipLatitude", [](CameraSettings& c) { c.clipLatitude = true; }, true},
    {"longitudeRange", [](CameraSettings& c) { c.longitudeRange.y = 1.0f; }, true},
    {"latitudeRange", [](CameraSettings& c) { c.latitudeRange.x = -0.5f; }, true},
    {"zoom", [](CameraSettings& c) { c.zoom = 2.5f; }, true},
    {"verticalFov", [](CameraSettings& c) { c.verticalFov = 0.5f; }, true},
    {"filmOffset",
     [](CameraSettings& c) {
       c.filmOffset = {0.125, -0.25};
     },
     true},
    {"nearPlane", [](CameraSettings& c) { c.nearPlane = 0.1f; }, true},
    {"farPlane", [](CameraSettings& c) { c.farPlane = 100000.0f; }, true},
    {"focusDistance", [](CameraSettings& c) { c.focusDistance = 55.5f; }, true},
    {"fStops", [](CameraSettings& c) { c.fStops = 1.4f; }, true},
    {"sensorSize", [](CameraSettings& c) { c.sensorSize = 24.0f; }, true},
    {"volumetricsFarClip", [](CameraSettings& c) { c.volumetricsFarClip = 9000.0f; }, true},
    {"viewMatrix", [](CameraSettings& c) { c.viewMatrix[3] = glm::vec4(1, 2, 3, 1); }, true},
};

// Applies the rows one after another to the same camera. This works because no row undoes the
// change of another.
CameraSettings everyFieldChanged() {
  CameraSettings camera = defaults();
  for (const auto& change : changes) {
    change.apply(camera);
  }
  return camera;
}

TEST(CameraSettingsTest, Defaults) {
  const CameraSettings camera(Identifier{9});
  EXPECT_EQ(camera.id, Identifier{9});
  EXPECT_EQ(camera.getName(), "Camera");
  EXPECT_EQ(camera.getHostPath(), "");
  // The written form lists every default with its key and JSON type (floats widened to double).
  EXPECT_EQ(writeCameraSettings(camera).serialize(),
            R"({"Camera":{"FStops":6.3000001907348633,"FarPlane":5000,"FilmOffset":{"X":0,"Y":0},)"
            R"("FocusDistance":200,"Hash":0,"HostPath":"","Id":9,"Name":"Camera","NearPlane":10,)"
            R"("ProjectionPreset":0,"ProjectionType":2,"SensorSize":36,)"
            R"("Spherical":{"ClipLat":false,"ClipLatMinMax":{"X":-1.5707963705062866,"Y":1.5707963705062866},)"
            R"("ClipLong":false,"ClipLongMinMax":{"X":-3.1415927410125732,"Y":3.1415927410125732},)"
            R"("Enabled":false,"FitClipToOutput":false,"OutputLayout":-1,"RenderMode":-1},)"
            R"("VerticalFov":0.92729520797729492,)"
            R"("ViewMatrix":{"Forward":{"X":0,"Y":0,"Z":1},"Right":{"X":1,"Y":0,"Z":0},)"
            R"("Translation":{"X":0,"Y":0,"Z":0},"Up":{"X":0,"Y":1,"Z":0}},)"
            R"("VolumetricsFarClip":6000,"Zoom":1}})");
}

// Every case starts from the default camera, and the lambda repeats by hand what the JSON should
// change. Unknown keys are ignored, an empty nested object changes nothing, and 1.9 for an integer
// field is cut to 1. The id and hash cases use values near the top of 64 bits, which a detour
// through double would round.
TEST(CameraSettingsTest, PartialObjectUpdatesOnlyWhatItNames) {
  const struct {
    const char* json;
    std::function<void(CameraSettings&)> expected;
  } cases[] = {
      {R"({"Name": "Left"})", [](CameraSettings& c) { c.setName("Left"); }},
      {R"({"Id": 18446744073709551615})", [](CameraSettings& c) { c.id = quillo::data::invalidIdentifier; }},
      {R"({"Hash": 18446744073709551614})", [](CameraSettings& c) { c.hash = 18446744073709551614ull; }},
      {R"({"Spherical": {}})", [](CameraSettings&) {}},
      {R"({"Spherical": {"ClipLat": true, "ClipLatMinMax": {"X": -1, "Y": 0.5}}})",
       [](CameraSettings& c) {
         c.clipLatitude = true;
         c.latitudeRange = {-1.0f, 0.5f};
       }},
      {R"({"FilmOffset": {"X": 0.1, "Y": 0.2}})",
       [](CameraSettings& c) {
         c.filmOffset = {0.1, 0.2};
       }},
      {R"({"ViewMatrix": {"Right": {"X": 1, "Y": 0, "Z": 0}, "Up": {"X": 0, "Y": 1, "Z": 0},
           "Forward": {"X": 0, "Y": 0, "Z": 1}, "Translation": {"X": 1, "Y": 2, "Z": 3}}})",
       [](CameraSettings& c) { c.viewMatrix[3] = glm::vec4(1, 2, 3, 1); }},
      {R"({"ProjectionType": 1.9, "NearPlane": 1, "Unknown": "ignored"})",
       [](CameraSettings& c) {
         c.projectionType = 1;
         c.nearPlane = 1.0f;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    // The cases hold only the inner object, so the envelope is added here.
    const auto camera = parseCameraSettings(parseJson(std::string(R"({"Camera": )") + c.json + "}"));
    ASSERT_TRUE(camera);
    CameraSettings expected = defaults();
    c.expected(expected);
    EXPECT_EQ(*camera, expected);
  }
}

// A missing, empty or non-object camera is an ordinary "nothing here" and does not throw, nor does
// a root that is no object.
TEST(CameraSettingsTest, EnvelopesWithoutACameraGiveNothing) {
  for (const char* json : {R"({})", R"({"Camera": {}})", R"({"Camera": 5})", R"({"Camera": null})",
                           R"({"Light": {"Id": 1}})", "null", "[1]"}) {
    SCOPED_TRACE(json);
    EXPECT_FALSE(parseCameraSettings(parseJson(json)));
  }
  // Empty text counts as no camera, while text that breaks off inside the JSON is an error and
  // throws.
  EXPECT_FALSE(parseCameraSettings(std::string_view()));
  EXPECT_TRUE(parseCameraSettings(std::string_view(R"({"Camera": {"Zoom": 2}})")));
  EXPECT_THROW((void)parseCameraSettings(std::string_view(R"({"Camera": )")), json_exception);
}

TEST(CameraSettingsTest, RoundTripKeepsEveryField) {
  CameraSettings camera = everyFieldChanged();
  // The largest 64-bit value, which survives only if it is written and read as an unsigned
  // integer.
  camera.hash = 18446744073709551615ull;
  // The JSON holds only X, Y and Z of each column, so the reader has to restore the fourth
  // components as 0, 0, 0, 1. Values such as 0.1f also need enough digits in the text to come back
  // as the same float.
  camera.viewMatrix =
      glm::mat4(glm::vec4(0, 1, 0, 0), glm::vec4(-1, 0, 0, 0), glm::vec4(0, 0, 1, 0), glm::vec4(0.1f, -7.25f, 1e6f, 1));
  // Makes sure that a reader returning plain defaults could not pass.
  ASSERT_NE(camera, defaults());
  const std::string text = writeCameraSettings(camera).serialize();
  const auto back = parseCameraSettings(std::string_view(text));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, camera);
  EXPECT_EQ(back->computeHash(), camera.computeHash());
}

// Equality is stricter than the content hash: id, stored hash and host path count here too.
TEST(CameraSettingsTest, EveryFieldTakesPartInEquality) {
  for (const auto& change : changes) {
    SCOPED_TRACE(change.field);
    CameraSettings changed = defaults();
    change.apply(changed);
    EXPECT_NE(changed, defaults());
  }
}

TEST(CameraSettingsTest, ContentHashSeesWhatRendersAndNothingElse) {
  const std::uint64_t base = defaults().computeHash();
  for (const auto& change : changes) {
    SCOPED_TRACE(change.field);
    CameraSettings changed = defaults();
    change.apply(changed);
    // Tests both directions at once: the hash must move for rows marked true and stay the same for
    // rows marked false.
    EXPECT_EQ(changed.computeHash() != base, change.changesHash);
  }
  // Swapped values in neighbouring fields are a different camera.
  CameraSettings a = defaults();
  CameraSettings b = defaults();
  a.nearPlane = 1.0f;
  a.farPlane = 2.0f;
  b.nearPlane = 2.0f;
  b.farPlane = 1.0f;
  // Both cameras hold the values 1 and 2, so a hash that ignored the order of its steps would make
  // them equal.
  EXPECT_NE(a.computeHash(), b.computeHash());
}

TEST(CameraSettingsTest, HashChainOrderMatchesPeers) {
  // Peers compare hashes, so the chain is pinned step by step; an empty name adds no step.
  using quillo::data::hashCombine;
  CameraSettings camera = everyFieldChanged();
  // Without a name the chain starts at the projection type, so the name needs no step below.
  camera.setName("");
  // The chain starts from 0. Every step mixes a value into the result so far, so moving, adding or
  // dropping a step gives another hash than the one peers compute.
  std::uint64_t h = 0;
  hashCombine(h, camera.projectionType);
  hashCombine(h, camera.projectionPreset);
  hashCombine(h, camera.sphericalEnabled);
  hashCombine(h, camera.sphericalRenderMode);
  hashCombine(h, camera.sphericalOutputLayout);
  hashCombine(h, camera.fitClipToOutput);
  hashCombine(h, camera.clipLongitude);
  hashCombine(h, camera.clipLatitude);
  for (float f : {camera.longitudeRange.x, camera.longitudeRange.y, camera.latitudeRange.x, camera.latitudeRange.y,
                  camera.zoom, camera.verticalFov}) {
    hashCombine(h, f);
  }
  // Combined outside the float loops, so that the two components go in with their own type.
  hashCombine(h, camera.filmOffset.x);
  hashCombine(h, camera.filmOffset.y);
  for (float f : {camera.nearPlane, camera.farPlane, camera.focusDistance, camera.fStops, camera.sensorSize,
                  camera.volumetricsFarClip}) {
    hashCombine(h, f);
  }
  // Goes column by column, as glm indexes a matrix. Swapping the loops would feed the same 16
  // numbers in another order.
  for (int column = 0; column < 4; ++column) {
    for (int row = 0; row < 4; ++row) {
      hashCombine(h, camera.viewMatrix[column][row]);
    }
  }
  EXPECT_EQ(camera.computeHash(), h);

  std::uint64_t named = 0;
  hashCombine(named, std::string_view("Camera"));
  // The name alone must not make up the hash: the fields after it have to count as well.
  EXPECT_NE(defaults().computeHash(), named);
}

// A missing member is reported like one of the wrong type: {"X": 1} without Y gives "not a
// number", and a view matrix without "Up" gives "not an object".
TEST(CameraSettingsTest, WrongTypesThrowAndLeaveTheRecordAlone) {
  const struct {
    const char* json;
    const char* message;
  } cases[] = {
      {R"({"Name": 5})", "not a string"},
      {R"({"HostPath": null})", "not a string"},
      {R"({"Id": "1"})", "not a number"},
      {R"({"ProjectionType": true})", "not a number"},
      {R"({"Spherical": 5})", "not an object"},
      {R"({"Spherical": null})", "not an object"},
      {R"({"Spherical": {"Enabled": 1}})", "not a boolean"},
      {R"({"Spherical": {"ClipLongMinMax": {"X": 1}}})", "not a number"},
      {R"({"FilmOffset": {"X": 1}})", "not a number"},
      {R"({"FilmOffset": [1, 2]})", "not an object"},
      {R"({"ViewMatrix": {"Right": {"X": 1, "Y": 0, "Z": 0}}})", "not an object"},
      {R"({"Zoom": 2, "VolumetricsFarClip": "far"})", "not a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    expectJsonError([&] { (void)parseCameraSettings(parseJson(std::string(R"({"Camera": )") + c.json + "}")); }, c.message);
    // Starts from changed values so that a partial update is visible. In the last case "Zoom": 2
    // is valid and stands before the bad member, yet the camera must keep its 2.5.
    CameraSettings camera = everyFieldChanged();
    const CameraSettings before = camera;
    expectJsonError([&] { readCameraSettingsFields(camera, parseJson(c.json)); }, c.message);
    EXPECT_EQ(camera, before);
  }
}

TEST(CameraSettingsTest, LongTextsAreCutOnACharacterBoundary) {
  const auto repeat = [](const std::string& piece, int count) {
    std::string out;
    for (int i = 0; i < count; ++i)
      out += piece;
    return out;
  };
  // At most 255 bytes are kept, fewer if the cut would split a character. Of the two-byte
  // characters 127 fit, which is 254 bytes. In the last case one byte plus 63 four-byte characters
  // makes 253, and a 64th would need 257.
  const struct {
    std::string text;
    std::size_t expectedBytes;
  } cases[] = {
      {repeat("a", 255), 255},
      {repeat("a", 256), 255},
      {repeat("a", 5000), 255},
      {repeat("\xC3\xA9", 200), 254},      // two-byte characters: the 128th would be split
      {repeat("\xE2\x82\xAC", 100), 255},  // three-byte characters: 85 fit exactly
      {"a" + repeat("\xF0\x9F\x99\x82", 70), 253},
  };
  for (const auto& c : cases) {
    // The size identifies the case, as the texts themselves are too long for a trace.
    SCOPED_TRACE(c.text.size());
    value object = value::object();
    object["Name"] = value::string(c.text);
    object["HostPath"] = value::string(c.text);
    CameraSettings camera = defaults();
    readCameraSettingsFields(camera, object);
    EXPECT_EQ(camera.getName(), c.text.substr(0, c.expectedBytes));
    EXPECT_EQ(camera.getHostPath(), c.text.substr(0, c.expectedBytes));
    // The last byte of the buffer stays zero, so even the longest text is terminated.
    EXPECT_EQ(camera.name[CameraSettings::textCapacity - 1], '\0');
  }
}

TEST(CameraSettingsTest, TextDump) {
  CameraSettings camera(Identifier{12});
  camera.setName("Main");
  camera.hash = 99;
  camera.projectionPreset = 4;
  camera.sphericalEnabled = true;
  camera.clipLatitude = true;
  camera.filmOffset = {0.25, -0.5};
  camera.fStops = 2.8f;
  // The dump prints the camera's position, not this translation. With no rotation in the matrix
  // the position is the negated translation, hence [-1, -2, -3] below.
  camera.viewMatrix[3] = glm::vec4(1, 2, 3, 1);
  std::ostringstream out;
  out << camera;
  EXPECT_EQ(out.str(),
            "CameraSettings [ Main ]\n"
            "\tHash: 99\n"
            "\tId: 12\n"
            "\n"
            "\tProjection-Type: 2\n"
            "\tProjection-Preset: 4\n"
            "\tRender-Spherical: 1\n"
            "\tSpherical-Mode: -1\n"
            "\tSpherical-Layout: -1\n"
            "\tFitClipToOutput: 0\n"
            "\tClipLong: 0\n"
            "\tClipLat: 1\n"
            "\tClipLongMinMax: -3.14159, 3.14159\n"
            "\tClipLatMinMax: -1.5708, 1.5708\n"
            "\tZoom: 1\n"
            "\tVert-Fov: 0.927295\n"
            "\tFilm-Offset: 0.25, -0.5\n"
            "\tZNear-Plane: 10\n"
            "\tZFar-Plane: 5000\n"
            "\tDOF-Focus-Distance: 200\n"
            "\tDOF-F-Stops: 2.8\n"
            "\tDOF-Sensor-Size: 36\n"
            "\tVolumetrics-FarClip: 6000\n"
            "\tposition: [-1, -2, -3]\n");

  std::ostringstream invalid;
  invalid << CameraSettings(quillo::data::invalidIdentifier);
  // The invalid id is printed as its number and marked as well, so it stands out in a log.
  EXPECT_NE(invalid.str().find("\tId: 18446744073709551615 [InvalidId] \n"), std::string::npos);
}

}  // namespace
}  // namespace pryden::shared
