/*
 * Pairs broken document bodies with the place and wording of the refusal each one must bring, and
 * wraps a body into a complete file. A case goes through malformedFile first; the text it returns
 * is what a reader gets, and the error that comes back is held against the path and reason of the
 * same entry. Everything is constant and inline, so several test sources can include the table
 * without clashing definitions.
 */
#pragma once

#include <string>

// Document files the test host refuses, each with the JSON path of its first fault and the start of
// the reason: read by the document file's tests and given to the kvhost program.
namespace kvhost::test {

// A plain aggregate of pointers to string literals, so nothing is owned or freed. The table fills
// it by position and all four fields have the same type: two swapped texts would still compile,
// and the case would then expect the wrong thing.
struct MalformedDocument {
  // Words for a person reading a failed test; it goes neither into the file nor into the expected
  // error.
  const char* name;
  // Just the value of the "document" key, without the brace that closes the file, because
  // malformedFile adds that one. It need not be valid JSON: the first case leaves out a value on
  // purpose.
  const char* document;  // the text after {"format": "kvhost-document", "version": 1, "document":
  // Counted from the root of the whole file, "$", and not from the body above, hence the
  // "$.document" in front. Array indices start at 0: in the points [[0, 0, 0], [1, 2]] the second
  // one is too short, which gives points[1]. A missing key is named as if it were there, a
  // repeated item is reported where it occurs the second time, and text that cannot be parsed has
  // no place of its own and gets the bare "$".
  const char* path;
  // To be compared as a prefix, not for equality: "not JSON: " stops where the detail of the
  // syntax error begins. Other entries quote the offending value, such as 4294967296, which is 2
  // to the power of 32 and so one more than even an unsigned 32-bit integer holds.
  const char* reason;
};
// Bodies hold little beyond what leads to the fault, and several put a valid element first so that
// a wrong index shows: channels [0, 14] must fail at [1]. Some expectations are worked out from
// other data. One polygon calls for 4 phong normals, so a single one is refused; the frame [10, 0,
// 5, 20] has its right edge 5 left of 10, which blames index 2. In the twice-named view the slots
// differ, but "render" is set to "active", so both hold the same view. The array size is deduced,
// so a new case needs no count.
inline constexpr MalformedDocument kMalformedDocuments[] = {
    {"not JSON", "{\"name\": }", "$", "not JSON: "},
    {"an unknown key", "{\"name\": \"a\", \"colour\": 1}", "$.document.colour", "unknown key"},
    {"a key given twice", "{\"name\": \"a\", \"name\": \"b\"}", "$.document.name", "the key is given twice"},
    {"an unknown value type",
     "{\"container\": {\"entries\": [{\"id\": 1, \"type\": \"int32\", \"value\": 1}, {\"id\": 2, \"type\": \"quaternion\", \"value\": 1}]}}",
     "$.document.container.entries[1].type", "unknown value type 'quaternion'"},
    {"a value of the wrong kind", "{\"container\": {\"entries\": [{\"id\": 1, \"type\": \"int32\", \"value\": \"one\"}]}}",
     "$.document.container.entries[0].value", "a 64-bit integer is expected, not a text"},
    {"an integer beyond 32 bits", "{\"container\": {\"entries\": [{\"id\": 1, \"type\": \"int32\", \"value\": 4294967296}]}}",
     "$.document.container.entries[0].value", "4294967296 does not fit 32 bits"},
    {"a link to a reference no node has",
     "{\"objects\": [{\"type\": 5100, \"ref\": \"cube\"}], \"container\": {\"entries\": [{\"id\": 1, \"type\": \"link\", \"value\": \"cone\"}]}}",
     "$.document.container.entries[0].value", "no node has the reference 'cone'"},
    {"a reference used twice", "{\"objects\": [{\"type\": 5100, \"ref\": \"a\"}, {\"type\": 5102, \"children\": [{\"type\": 5103, \"ref\": \"a\"}]}]}",
     "$.document.objects[1].children[0].ref", "the reference 'a' is used twice (first at $.document.objects[0].ref)"},
    {"a node listed twice in a selection",
     "{\"objects\": [{\"type\": 5100, \"ref\": \"a\"}], \"selected\": {\"objects\": [\"a\", \"a\"]}}",
     "$.document.selected.objects[1]", "the node is listed twice"},
    {"a layer that is no layer", "{\"objects\": [{\"type\": 5100, \"ref\": \"a\", \"layer\": \"a\"}]}",
     "$.document.objects[0].layer", "'a' is an object, not a layer"},
    {"a vector of two numbers", "{\"objects\": [{\"type\": 5100, \"points\": [[0, 0, 0], [1, 2]]}]}",
     "$.document.objects[0].points[1]", "wrong array size: 3 elements are expected, not 2"},
    {"a curve point of three numbers",
     "{\"container\": {\"entries\": [{\"id\": 1, \"type\": \"curve\", \"value\": {\"points\": [[0, 0], [1, 1, 0]]}}]}}",
     "$.document.container.entries[0].value.points[1]", "wrong array size: 2 elements are expected, not 3"},
    {"a curve point that is not a number",
     "{\"container\": {\"entries\": [{\"id\": 1, \"type\": \"curve\", \"value\": {\"points\": [[\"nan\", 0]]}}]}}",
     "$.document.container.entries[0].value.points[0]", "a point's coordinates are numbers"},
    {"a polygon of three indices", "{\"objects\": [{\"type\": 5100, \"points\": [], \"polygons\": [[0, 1, 2]]}]}",
     "$.document.objects[0].polygons[0]", "wrong array size: 4 elements are expected, not 3"},
    {"phong normals for another polygon count",
     "{\"objects\": [{\"type\": 5100, \"polygons\": [[0, 1, 2, 2]], \"phongNormals\": [[0, 1, 0]]}]}",
     "$.document.objects[0].phongNormals", "wrong array size: 4 elements are expected, not 1"},
    {"UVW data of the wrong size", "{\"objects\": [{\"type\": 5100, \"tags\": [{\"type\": 5671, \"data\": [[0, 0, 0]]}]}]}",
     "$.document.objects[0].tags[0].data[0]", "wrong array size: 12 elements are expected, not 3"},
    {"a matrix row too short",
     "{\"objects\": [{\"type\": 5100, \"matrix\": {\"off\": [0, 0, 0], \"v1\": [1, 0], \"v2\": [0, 1, 0], \"v3\": [0, 0, 1]}}]}",
     "$.document.objects[0].matrix.v1", "wrong array size: 3 elements are expected, not 2"},
    {"a tag type among the objects", "{\"objects\": [{\"type\": 5616}]}", "$.document.objects[0].type",
     "5616 is a tag type, not an object type"},
    {"points on an object that is no polygon object", "{\"objects\": [{\"type\": 5103, \"points\": []}]}",
     "$.document.objects[0].points", "only polygon objects have points"},
    {"a point tag on a polygon object", "{\"objects\": [{\"type\": 5100, \"tags\": [{\"type\": 5600}]}]}",
     "$.document.objects[0].tags[0].type", "a polygon object's point and polygon data are its points and polygons"},
    {"a mode out of range", "{\"objects\": [{\"type\": 5100, \"renderMode\": 3}]}", "$.document.objects[0].renderMode",
     "a mode is 0, 1 or 2"},
    {"a GUID that is no hexadecimal", "{\"guid\": \"12\"}", "$.document.guid", "a 64-bit value in hexadecimal"},
    {"a selection range backwards", "{\"objects\": [{\"type\": 5100, \"polygonSelection\": [[3, 1]]}]}",
     "$.document.objects[0].polygonSelection[0]", "a range is [first, last] with 0 <= first <= last"},
    {"a scene camera that is no object",
     "{\"materials\": [{\"type\": 5703, \"ref\": \"m\"}], \"views\": {\"active\": {\"sceneCamera\": \"m\"}}}",
     "$.document.views.active.sceneCamera", "'m' is a material, not an object"},
    {"a render view that is the active one without an active view", "{\"views\": {\"render\": \"active\"}}",
     "$.document.views.render", "a view, or \"active\" when the file gives the active view, is expected"},
    {"a frame of three numbers", "{\"views\": {\"active\": {\"frame\": [1, 2, 3]}}}",
     "$.document.views.active.frame", "[width, height] or [left, top, right, bottom] is expected"},
    {"a frame whose right edge lies left of its left one",
     "{\"views\": {\"active\": {\"frame\": [10, 0, 5, 20]}}}", "$.document.views.active.frame[2]",
     "an edge at or past the opposite one is expected"},
    {"a multipass entry's enabled state that is no boolean",
     "{\"renderData\": [{\"multipasses\": [{}, {\"enabled\": \"no\"}]}]}",
     "$.document.renderData[0].multipasses[1].enabled", "true or false is expected, not a text"},
    {"an enabled state on a video post", "{\"renderData\": [{\"videoPosts\": [{\"type\": 1, \"enabled\": true}]}]}",
     "$.document.renderData[0].videoPosts[0].enabled", "unknown key"},
    {"a view's usable switch that is no boolean", "{\"views\": {\"active\": {\"usable\": 1}}}",
     "$.document.views.active.usable", "true or false is expected, not a number"},
    {"a context order naming an empty slot", "{\"views\": {\"active\": {}, \"contextOrder\": [\"render\"]}}",
     "$.document.views.contextOrder[0]", "the slot holds no view"},
    {"a context order naming a view twice",
     "{\"views\": {\"active\": {}, \"render\": \"active\", \"contextOrder\": [\"active\", \"render\"]}}",
     "$.document.views.contextOrder[1]", "the view is listed already"},
    {"a context order naming no slot", "{\"views\": {\"active\": {}, \"contextOrder\": [\"hud\"]}}",
     "$.document.views.contextOrder[0]", "\"active\" or \"render\" is expected"},
    {"a negative frame size", "{\"views\": {\"active\": {\"frame\": [640, -1]}}}",
     "$.document.views.active.frame[1]", "a size of 0 or more is expected"},
    {"a key a view does not have", "{\"views\": {\"active\": {\"zoom\": 2}}}", "$.document.views.active.zoom",
     "unknown key"},
    {"a channel the standard material lacks", "{\"materials\": [{\"type\": 5703, \"channels\": [0, 14]}]}",
     "$.document.materials[0].channels[1]", "no channel 14 (0 to 13)"},
    {"a channel listed twice", "{\"materials\": [{\"type\": 5703, \"channels\": [6, 6]}]}",
     "$.document.materials[0].channels[1]", "channel 6 is listed twice"},
    {"channels of another material", "{\"materials\": [{\"type\": 2734593, \"channels\": [0]}]}",
     "$.document.materials[0].channels", "only a standard material (5703) has it"},
    {"a reflectance layer id given twice",
     "{\"materials\": [{\"type\": 5703, \"reflectanceLayers\": [{\"id\": 2}, {\"id\": 2, \"name\": \"b\"}]}]}",
     "$.document.materials[0].reflectanceLayers[1].id", "layer id 2 is given twice"},
    {"a reflectance layer without id", "{\"materials\": [{\"type\": 5703, \"reflectanceLayers\": [{\"name\": \"a\"}]}]}",
     "$.document.materials[0].reflectanceLayers[0].id", "missing"},
    {"a document time over 0", "{\"time\": {\"numerator\": 1, \"denominator\": 0}}", "$.document.time",
     "a document's time is a finite numerator over a denominator other than 0"},
    {"a frame rate of 0", "{\"fps\": 0}", "$.document.fps", "a frame rate is 1 or more"},
};

// The whole file of a case.
inline std::string malformedFile(const MalformedDocument& c) {
  // The first literal is made a std::string so that + joins text; two plain character pointers
  // could not be added. The format and version are the same for all cases, which leaves the body
  // as the place of the fault. A body {"fps": 0} ends up as {"format": ..., "version": 1,
  // "document": {"fps": 0}}.
  return std::string("{\"format\": \"kvhost-document\", \"version\": 1, \"document\": ") + c.document + "}";
}

}  // namespace kvhost::test
