#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/nodes/BaseDocument.h"

namespace kvhost {

// The first fault of a file that cannot be used: the JSON path of the value ("$" for the whole
// file, "$.document.objects[1].tags[0].container.entries[2].value") and the reason.
struct DocumentFileError {
  std::string path;
  std::string reason;

  std::string text() const { return path + ": " + reason; }
};

// The document file: our own readable JSON form of a host document. The writer makes the same form
// back, so a loaded file written again loads equal. A file that cannot be used is refused whole
// with its first fault; nothing of it is kept (nodes a refused file made are freed again).
//
// Top level:
//   {"format": "kvhost-document", "version": 1, "document": <document>,
//    "globalTexturePaths": [{"path": <text>, "enabled": <bool, true>}...],
//    "contentBrowser": [{"path": <"preset://" text>, "modified": [year, month, day, hour, minute,
//                        second] (2000-01-01 00:00:00), "bytes": <hexadecimal, "">}...]}
// or, for several open documents, "documents": [<document>...] (at least one) and "active": the
// index of the active one (0 when left out) in place of "document".
// The global texture paths are the host's, not the document's: a file that gives them replaces the
// host's list when it is read (and only when it is accepted); the writer writes the host's list when
// it is not empty. The content-browser items are the host's too: an accepted file registers its
// items (each path once), the writer writes every registered item.
// Objects refuse keys they do not know; every key but "type" (where a kind has several types) may
// be left out, which gives the default named here.
//
// Values. A container is {"id": <int, 0>, "entries": [<entry>...]}, its entries in the container's
// order (ids may repeat). An entry is {"id": <int>} for an entry without value, else
// {"id": <int>, "type": <type>, "value": <value>} with these types:
//   "empty" (no value), "void" (a null pointer, no value), "int32", "int64" (integers), "float"
//   (a number, or "nan", "inf", "-inf"), "time" ({"numerator": f, "denominator": f}), "vector"
//   ([x, y, z]), "matrix" ({"off": v, "v1": v, "v2": v, "v3": v}), "bytes" (hexadecimal text),
//   "string", "filename" (texts), "container" (a container), "link" (the reference of a node of
//   the document, or null for an empty link), "marker" (hexadecimal text, null when unset), "uuid"
//   ("8-4-4-4-12" hexadecimal), "gradient" ({"knots": [{"position": f, "color": v}...]}, type
//   1000481), "curve" ({"points": [[x, y]...]}, type 1009060, in any order: they are kept by x),
//   "colorProfile" ({"kind": "sRGB" | "sGray" | "linearRGB" | "linearGray" | "other",
//   "description", "vendor", "model", "copyright": texts}), "raw" ({"code": <type code>, "bytes":
//   hex}: a value of a type the host keeps as bytes), "custom" ({"code": <custom type id>}: the
//   default value of a registered custom type; the writer writes a custom value it has no form for
//   so, and logs it).
//
// Every node has, where they apply:
//   "type"       its type id (objects, tags, materials, shaders, video posts); a type nobody
//                registered is made as a plain node of the kind, and "bases" (ints) names the
//                types it counts as an instance of besides itself
//   "name"       text, ""
//   "ref"        the reference links name it by; unique in the file
//   "guid"       "0x" and 16 hexadecimal digits; a new GUID when left out
//   "bits"       int, 0
//   "marker"     hexadecimal text ("" a marker without bytes); unset when left out
//   "appData"    [{"id": <application id>, "bytes": hex}...]
//   "layer"      the reference of a layer
//   "container"  a container (left out: the node keeps what its type's Init gave it)
//   "shaders"    [<shader>...], the node's shaders in order
// A node of a registered plug-in type gets its plug-in data and Init as any allocation does; a
// refusal refuses the file.
//
// Objects add: "matrix" (the local matrix, identity), "renderMode", "editorMode" (0, 1, 2; 2),
// "enabled" (true), "uniqueIp" (0), "generatorVisible" (true), "tags" ([<tag>...]), "children"
// ([<object>...]), "cache" and "deformCache" (an object: the root of that cache tree). Polygon
// objects (types that are instances of 5100) add "points" ([[x, y, z]...]; left out: no point
// data), "polygons" ([[a, b, c, d]...], c = d for a triangle; left out: no polygon data),
// "polygonSelection" and "phongBreak" ([[first, last]...] ranges of indices; a phong-break
// selection only when given), "phongNormals" ([[x, y, z]...], four per polygon). Their point and
// polygon data tags are these keys, not tags. Instance objects (5126) add "instanceCopies"
// ([{"matrix": m, "color": v}...]).
// Tags add, by type: point data 5600 and polygon data 5604 on other objects, UVW 5671 and normals
// 5711: "data" (one array per element: 3 numbers, 4 integers, 12 numbers (corners a to d, each u,
// v, w) and 12 numbers (corners a to d, each x, y, z)); polygon selection 5673: "selection"
// (ranges). A texture tag's material is the link in its container (1010).
// Standard materials (5703) add "channels" (the indices 0 .. 13 of the enabled channels, each once;
// left out: a new material's 0 and 3) and "reflectanceLayers" ([{"id": <int 0 .. 1000000, distinct>,
// "name": <text, "">, "flags": <int, 0>}...] in order; left out: a new material's one layer); the
// writer leaves both out where they equal a new material's. A layer's parameters are entries of
// the material's container at (id + 1024) × 512 + n.
// Layers: "switches" ({"solo", "view", "render", "manager", "locked", "generators", "deformers",
// "expressions", "animation": booleans, "color": v}, a new layer's when left out) and "children".
// Render data: "videoPosts" ([<video post>...] in list order), "multipasses" ([<node>...], each
// also with "enabled": false for an entry switched off; enabled when left out, and the writer
// writes only false, keeping the state out of "bits") and "children".
//
// The document: "name", "path" (texts), "guid", "time" ({"numerator": f, "denominator": f}, a finite
// time over a denominator other than 0; 0 when left out), "fps" (the frame rate, 1 or more; 30),
// "container", "objects", "materials", "layers" and
// "renderData" (arrays of those nodes, in order), "active" ({"object", "tag", "material",
// "renderData": references}), "selected" ({"objects", "materials": arrays of references, each
// node once}; the active object and material count as selected) and "views" ({"active": <view>,
// "render": <view> or "active", the active view filling the render slot too}; a slot left out has
// no view; "contextOrder": the slots, each view once, in the order kvhost makes their views' OpenGL
// contexts, the first being the share root; views left out come after, the active view first; the
// writer writes it only when the render view comes first). A view: "sceneCamera" (the reference of
// an object; none when left out), "frame" ([width, height] at (0, 0), or the rectangle [left, top,
// right, bottom]; 640 × 480 when left out; the writer writes the short form when left and top are
// 0), "usable" (false: the view cannot show the document; true when left out, and the writer writes
// only false), "editorCamera" (its matrix, a new view's when left out), "parameters" (a container
// whose entries replace those of a new view, 3018 the head-up display switch among them; the
// writer writes them all) and "unreadable" (parameter ids that cannot be read).
//
// Refused, with the path of the first fault and the reason: text that is not JSON; another format
// or version; an unknown key, a key given twice; a value of the wrong kind; an unknown value type;
// a number out of its range; arrays of the wrong size (vectors, matrices' rows, points, polygons,
// tag data, phong normals); a type of another kind than its place (a tag type among the objects);
// keys a node's kind does not have (points on an object that is no polygon object); a reference
// used twice; a link, layer or selection naming a reference no node has, or a node of the wrong
// kind; a node listed twice in a selection; "document" and "documents" together, an empty "documents",
// an "active" index no document has or an "active" beside "document"; a channel outside 0 .. 13 or listed twice, a layer id
// missing, out of range or given twice, either key on a material of another type; a plug-in node whose Init refuses; a render view
// "active" without an active view; a negative frame size, a frame edge before the opposite one, a
// frame of another length than 2 or 4; a context order naming an empty slot, a view twice, or
// another name than "active" and "render". The JSON reader takes
// at most 128 levels of nesting, which leaves room for about 60 levels of children below each other;
// a file nested deeper is refused as not JSON ("Nesting too deep").
class DocumentFile {
public:
  static constexpr const char* kFormat = "kvhost-document";
  static constexpr Int32 kVersion = 1;
  static constexpr const char* kPreferencesFormat = "kvhost-preferences";

  // The document of a file's text (the active one of a file of several; the others are freed);
  // none with the first fault.
  static std::unique_ptr<BaseDocument> read(std::string_view text, DocumentFileError& error);
  static std::unique_ptr<BaseDocument> load(const std::string& path, DocumentFileError& error);
  // Every document of a file in its order, with the index of the active one; none with the first
  // fault.
  struct Documents {
    std::vector<std::unique_ptr<BaseDocument>> documents;
    std::size_t active = 0;
  };
  static std::optional<Documents> readDocuments(std::string_view text, DocumentFileError& error);
  static std::optional<Documents> loadDocuments(const std::string& path, DocumentFileError& error);
  // The file's text for a document. Links to nodes outside the document are written as empty links
  // (logged); nodes that are linked or selected get a reference (their own, else one made from
  // their name).
  static std::string write(const BaseDocument& document);
  static bool save(const BaseDocument& document, const std::string& path, std::string& error);
  // The form of several documents; `active` must index one of them.
  static std::string write(const std::vector<const BaseDocument*>& documents, std::size_t active);

  // A container alone, as the world preferences are given to the test host:
  //   {"format": "kvhost-preferences", "version": 1, "container": <container>}
  // Links name no node here and are refused.
  static std::optional<BaseContainer> readPreferences(std::string_view text, DocumentFileError& error);
  static std::optional<BaseContainer> loadPreferences(const std::string& path, DocumentFileError& error);
  static std::string writePreferences(const BaseContainer& container);
};

}  // namespace kvhost
