/*
 * Builds host documents from a parsed JSON scene file, checking each value through a FormReader
 * that remembers the path and reason of a fault. A document is read in two passes: the first
 * creates the node tree, registers reference names and queues nodes, and the second fills in
 * containers and layer links, which may name nodes that appear later in the file. Selection and
 * views follow, since they also look nodes up by reference. The reference table, the queue and the
 * current document are shared state that readOne resets for each document. A node stays in a
 * unique_ptr until its parent or document accepts it, so a refusal part-way frees what was built.
 */
#include "host/scenario/detail/DocumentReader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <set>

#include "host/draw/BaseDraw.h"
#include "host/nodes/BaseMaterial.h"
#include "host/nodes/Material.h"
#include "host/nodes/CameraObject.h"
#include "host/nodes/BaseObject.h"
#include "host/nodes/BaseShader.h"
#include "host/nodes/InstanceObject.h"
#include "host/nodes/LayerObject.h"
#include "host/nodes/NodeFactory.h"
#include "host/nodes/PolygonObject.h"
#include "host/nodes/RenderData.h"
#include "host/nodes/SelectionTag.h"
#include "host/nodes/VariableTag.h"

namespace kvhost::detail {
namespace {

using web::json::value;

// Returns the noun with its article so that messages can be put together from it: makeNode, given
// type 5703 where a tag is expected, reports "5703 is a material type, not a tag type".
const char* kindName(NodeKind kind) {
  switch (kind) {
    case NodeKind::Object: return "an object";
    case NodeKind::Tag: return "a tag";
    case NodeKind::Material: return "a material";
    case NodeKind::Shader: return "a shader";
    case NodeKind::VideoPost: return "a video post";
    case NodeKind::Multipass: return "a multipass";
    case NodeKind::Layer: return "a layer";
    case NodeKind::RenderData: return "a render data";
    case NodeKind::SceneHook: return "a scene hook";
    case NodeKind::Document: return "a document";
    case NodeKind::PreferencePage: return "a preference page";
    case NodeKind::View: return "a view";
  }
  return "a node";
}

// The keys of every node; the kinds add theirs.
#define KVHOST_COMMON_KEYS "name", "ref", "guid", "bits", "marker", "appData", "layer", "container", "shaders"

// Hands the node over to `insert`; the node stays the caller's (and is freed) when that refuses.
template <typename Node, typename Insert>
bool insertOwned(std::unique_ptr<Node>& node, Insert insert) {
  if (!insert(node.get())) {
    return false;
  }
  node.release();
  return true;
}

// Walks the sibling chain from its first node and gives null for an empty list. The insert calls
// take the result as predecessor, which keeps shaders, video posts and multipasses in file order.
template <typename Node>
Node* lastOf(Node* first) {
  while (first != nullptr && first->GetNext() != nullptr) {
    first = first->GetNext();
  }
  return first;
}

}  // namespace

// Hands m_form a way to resolve link values: the name is looked up in m_references and its node
// becomes the target. A name that is not registered yet is a fault, which is why containers are
// read in finishNode, after the whole tree. The lambda holds this, so the reader has to stay at
// its address while m_form is in use.
DocumentReader::DocumentReader()
    : m_form([this](FormReader& form, const std::string& reference, const std::string& path, ILinkTarget*& target) {
        const auto it = m_references.find(reference);
        if (it == m_references.end()) {
          return form.fail(path, "no node has the reference '" + reference + "'");
        }
        target = it->second.first;
        return true;
      }) {}

// Reads the whole file and keeps the active document; the others are freed when the local vector
// goes. Null means refused, and error is then filled in.
std::unique_ptr<BaseDocument> DocumentReader::read(const value& root, DocumentFileError& error) {
  std::size_t active = 0;
  auto documents = readAll(root, error, active);
  return documents.empty() ? nullptr : std::move(documents[active]);
}

// An empty result means refusal, because a file that is accepted has at least one document. On
// success error is left as it was. The active index refers to the returned vector, whose order is
// that of the file.
std::vector<std::unique_ptr<BaseDocument>> DocumentReader::readAll(const value& root, DocumentFileError& error,
                                                                   std::size_t& active) {
  std::vector<std::unique_ptr<BaseDocument>> documents;
  // Takes whatever fault m_form holds at this moment, so a step has to record its reason there
  // before it reports failure. The empty vector it returns replaces documents already read: if the
  // third of three is refused, the first two are freed as well.
  const auto refuse = [&]() {
    error.path = m_form.faultPath();
    error.reason = m_form.faultReason();
    return std::vector<std::unique_ptr<BaseDocument>>();
  };
  if (!readFormat(m_form, root, DocumentFile::kFormat) ||
      !m_form.object(root, "$",
                     {"format", "version", "document", "documents", "active", "globalTexturePaths", "contentBrowser"})) {
    return refuse();
  }
  const value* one = FormReader::member(root, "document");
  const value* several = FormReader::member(root, "documents");
  const value* activeValue = FormReader::member(root, "active");
  // Exactly one of the two forms is accepted. Both together would leave open which documents
  // count, and neither leaves nothing to read.
  if (one != nullptr && several != nullptr) {
    m_form.fail("$.documents", "a file gives \"document\" or \"documents\", not both");
    return refuse();
  }
  if (one == nullptr && several == nullptr) {
    m_form.fail("$.document", "missing");
    return refuse();
  }
  if (one != nullptr) {
    if (activeValue != nullptr) {
      m_form.fail("$.active", "only a file of several documents names its active one");
      return refuse();
    }
    auto document = readOne(*one, "$.document");
    if (!document) {
      return refuse();
    }
    documents.push_back(std::move(document));
  } else {
    if (!m_form.array(*several, "$.documents")) {
      return refuse();
    }
    if (several->as_array().size() == 0) {
      m_form.fail("$.documents", "no document");
      return refuse();
    }
    // Documents are read one after the other and appended in file order, because "active" is an
    // index into this list.
    for (std::size_t i = 0; i < several->as_array().size(); ++i) {
      auto document = readOne(several->at(i), FormReader::index("$.documents", i));
      if (!document) {
        return refuse();
      }
      documents.push_back(std::move(document));
    }
  }
  // Without "active" the first document is taken, which also covers the single-document form,
  // where the key is refused.
  active = 0;
  if (activeValue != nullptr) {
    Int32 index = 0;
    if (!m_form.int32(*activeValue, "$.active", index)) {
      return refuse();
    }
    // With two documents the indices 0 and 1 pass, while 2 and -1 are refused. The negative case
    // is tested before the cast to an unsigned type.
    if (index < 0 || static_cast<std::size_t>(index) >= documents.size()) {
      m_form.fail("$.active", "no document has the index " + std::to_string(index));
      return refuse();
    }
    active = static_cast<std::size_t>(index);
  }
  if (!readTexturePaths(root) || !readBrowserItems(root)) {
    return refuse();
  }
  return documents;
}

// Reads one document from start to finish; the steps depend on their order. The tree comes first
// and fills m_references and m_pending, then the queued nodes are finished, and only then are
// selection and views read. Any failure returns null, and the local unique_ptr frees the document
// with the nodes inserted so far.
std::unique_ptr<BaseDocument> DocumentReader::readOne(const value& json, const std::string& path) {
  // References name nodes of their own document only.
  m_references.clear();
  m_pending.clear();
  std::unique_ptr<BaseDocument> document(static_cast<BaseDocument*>(NodeFactory::create(NodeTypes::find(kTypeDocument))));
  document->attachRegisteredSceneHooks();
  // A borrowed pointer for the other read methods; the local unique_ptr remains the owner. It must
  // be set before readDocument, which writes through it at once.
  m_document = document.get();
  if (!readDocument(json, path)) {
    return nullptr;
  }
  // Runs after the whole tree exists because nodes may refer forward. An object with the layer
  // "L1", for instance, is read before the "layers" array in which "L1" is registered; resolving
  // it on the spot would fail.
  for (const Pending& pending : m_pending) {
    if (!finishNode(pending)) {
      return nullptr;
    }
  }
  if (!readActive(json, path) || !readViews(json, path)) {
    return nullptr;
  }
  // The queue holds raw pointers into the JSON and to the nodes, so it is emptied before the
  // document leaves the reader.
  m_pending.clear();
  m_document = nullptr;
  return document;
}

// Both "time" and "fps" are optional, and a missing one leaves the document's own value in place.
// A given time needs both of its parts; there is no default denominator for the file to rely on.
bool DocumentReader::readTime(const value& json, const std::string& path) {
  if (const value* time = FormReader::member(json, "time")) {
    const std::string at = path + ".time";
    if (!m_form.object(*time, at, {"numerator", "denominator"})) {
      return false;
    }
    const value* n = FormReader::member(*time, "numerator");
    const value* d = FormReader::member(*time, "denominator");
    Float numerator = 0.0;
    Float denominator = 1.0;
    if (n == nullptr || d == nullptr) {
      return m_form.fail(at, "a time has a numerator and a denominator");
    }
    if (!m_form.float64(*n, at + ".numerator", numerator) || !m_form.float64(*d, at + ".denominator", denominator)) {
      return false;
    }
    // Checked before BaseTime is built: 1 over 0 is refused here, as are infinities and NaN. A
    // negative numerator or denominator passes.
    if (denominator == 0.0 || !std::isfinite(numerator) || !std::isfinite(denominator)) {
      return m_form.fail(at, "a document's time is a finite numerator over a denominator other than 0");
    }
    m_document->SetTime(BaseTime(numerator, denominator));
  }
  if (const value* fps = FormReader::member(json, "fps")) {
    Int32 rate = 0;
    if (!m_form.int32(*fps, path + ".fps", rate)) {
      return false;
    }
    if (rate < 1) {
      return m_form.fail(path + ".fps", "a frame rate is 1 or more");
    }
    m_document->SetFps(rate);
  }
  return true;
}

// Calls element for each entry in order, with the entry's own path for fault messages, and stops
// at the first one that returns false. A missing key counts as success, so optional lists need no
// test by the caller; one that must tell "missing" from "empty" has to look for the key itself, as
// readObject does for "instanceCopies".
bool DocumentReader::readArray(const value& json, const char* name, const std::string& path,
                               const std::function<bool(const value&, const std::string&)>& element) {
  const value* array = FormReader::member(json, name);
  if (array == nullptr) {
    return true;
  }
  const std::string arrayPath = FormReader::key(path, name);
  if (!m_form.array(*array, arrayPath)) {
    return false;
  }
  for (std::size_t i = 0; i < array->as_array().size(); ++i) {
    if (!element(array->at(i), FormReader::index(arrayPath, i))) {
      return false;
    }
  }
  return true;
}

// Fills m_document with its own properties and then the four node lists. The lists are chained
// with &&, so a refusal in "objects" keeps "materials" and the later ones from being read.
bool DocumentReader::readDocument(const value& json, const std::string& path) {
  if (!m_form.object(json, path,
                     {"name", "path", "guid", "time", "fps", "container", "objects", "materials", "layers",
                      "renderData", "active", "selected", "views"})) {
    return false;
  }
  if (!readTime(json, path)) {
    return false;
  }
  std::string text;
  if (const value* name = FormReader::member(json, "name")) {
    if (!m_form.text(*name, path + ".name", text)) {
      return false;
    }
    m_document->SetDocumentName(Filename(String(text)));
  }
  if (const value* file = FormReader::member(json, "path")) {
    if (!m_form.text(*file, path + ".path", text)) {
      return false;
    }
    m_document->SetDocumentPath(Filename(String(text)));
  }
  if (const value* guid = FormReader::member(json, "guid")) {
    UInt64 id = 0;
    if (!m_form.hex64(*guid, path + ".guid", id)) {
      return false;
    }
    m_document->setGuid(id);
  }
  // The document is queued like a node because its container may link to nodes that are read only
  // below. Being the first entry, it is also finished first.
  m_pending.push_back({m_document, &json, path});
  return readArray(json, "objects", path,
                   [&](const value& element, const std::string& at) {
                     auto object = readObject(element, at);
                     // Asked for again with each element, after the element has been read, so the
                     // new object goes behind the one inserted before it and the list ends up in
                     // file order. Materials below work the same way.
                     auto* last = static_cast<BaseObject*>(m_document->objectList().GetLast());
                     return object && insertOwned(object, [&](BaseObject* o) {
                              return m_document->InsertObject(o, nullptr, last);
                            });
                   }) &&
         readArray(json, "materials", path,
                   [&](const value& element, const std::string& at) {
                     auto material = readMaterial(element, at);
                     auto* last = static_cast<BaseMaterial*>(m_document->materialList().GetLast());
                     return material && insertOwned(material, [&](BaseList2D* m) {
                              return m_document->InsertMaterial(static_cast<BaseMaterial*>(m), last);
                            });
                   }) &&
         readArray(json, "layers", path,
                   [&](const value& element, const std::string& at) {
                     auto layer = readLayer(element, at);
                     return layer && insertOwned(layer, [&](BaseList2D* l) {
                              return m_document->GetLayerObjectRoot()->InsertLast(l);
                            });
                   }) &&
         readArray(json, "renderData", path, [&](const value& element, const std::string& at) {
           auto renderData = readRenderData(element, at);
           return renderData &&
                  insertOwned(renderData, [&](BaseList2D* r) { return m_document->renderDataList().InsertLast(r); });
         });
}

// Makes a node from the required "type". A registered type must be of the kind this place in the
// file calls for, which is what makes the callers' static_casts hold. An unregistered type is
// accepted too and is described by the expected kind and the listed bases. Null means failure,
// with the reason in m_form.
std::unique_ptr<BaseList2D> DocumentReader::makeNode(NodeKind kind, const value& json, const std::string& path) {
  const value* typeValue = FormReader::member(json, "type");
  Int32 type = 0;
  if (typeValue == nullptr) {
    m_form.fail(path + ".type", "missing");
    return nullptr;
  }
  if (!m_form.int32(*typeValue, path + ".type", type)) {
    return nullptr;
  }
  const auto known = NodeTypes::find(type);
  // Compares kinds rather than type numbers, so any registered type of the right kind is welcome
  // here.
  if (known && known->kind != kind) {
    m_form.fail(path + ".type", std::to_string(type) + " is " + kindName(known->kind) + " type, not " + kindName(kind) +
                                    " type");
    return nullptr;
  }
  std::vector<Int32> bases;
  if (const value* basesValue = FormReader::member(json, "bases")) {
    const std::string basesPath = path + ".bases";
    // A registered type already brings its own description, so bases from the file could
    // contradict it and are refused, even as an empty list.
    if (known) {
      m_form.fail(basesPath, "only a type nobody registered is given its bases");
      return nullptr;
    }
    if (!m_form.array(*basesValue, basesPath)) {
      return nullptr;
    }
    for (std::size_t i = 0; i < basesValue->as_array().size(); ++i) {
      Int32 base = 0;
      if (!m_form.int32(basesValue->at(i), FormReader::index(basesPath, i), base)) {
        return nullptr;
      }
      bases.push_back(base);
    }
  }
  // For an unregistered type the bases stay empty when the file gives none. A null result is
  // reported against the "type" key, the value that led to it.
  std::unique_ptr<BaseList2D> node(NodeFactory::make(NodeTypes::describe(type, kind, bases)));
  if (!node) {
    m_form.fail(path + ".type", "the plug-in data of type " + std::to_string(type) + " could not be made");
  }
  return node;
}

// For layers, render data and multipasses, whose entries carry no "type" because their place in
// the file already settles it.
std::unique_ptr<BaseList2D> DocumentReader::makeFixedNode(Int32 type) {
  return std::unique_ptr<BaseList2D>(NodeFactory::make(NodeTypes::find(type)));
}

// Reads what the node kinds have in common and queues the node for finishNode. "container" and
// "layer" are left alone here, as they may name nodes not read yet. The kinds call this right
// after making the node, before their own keys, so a reference is known before the node's children
// are read.
bool DocumentReader::readCommon(BaseList2D& node, const value& json, const std::string& path) {
  std::string text;
  if (const value* name = FormReader::member(json, "name")) {
    if (!m_form.text(*name, path + ".name", text)) {
      return false;
    }
    node.SetName(String(text));
  }
  if (const value* reference = FormReader::member(json, "ref")) {
    const std::string at = path + ".ref";
    if (!m_form.text(*reference, at, text)) {
      return false;
    }
    if (text.empty()) {
      return m_form.fail(at, "a reference is not empty");
    }
    // emplace leaves an existing entry untouched, so on a duplicate it->second.second is still the
    // path of the first use and can be quoted. The stored node pointer stays valid when ownership
    // later passes from the unique_ptr to a parent, since the node itself does not move.
    const auto [it, added] = m_references.emplace(text, std::make_pair(&node, at));
    if (!added) {
      return m_form.fail(at, "the reference '" + text + "' is used twice (first at " + it->second.second + ")");
    }
    node.setFileReference(String(text));
  }
  if (const value* guid = FormReader::member(json, "guid")) {
    UInt64 id = 0;
    if (!m_form.hex64(*guid, path + ".guid", id)) {
      return false;
    }
    node.setGuid(id);
  }
  if (const value* bits = FormReader::member(json, "bits")) {
    UInt32 b = 0;
    if (!m_form.uint32(*bits, path + ".bits", b)) {
      return false;
    }
    node.SetAllBits(b);
  }
  if (const value* marker = FormReader::member(json, "marker")) {
    std::vector<UChar> bytes;
    if (!m_form.hex(*marker, path + ".marker", bytes)) {
      return false;
    }
    node.setMarker(GeMarker(std::move(bytes)));
  }
  // Each entry needs both an id and bytes. The bytes are decoded into a local vector that ends
  // with the entry, and a refusal by AddUniqueID becomes a fault at the entry's path.
  const bool appData = readArray(json, "appData", path, [&](const value& element, const std::string& at) {
    if (!m_form.object(element, at, {"id", "bytes"})) {
      return false;
    }
    const value* id = FormReader::member(element, "id");
    const value* bytes = FormReader::member(element, "bytes");
    Int32 appId = 0;
    std::vector<UChar> data;
    if (id == nullptr || bytes == nullptr) {
      return m_form.fail(at, "application data have an id and bytes");
    }
    if (!m_form.int32(*id, at + ".id", appId) || !m_form.hex(*bytes, at + ".bytes", data)) {
      return false;
    }
    if (!node.AddUniqueID(appId, reinterpret_cast<const char*>(data.data()), static_cast<Int>(data.size()))) {
      return m_form.fail(at, "the host refused the application data " + std::to_string(appId));
    }
    return true;
  });
  if (!appData) {
    return false;
  }
  if (!readArray(json, "shaders", path, [&](const value& element, const std::string& at) {
        // readPlainNode comes back to readCommon, so a shader may have shaders of its own, to any
        // depth.
        auto shader = readPlainNode(NodeKind::Shader, element, at);
        BaseShader* last = lastOf(node.GetFirstShader());
        // A shader that could not be read gives false without a new fault, so its own more precise
        // one is kept. The fail call is reached only when reading worked and the insertion was
        // refused; it yields false as well.
        return shader && (insertOwned(shader, [&](BaseList2D* s) { return node.InsertShader(static_cast<BaseShader*>(s), last); }) ||
                          m_form.fail(at, "the host refused to insert the shader"));
      })) {
    return false;
  }
  // Both pointers are borrowed: the JSON tree and the node must live until readOne has worked
  // through the queue. As this comes after the shaders, these are finished before their owner,
  // while tags and children, read later, are finished after it.
  m_pending.push_back({&node, &json, path});
  return true;
}

// Handles the kinds that have nothing beyond the common keys: shaders, video posts and
// multipasses. A multipass has a fixed type, so "type" and "bases" are not among its keys, but it
// gains "enabled".
std::unique_ptr<BaseList2D> DocumentReader::readPlainNode(NodeKind kind, const value& json, const std::string& path) {
  const bool fixedType = kind == NodeKind::Multipass;
  const bool ok = fixedType ? m_form.object(json, path, {KVHOST_COMMON_KEYS, "enabled"})
                            : m_form.object(json, path, {"type", "bases", KVHOST_COMMON_KEYS});
  if (!ok) {
    return nullptr;
  }
  auto node = fixedType ? makeFixedNode(kMultipass) : makeNode(kind, json, path);
  if (!node || !readCommon(*node, json, path)) {
    return nullptr;
  }
  // A multipass entry's enabled state, after "bits" (which may carry it too).
  if (const value* enabled = fixedType ? FormReader::member(json, "enabled") : nullptr) {
    Bool isEnabled = true;
    if (!m_form.boolean(*enabled, path + ".enabled", isEnabled)) {
      return nullptr;
    }
    static_cast<MultipassObject&>(*node).SetEnabled(isEnabled);
  }
  return node;
}

// A material of any type gets the common part; "channels" and "reflectanceLayers" belong to the
// standard material alone. For another type either key is refused rather than ignored, and the
// message points at "channels" when both are present.
std::unique_ptr<BaseList2D> DocumentReader::readMaterial(const value& json, const std::string& path) {
  if (!m_form.object(json, path, {"type", "bases", KVHOST_COMMON_KEYS, "channels", "reflectanceLayers"})) {
    return nullptr;
  }
  auto node = makeNode(NodeKind::Material, json, path);
  if (!node || !readCommon(*node, json, path)) {
    return nullptr;
  }
  const value* channels = FormReader::member(json, "channels");
  const value* layers = FormReader::member(json, "reflectanceLayers");
  if (node->GetType() != kMaterialStandard) {
    if (channels != nullptr || layers != nullptr) {
      m_form.fail(path + (channels != nullptr ? ".channels" : ".reflectanceLayers"),
                  "only a standard material (5703) has it");
      return nullptr;
    }
    return node;
  }
  // The cast rests on the type test above, which has already returned for other materials.
  auto& material = static_cast<Material&>(*node);
  if (channels != nullptr) {
    const std::string at = path + ".channels";
    if (!m_form.array(*channels, at)) {
      return nullptr;
    }
    // Starts with every channel off, and the list switches on those it names. The result is
    // collected here first, so a bad entry leaves the material's channels untouched.
    std::array<bool, kChannelCount> enabled{};
    for (std::size_t i = 0; i < channels->as_array().size(); ++i) {
      const std::string element = FormReader::index(at, i);
      Int32 channel = 0;
      if (!m_form.int32(channels->at(i), element, channel)) {
        return nullptr;
      }
      if (channel < 0 || channel >= kChannelCount) {
        m_form.fail(element, "no channel " + std::to_string(channel) + " (0 to 13)");
        return nullptr;
      }
      if (enabled[static_cast<std::size_t>(channel)]) {
        m_form.fail(element, "channel " + std::to_string(channel) + " is listed twice");
        return nullptr;
      }
      enabled[static_cast<std::size_t>(channel)] = true;
    }
    // Sets every channel, not just the listed ones: [0, 3] turns 0 and 3 on and the rest off, and
    // an empty list turns them all off. Only leaving out the key keeps the states the material was
    // made with.
    for (Int32 channel = 0; channel < kChannelCount; ++channel) {
      material.SetChannelState(channel, enabled[static_cast<std::size_t>(channel)]);
    }
  }
  if (layers != nullptr) {
    const std::string at = path + ".reflectanceLayers";
    if (!m_form.array(*layers, at)) {
      return nullptr;
    }
    // The layers are gathered here and handed over in one go, so the material never holds half a
    // list. An empty array passes on an empty list, whereas a missing key leaves the material's
    // layers alone.
    std::vector<ReflectionLayer> read;
    for (std::size_t i = 0; i < layers->as_array().size(); ++i) {
      const std::string element = FormReader::index(at, i);
      const value& layer = layers->at(i);
      if (!m_form.object(layer, element, {"id", "name", "flags"})) {
        return nullptr;
      }
      Int32 id = 0;
      Int32 flags = 0;
      std::string name;
      const value* idValue = FormReader::member(layer, "id");
      if (idValue == nullptr) {
        m_form.fail(element + ".id", "missing");
        return nullptr;
      }
      if (!m_form.int32(*idValue, element + ".id", id)) {
        return nullptr;
      }
      if (const value* nameValue = FormReader::member(layer, "name"); nameValue && !m_form.text(*nameValue, element + ".name", name)) {
        return nullptr;
      }
      if (const value* flagsValue = FormReader::member(layer, "flags");
          flagsValue && !m_form.int32(*flagsValue, element + ".flags", flags)) {
        return nullptr;
      }
      // Layer parameters sit at (id + 1024) × 512 + n, which an id outside this range cannot hold.
      if (id < 0 || id > 1000000) {
        m_form.fail(element + ".id", "a layer id from 0 to 1000000");
        return nullptr;
      }
      // Layers are told apart by id, so a repeat would give two layers the same parameter numbers.
      // Names may repeat.
      if (std::any_of(read.begin(), read.end(), [id](const ReflectionLayer& l) { return l.GetDataID() == id; })) {
        m_form.fail(element + ".id", "layer id " + std::to_string(id) + " is given twice");
        return nullptr;
      }
      read.emplace_back(id, String(name), flags);
    }
    material.setReflectionLayers(std::move(read));
  }
  return node;
}

// Reads a list of ranges, both ends included: [[2, 5], [8, 8]] selects 2, 3, 4, 5 and 8. They are
// applied as they are read, to a selection that is not cleared first; after a failure it may
// therefore hold the ranges before the bad one.
bool DocumentReader::readSelection(const value& json, const std::string& path, BaseSelect& selection) {
  if (!m_form.array(json, path)) {
    return false;
  }
  for (std::size_t i = 0; i < json.as_array().size(); ++i) {
    const std::string at = FormReader::index(path, i);
    Int32 first = 0;
    Int32 last = 0;
    if (!m_form.array(json.at(i), at, 2) || !m_form.int32(json.at(i).at(0), at + "[0]", first) ||
        !m_form.int32(json.at(i).at(1), at + "[1]", last)) {
      return false;
    }
    // Testing first against 0 is enough for both ends, since last may not lie below it. Equal ends
    // are a range of one element.
    if (first < 0 || last < first) {
      return m_form.fail(at, "a range is [first, last] with 0 <= first <= last");
    }
    selection.SelectRange(first, last);
  }
  return true;
}

// Reads an object together with everything below it: its own data first, then tags, children and
// finally the caches. Children and cache roots go through this method again, so the call depth
// follows the nesting in the file. The object is returned unattached, and the caller inserts it.
std::unique_ptr<BaseObject> DocumentReader::readObject(const value& json, const std::string& path) {
  if (!m_form.object(json, path,
                     {"type", "bases", KVHOST_COMMON_KEYS, "matrix", "renderMode", "editorMode", "enabled", "uniqueIp",
                      "generatorVisible", "tags", "children", "cache", "deformCache", "points", "polygons",
                      "polygonSelection", "phongBreak", "phongNormals", "instanceCopies"})) {
    return nullptr;
  }
  auto made = makeNode(NodeKind::Object, json, path);
  if (!made) {
    return nullptr;
  }
  // Only the pointer type changes here; ownership goes straight from one unique_ptr to the other.
  // The cast holds because makeNode was asked for an object.
  std::unique_ptr<BaseObject> object(static_cast<BaseObject*>(made.release()));
  if (!readCommon(*object, json, path) || !readPolygonData(*object, json, path)) {
    return nullptr;
  }
  if (const value* matrix = FormReader::member(json, "matrix")) {
    Matrix m;
    if (!m_form.matrix(*matrix, path + ".matrix", m)) {
      return nullptr;
    }
    object->SetMl(m);
  }
  // Both modes take the same form, so the loop differs only in the setter. The range check is left
  // to the setter, whose false result is turned into a fault at the key.
  for (const char* mode : {"renderMode", "editorMode"}) {
    if (const value* v = FormReader::member(json, mode)) {
      Int32 n = 0;
      const std::string at = FormReader::key(path, mode);
      if (!m_form.int32(*v, at, n)) {
        return nullptr;
      }
      const bool set = std::string(mode) == "renderMode" ? object->SetRenderMode(n) : object->SetEditorMode(n);
      if (!set) {
        m_form.fail(at, "a mode is 0, 1 or 2");
        return nullptr;
      }
    }
  }
  // Shared by the two switches below. Each setter is called only after boolean has succeeded, so
  // neither sees a value left over from the other.
  Bool flag = true;
  if (const value* v = FormReader::member(json, "enabled")) {
    if (!m_form.boolean(*v, path + ".enabled", flag)) {
      return nullptr;
    }
    object->SetDeformMode(flag);
  }
  if (const value* v = FormReader::member(json, "generatorVisible")) {
    if (!m_form.boolean(*v, path + ".generatorVisible", flag)) {
      return nullptr;
    }
    object->setGeneratorVisible(flag);
  }
  if (const value* v = FormReader::member(json, "uniqueIp")) {
    Int32 ip = 0;
    if (!m_form.int32(*v, path + ".uniqueIp", ip)) {
      return nullptr;
    }
    object->SetUniqueIP(ip);
  }
  // The key is tested here because readArray treats a missing list as success; without the test
  // every other object would reach the cast to InstanceObject below.
  if (FormReader::member(json, "instanceCopies") != nullptr) {
    const std::string at = path + ".instanceCopies";
    // Guards that cast: the object must be an instance object or derive from one.
    if (!object->IsInstanceOf(kObjectInstance)) {
      m_form.fail(at, "only instance objects have copies");
      return nullptr;
    }
    std::vector<InstanceCopy> copies;
    if (!readArray(json, "instanceCopies", path, [&](const value& element, const std::string& copyPath) {
          InstanceCopy copy;
          if (!m_form.object(element, copyPath, {"matrix", "color"})) {
            return false;
          }
          const value* matrix = FormReader::member(element, "matrix");
          const value* color = FormReader::member(element, "color");
          // Both keys are optional, and a missing one keeps the value a new InstanceCopy starts
          // with.
          if ((matrix && !m_form.matrix(*matrix, copyPath + ".matrix", copy.matrix)) ||
              (color && !m_form.vector(*color, copyPath + ".color", copy.color))) {
            return false;
          }
          copies.push_back(copy);
          return true;
        })) {
      return nullptr;
    }
    // Handed over after the last entry was read, so a bad copy leaves the object's list as it was.
    static_cast<InstanceObject&>(*object).setInstanceCopies(std::move(copies));
  }
  const bool placed =
      readArray(json, "tags", path,
                [&](const value& element, const std::string& at) {
                  auto tag = readTag(element, at, *object);
                  // Taken after readTag, and again for each tag, so that tags keep the order of
                  // the file. The tag is not yet on the object while it is read; readTag gets the
                  // object only to check the combination.
                  BaseTag* last = object->GetLastTag();
                  return tag && (insertOwned(tag, [&](BaseTag* t) { return object->InsertTag(t, last); }) ||
                                 m_form.fail(at, "the host refused to insert the tag"));
                }) &&
      readArray(json, "children", path, [&](const value& element, const std::string& at) {
        auto child = readObject(element, at);
        // The child is complete, with its own subtree, before it is hung under this object, so a
        // refused child is freed as a whole.
        return child && (insertOwned(child, [&](BaseObject* c) { return c->InsertUnderLast(object.get()); }) ||
                         m_form.fail(at, "the host refused to insert it"));
      });
  if (!placed) {
    return nullptr;
  }
  // A cache is a full object tree of its own, read by the same method. Its nodes register
  // references as others do, so links may point into it, but readActive refuses to select its
  // objects. The slot takes over the tree only when its setter returns true.
  for (const char* slot : {"cache", "deformCache"}) {
    if (const value* v = FormReader::member(json, slot)) {
      const std::string at = FormReader::key(path, slot);
      auto root = readObject(*v, at);
      const bool isCache = std::string(slot) == "cache";
      if (!root || !insertOwned(root, [&](BaseObject* r) { return isCache ? object->setCache(r) : object->setDeformCache(r); })) {
        m_form.fail(at, "the host refused the cache");
        return nullptr;
      }
    }
  }
  return object;
}

// Fills the geometry of a polygon object and rejects these keys on any other object. The lists
// have to come before the selections and normals, because the number of normals is checked against
// the number of polygons read here.
bool DocumentReader::readPolygonData(BaseObject& object, const value& json, const std::string& path) {
  const value* points = FormReader::member(json, "points");
  const value* polygons = FormReader::member(json, "polygons");
  const bool isPolygon = object.IsInstanceOf(kObjectPolygon);
  // Looks for each key by name so that the fault points at the one that does not belong. For a
  // non-polygon object without such keys there is nothing to do, and that is a success.
  for (const char* key : {"points", "polygons", "polygonSelection", "phongBreak", "phongNormals"}) {
    if (!isPolygon && FormReader::member(json, key) != nullptr) {
      return m_form.fail(FormReader::key(path, key), "only polygon objects have " + std::string(key));
    }
  }
  if (!isPolygon) {
    return true;
  }
  auto& polygon = static_cast<PolygonObject&>(object);
  if ((points && !m_form.array(*points, path + ".points")) || (polygons && !m_form.array(*polygons, path + ".polygons"))) {
    return false;
  }
  const auto pointCount = points ? points->as_array().size() : 0;
  const auto polygonCount = polygons ? polygons->as_array().size() : 0;
  // Both counts are set in one call, a missing list counting as 0. When neither key is given, the
  // object keeps the geometry it was made with.
  if (points || polygons) {
    // The counts are compared with the Int32 limit before they are narrowed, as a larger one would
    // change its value in the cast.
    if (pointCount > static_cast<std::size_t>(std::numeric_limits<Int32>::max()) ||
        polygonCount > static_cast<std::size_t>(std::numeric_limits<Int32>::max()) ||
        !polygon.ResizeObject(static_cast<Int32>(pointCount), static_cast<Int32>(polygonCount))) {
      return m_form.fail(path, "the host cannot hold the points and polygons");
    }
    // Tells a missing list from an empty one: with "points": [] the data stay with 0 elements,
    // while without the key they are removed. The same goes for the polygons below.
    if (!points) {
      polygon.removePointData();
    }
    if (!polygons) {
      polygon.removePolygonData();
    }
  }
  if (points) {
    // Fetched after the resize, which gave the array pointCount elements, so the loop stays within
    // it.
    Vector* out = polygon.GetPointW();
    for (std::size_t i = 0; i < pointCount; ++i) {
      if (!m_form.vector(points->at(i), FormReader::index(path + ".points", i), out[i])) {
        return false;
      }
    }
  }
  if (polygons) {
    CPolygon* out = polygon.GetPolygonW();
    for (std::size_t i = 0; i < polygonCount; ++i) {
      const std::string at = FormReader::index(path + ".polygons", i);
      const value& p = polygons->at(i);
      // A polygon is four integers, one for each of a to d in this order; an entry that is not an
      // array of four is refused before its elements are touched.
      if (!m_form.array(p, at, 4) || !m_form.int32(p.at(0), at + "[0]", out[i].a) ||
          !m_form.int32(p.at(1), at + "[1]", out[i].b) || !m_form.int32(p.at(2), at + "[2]", out[i].c) ||
          !m_form.int32(p.at(3), at + "[3]", out[i].d)) {
        return false;
      }
    }
  }
  if (const value* selection = FormReader::member(json, "polygonSelection")) {
    if (!readSelection(*selection, path + ".polygonSelection", *polygon.GetPolygonS())) {
      return false;
    }
  }
  if (const value* edges = FormReader::member(json, "phongBreak")) {
    // Unlike the polygon selection, which is written in place, this one is built in a local and
    // set when complete, so a bad range leaves the object's break edges as they were.
    BaseSelect selection;
    if (!readSelection(*edges, path + ".phongBreak", selection)) {
      return false;
    }
    polygon.setPhongBreak(selection);
  }
  if (const value* normals = FormReader::member(json, "phongNormals")) {
    const std::string at = path + ".phongNormals";
    // Needs four normals for each polygon read above: 6 polygons call for 24 vectors. Without
    // polygons the list has to be empty.
    if (!m_form.array(*normals, at, static_cast<int>(polygonCount * 4))) {
      return false;
    }
    std::vector<Vector32> values;
    for (std::size_t i = 0; i < normals->as_array().size(); ++i) {
      Vector v;
      if (!m_form.vector(normals->at(i), FormReader::index(at, i), v)) {
        return false;
      }
      // Parsed in the precision of Vector and then narrowed, as the normals are kept in Float32.
      values.push_back({static_cast<Float32>(v.x), static_cast<Float32>(v.y), static_cast<Float32>(v.z)});
    }
    polygon.setPhongNormals(std::move(values));
  }
  return true;
}

// Makes a tag for owner without attaching it; the owner serves only for the check on point and
// polygon tags.
std::unique_ptr<BaseTag> DocumentReader::readTag(const value& json, const std::string& path, const BaseObject& owner) {
  if (!m_form.object(json, path, {"type", "bases", KVHOST_COMMON_KEYS, "data", "selection"})) {
    return nullptr;
  }
  auto made = makeNode(NodeKind::Tag, json, path);
  if (!made) {
    return nullptr;
  }
  std::unique_ptr<BaseTag> tag(static_cast<BaseTag*>(made.release()));
  // On a polygon object these two tags would be a second source for the geometry that "points" and
  // "polygons" already give. On other objects they are allowed and get their content from "data".
  if (owner.IsInstanceOf(kObjectPolygon) && (tag->GetType() == kTagPoint || tag->GetType() == kTagPolygon)) {
    m_form.fail(path + ".type", "a polygon object's point and polygon data are its points and polygons");
    return nullptr;
  }
  if (!readCommon(*tag, json, path) || !readTagData(*tag, json, path)) {
    return nullptr;
  }
  return tag;
}

// Loads a tag's element array or its selection, whichever its type can hold. A key on the wrong
// type of tag is a fault, and a tag with neither key is left as it was made.
bool DocumentReader::readTagData(BaseTag& tag, const value& json, const std::string& path) {
  const value* data = FormReader::member(json, "data");
  const value* selection = FormReader::member(json, "selection");
  // Doubles as the type test: a size of 0 means that tags of this type have no element array.
  const Int32 elementSize = VariableTag::elementSizeOf(tag.GetType());
  if (data && elementSize == 0) {
    return m_form.fail(path + ".data", "only point, polygon, UVW and normal tags have data");
  }
  if (selection && tag.GetType() != kTagPolygonSelection) {
    return m_form.fail(path + ".selection", "only polygon-selection tags have a selection");
  }
  if (selection) {
    return readSelection(*selection, path + ".selection", *static_cast<SelectionTag&>(tag).GetBaseSelect());
  }
  if (!data) {
    return true;
  }
  const std::string at = path + ".data";
  if (!m_form.array(*data, at)) {
    return false;
  }
  auto& variable = static_cast<VariableTag&>(tag);
  const std::size_t count = data->as_array().size();
  // The limit is checked first so that the cast to Int32 keeps the value, and Resize must succeed
  // before any element is written.
  if (count > static_cast<std::size_t>(std::numeric_limits<Int32>::max()) || !variable.Resize(static_cast<Int32>(count))) {
    return m_form.fail(at, "the host cannot hold that many elements");
  }
  // Numbers per element: points 3, polygons 4 (integers), UVW 12, normals 12.
  const int numbers = tag.GetType() == kTagPoint ? 3 : tag.GetType() == kTagPolygon ? 4 : 12;
  // Element layouts differ by tag type, so the array is addressed in bytes. The pointer is taken
  // after Resize, which sets the number of elements it covers.
  auto* bytes = static_cast<unsigned char*>(variable.GetDataAddressW());
  for (std::size_t i = 0; i < count; ++i) {
    const std::string elementPath = FormReader::index(at, i);
    const value& element = data->at(i);
    // The exact length is required, so the inner loop can index the element without further
    // checks.
    if (!m_form.array(element, elementPath, numbers)) {
      return false;
    }
    // Elements lie elementSize bytes apart, and the numbers are packed from the start of each. In
    // a polygon tag the third number (k = 2) of element 5 goes to byte 5 × elementSize + 8.
    unsigned char* target = bytes + i * static_cast<std::size_t>(elementSize);
    for (int k = 0; k < numbers; ++k) {
      const std::string numberPath = FormReader::index(elementPath, static_cast<std::size_t>(k));
      if (tag.GetType() == kTagPolygon) {
        Int32 n = 0;
        if (!m_form.int32(element.at(k), numberPath, n)) {
          return false;
        }
        // Copied bytewise, since the target is plain tag memory and not a typed array.
        std::memcpy(target + k * sizeof(Int32), &n, sizeof(n));
      } else {
        Float f = 0;
        if (!m_form.float64(element.at(k), numberPath, f)) {
          return false;
        }
        // Normals are stored as Float32, points and UVW as Float. The width must match the element
        // layout, because k is multiplied by it to find the place of the number.
        if (tag.GetType() == kTagNormal) {
          const auto narrow = static_cast<Float32>(f);
          std::memcpy(target + k * sizeof(Float32), &narrow, sizeof(narrow));
        } else {
          std::memcpy(target + k * sizeof(Float), &f, sizeof(f));
        }
      }
    }
  }
  return true;
}

// Reads a layer and, through itself, its child layers. Layers are finished last in effect: nodes
// read earlier name them by reference and are linked to them in finishNode.
std::unique_ptr<BaseList2D> DocumentReader::readLayer(const value& json, const std::string& path) {
  if (!m_form.object(json, path, {KVHOST_COMMON_KEYS, "switches", "children"})) {
    return nullptr;
  }
  auto layer = makeFixedNode(kTypeLayer);
  if (!layer || !readCommon(*layer, json, path)) {
    return nullptr;
  }
  if (const value* switches = FormReader::member(json, "switches")) {
    const std::string at = path + ".switches";
    if (!m_form.object(*switches, at,
                       {"solo", "view", "render", "manager", "locked", "generators", "deformers", "expressions",
                        "animation", "color"})) {
      return nullptr;
    }
    // Starts from the defaults of LayerData and is set as a whole, so a switch that "switches"
    // leaves out gets its default. Without "switches" the layer keeps the data it was made with.
    LayerData data;
    // Pairs each key with its field so that one loop reads them all. A new switch needs an entry
    // here and in the key list above; the colour stands apart because it is a vector.
    const std::pair<const char*, Bool*> flags[] = {
        {"solo", &data.solo},           {"view", &data.view},           {"render", &data.render},
        {"manager", &data.manager},     {"locked", &data.locked},       {"generators", &data.generators},
        {"deformers", &data.deformers}, {"expressions", &data.expressions}, {"animation", &data.animation}};
    for (const auto& [name, flag] : flags) {
      if (const value* v = FormReader::member(*switches, name); v && !m_form.boolean(*v, FormReader::key(at, name), *flag)) {
        return nullptr;
      }
    }
    if (const value* color = FormReader::member(*switches, "color"); color && !m_form.vector(*color, at + ".color", data.color)) {
      return nullptr;
    }
    static_cast<LayerObject&>(*layer).SetLayerData(data);
  }
  if (!readArray(json, "children", path, [&](const value& element, const std::string& at) {
        auto child = readLayer(element, at);
        return child && (insertOwned(child, [&](BaseList2D* c) { return c->InsertUnderLast(layer.get()); }) ||
                         m_form.fail(at, "the host refused to insert it"));
      })) {
    return nullptr;
  }
  return layer;
}

// Reads render settings with their video posts and multipasses, and nested settings through
// itself. The three lists are chained, so the first refusal ends the reading and the whole node is
// freed.
std::unique_ptr<BaseList2D> DocumentReader::readRenderData(const value& json, const std::string& path) {
  if (!m_form.object(json, path, {KVHOST_COMMON_KEYS, "videoPosts", "multipasses", "children"})) {
    return nullptr;
  }
  auto node = makeFixedNode(kTypeRenderData);
  if (!node || !readCommon(*node, json, path)) {
    return nullptr;
  }
  auto& renderData = static_cast<RenderData&>(*node);
  const bool read =
      readArray(json, "videoPosts", path,
                [&](const value& element, const std::string& at) {
                  auto videoPost = readPlainNode(NodeKind::VideoPost, element, at);
                  // Looked up for each entry so that video posts, and multipasses below, keep the
                  // order of the file. Null for the first one simply means that there is no
                  // predecessor.
                  BaseVideoPost* last = lastOf(renderData.GetFirstVideoPost());
                  return videoPost && (insertOwned(videoPost, [&](BaseList2D* v) {
                                         return renderData.InsertVideoPost(static_cast<BaseVideoPost*>(v), last);
                                       }) ||
                                       m_form.fail(at, "the host refused to insert it"));
                }) &&
      readArray(json, "multipasses", path,
                [&](const value& element, const std::string& at) {
                  auto multipass = readPlainNode(NodeKind::Multipass, element, at);
                  MultipassObject* last = lastOf(renderData.GetFirstMultipass());
                  return multipass && (insertOwned(multipass, [&](BaseList2D* m) {
                                         return renderData.InsertMultipass(static_cast<MultipassObject*>(m), last);
                                       }) ||
                                       m_form.fail(at, "the host refused to insert it"));
                }) &&
      readArray(json, "children", path, [&](const value& element, const std::string& at) {
        auto child = readRenderData(element, at);
        return child && (insertOwned(child, [&](BaseList2D* c) { return c->InsertUnderLast(node.get()); }) ||
                         m_form.fail(at, "the host refused to insert it"));
      });
  return read ? std::move(node) : nullptr;
}

// The second pass for one queued node: by now the document's references are all registered, so
// links in the container and the layer name can be resolved whichever way they point. A node
// without either key passes unchanged.
bool DocumentReader::finishNode(const Pending& pending) {
  if (const value* container = FormReader::member(*pending.json, "container")) {
    BaseContainer data;
    if (!m_form.container(*container, pending.path + ".container", data)) {
      return false;
    }
    pending.node->SetData(data, false);
  }
  // The document is in the queue for its container alone; it is not put on a layer itself.
  if (pending.node != m_document) {
    if (const value* layer = FormReader::member(*pending.json, "layer")) {
      BaseList2D* target = referenced(*layer, pending.path + ".layer", NodeKind::Layer);
      if (target == nullptr) {
        return false;
      }
      // The cast relies on referenced having checked that the node is a layer.
      pending.node->SetLayerObject(static_cast<LayerObject*>(target));
    }
  }
  return true;
}

// Looks up a node by its reference name within the current document. Null always comes with a
// fault in m_form. When kind is given, a node of another kind is refused, and callers cast the
// result on the strength of that; without it any node is returned.
BaseList2D* DocumentReader::referenced(const value& json, const std::string& path, std::optional<NodeKind> kind) {
  std::string reference;
  if (!m_form.text(json, path, reference)) {
    return nullptr;
  }
  const auto it = m_references.find(reference);
  if (it == m_references.end()) {
    m_form.fail(path, "no node has the reference '" + reference + "'");
    return nullptr;
  }
  BaseList2D* node = it->second.first;
  if (kind && node->typeInfo().kind != *kind) {
    m_form.fail(path, "'" + reference + "' is " + kindName(node->typeInfo().kind) + ", not " + kindName(*kind));
    return nullptr;
  }
  return node;
}

// Applies "selected" first and "active" second. The active object and material are then added to
// the selection already made, so naming an active one does not replace it.
bool DocumentReader::readActive(const value& json, const std::string& path) {
  if (const value* selected = FormReader::member(json, "selected")) {
    const std::string at = path + ".selected";
    if (!m_form.object(*selected, at, {"objects", "materials"})) {
      return false;
    }
    for (const auto& [name, kind] : {std::pair{"objects", NodeKind::Object}, std::pair{"materials", NodeKind::Material}}) {
      // Made anew for objects and for materials. It catches two entries that name the same node,
      // and it compares nodes rather than names.
      std::set<BaseList2D*> listed;
      const bool read = readArray(*selected, name, at, [&](const value& element, const std::string& elementPath) {
        BaseList2D* node = referenced(element, elementPath, kind);
        if (node == nullptr) {
          return false;
        }
        // Cache trees register references as well, so the lookup alone would let their objects
        // through.
        if (kind == NodeKind::Object && static_cast<BaseObject*>(node)->GetCacheParent() != nullptr) {
          return m_form.fail(elementPath, "an object inside a cache cannot be selected");
        }
        if (!listed.insert(node).second) {
          return m_form.fail(elementPath, "the node is listed twice");
        }
        if (kind == NodeKind::Object) {
          // Nodes are added one at a time in the order of the list.
          m_document->SetActiveObject(static_cast<BaseObject*>(node), kSelectionAdd);
        } else {
          m_document->SetActiveMaterial(static_cast<BaseMaterial*>(node), kSelectionAdd);
        }
        return true;
      });
      if (!read) {
        return false;
      }
    }
  }
  const value* active = FormReader::member(json, "active");
  if (active == nullptr) {
    return true;
  }
  const std::string at = path + ".active";
  if (!m_form.object(*active, at, {"object", "tag", "material", "renderData"})) {
    return false;
  }
  const std::pair<const char*, NodeKind> slots[] = {{"object", NodeKind::Object},
                                                    {"tag", NodeKind::Tag},
                                                    {"material", NodeKind::Material},
                                                    {"renderData", NodeKind::RenderData}};
  // Each slot is optional, and those given are handled in table order, so the tag comes after the
  // object.
  for (const auto& [name, kind] : slots) {
    const value* v = FormReader::member(*active, name);
    if (v == nullptr) {
      continue;
    }
    BaseList2D* node = referenced(*v, FormReader::key(at, name), kind);
    if (node == nullptr) {
      return false;
    }
    // Objects and materials join the existing selection, while a tag starts a new one. The default
    // branch stands for render data, the one kind in the table without a case of its own.
    switch (kind) {
      case NodeKind::Object: m_document->SetActiveObject(static_cast<BaseObject*>(node), kSelectionAdd); break;
      case NodeKind::Tag: m_document->SetActiveTag(static_cast<BaseTag*>(node), kSelectionNew); break;
      case NodeKind::Material: m_document->SetActiveMaterial(static_cast<BaseMaterial*>(node), kSelectionAdd); break;
      default: m_document->SetActiveRenderData(static_cast<RenderData*>(node)); break;
    }
  }
  return true;
}

// Reads "active" before "render", because the render slot may be the string "active" and then
// shares that view. The order of contexts comes last, when both slots are filled.
bool DocumentReader::readViews(const value& json, const std::string& path) {
  const value* views = FormReader::member(json, "views");
  if (views == nullptr) {
    return true;
  }
  const std::string at = path + ".views";
  if (!m_form.object(*views, at, {"active", "render", "contextOrder"})) {
    return false;
  }
  if (const value* active = FormReader::member(*views, "active")) {
    auto view = BaseDraw::make();
    if (!readView(*view, *active, at + ".active")) {
      return false;
    }
    m_document->setActiveBaseDraw(std::move(view));
  }
  if (const value* render = FormReader::member(*views, "render")) {
    if (render->is_string()) {
      // The view must already be there: "active" without an "active" view in the file is a fault,
      // not an empty slot.
      if (render->as_string() != "active" || !m_document->activeView()) {
        return m_form.fail(at + ".render", "a view, or \"active\" when the file gives the active view, is expected");
      }
      m_document->setRenderBaseDraw(m_document->activeView());
    } else {
      auto view = BaseDraw::make();
      if (!readView(*view, *render, at + ".render")) {
        return false;
      }
      m_document->setRenderBaseDraw(std::move(view));
    }
  }
  // The slots in the order kvhost makes their views' contexts; a view filling both slots once.
  std::vector<BaseDraw*> ordered;
  // Entries name slots, but what is collected is the view in the slot.
  const bool read = readArray(*views, "contextOrder", at, [&](const value& slot, const std::string& entry) {
    BaseDraw* view = nullptr;
    if (slot.is_string() && slot.as_string() == "active") {
      view = m_document->GetActiveBaseDraw();
    } else if (slot.is_string() && slot.as_string() == "render") {
      view = m_document->GetRenderBaseDraw();
    } else {
      return m_form.fail(entry, "\"active\" or \"render\" is expected");
    }
    if (view == nullptr) {
      return m_form.fail(entry, "the slot holds no view");
    }
    // Compares views, not slot names: when the render slot shares the active view, ["active",
    // "render"] names one view twice and is refused.
    if (std::find(ordered.begin(), ordered.end(), view) != ordered.end()) {
      return m_form.fail(entry, "the view is listed already");
    }
    ordered.push_back(view);
    return true;
  });
  // The position in the list becomes the order, so ["render", "active"] gives the render view 0
  // and the active view 1.
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    ordered[i]->setContextOrder(static_cast<Int32>(i));
  }
  // Views the order leaves out come after those it names.
  for (BaseDraw* view : {m_document->GetActiveBaseDraw(), m_document->GetRenderBaseDraw()}) {
    // With ["render"] alone the active view gets 1. An empty or missing list sets no order at all,
    // hence the test for empty.
    if (view != nullptr && !ordered.empty() && std::find(ordered.begin(), ordered.end(), view) == ordered.end()) {
      view->setContextOrder(static_cast<Int32>(ordered.size()));
    }
  }
  return read;
}

// Applies the keys that are present to a view the caller has just made. Values are set as they are
// read, which does no harm on failure, because the caller then drops the view without placing it
// in a slot.
bool DocumentReader::readView(BaseDraw& view, const value& json, const std::string& path) {
  if (!m_form.object(json, path, {"sceneCamera", "frame", "usable", "editorCamera", "parameters", "unreadable"})) {
    return false;
  }
  if (const value* camera = FormReader::member(json, "sceneCamera")) {
    // Needs the finished reference table, which is why views are read after the tree. Any object
    // may be named; it need not be a camera by type.
    BaseList2D* node = referenced(*camera, path + ".sceneCamera", NodeKind::Object);
    if (node == nullptr) {
      return false;
    }
    view.setSceneCamera(static_cast<BaseObject*>(node));
  }
  if (const value* frame = FormReader::member(json, "frame")) {
    // [width, height] at (0, 0), or the rectangle [left, top, right, bottom].
    const std::string at = path + ".frame";
    if (!m_form.array(*frame, at)) {
      return false;
    }
    const std::size_t count = frame->as_array().size();
    if (count != 2 && count != 4) {
      return m_form.fail(at, "[width, height] or [left, top, right, bottom] is expected");
    }
    Int32 edges[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < count; ++i) {
      // Two numbers go to places 2 and 3 and leave left and top at 0, so [640, 480] becomes 0, 0,
      // 640, 480. Four numbers fill the places in order.
      if (!m_form.int32(frame->at(i), FormReader::index(at, i), edges[count == 2 ? i + 2 : i])) {
        return false;
      }
    }
    if (count == 2 && (edges[2] < 0 || edges[3] < 0)) {
      // The fault names the number in the file, not its place in edges: a bad width is entry 0, a
      // bad height entry 1.
      return m_form.fail(FormReader::index(at, edges[2] < 0 ? 0 : 1), "a size of 0 or more is expected");
    }
    // Equal edges are allowed, so a rectangle may be empty but not inverted.
    if (count == 4 && (edges[2] < edges[0] || edges[3] < edges[1])) {
      return m_form.fail(FormReader::index(at, edges[2] < edges[0] ? 2 : 3),
                         "an edge at or past the opposite one is expected");
    }
    view.setFrame(edges[0], edges[1], edges[2], edges[3]);
  }
  if (const value* usable = FormReader::member(json, "usable")) {
    Bool isUsable = true;
    if (!m_form.boolean(*usable, path + ".usable", isUsable)) {
      return false;
    }
    view.setUsable(isUsable);
  }
  if (const value* camera = FormReader::member(json, "editorCamera")) {
    Matrix matrix;
    if (!m_form.matrix(*camera, path + ".editorCamera", matrix)) {
      return false;
    }
    view.GetEditorCamera()->SetMl(matrix);
  }
  if (const value* parameters = FormReader::member(json, "parameters")) {
    BaseContainer container;
    if (!m_form.container(*parameters, path + ".parameters", container)) {
      return false;
    }
    view.SetData(container, true);
  }
  // Comes after "parameters", so an id may be given a value and still be marked unreadable.
  return readArray(json, "unreadable", path, [&](const value& id, const std::string& at) {
    Int32 parameter = 0;
    if (!m_form.int32(id, at, parameter)) {
      return false;
    }
    view.setParameterUnreadable(parameter, true);
    return true;
  });
}

// Reads the file-wide browser items, which belong to the reader and not to a document. They are
// collected locally and stored only once the whole list is good; without the key the stored list
// stays as it is.
bool DocumentReader::readBrowserItems(const value& root) {
  if (FormReader::member(root, "contentBrowser") == nullptr) {
    return true;
  }
  std::vector<BrowserItemForm> items;
  const bool read = readArray(root, "contentBrowser", "$", [&](const value& entry, const std::string& at) {
    if (!m_form.object(entry, at, {"path", "modified", "bytes"})) {
      return false;
    }
    BrowserItemForm item;
    std::string text;
    const value* path = FormReader::member(entry, "path");
    if (path == nullptr) {
      return m_form.fail(at + ".path", "missing");
    }
    if (!m_form.text(*path, at + ".path", text)) {
      return false;
    }
    item.path = Filename(String(text));
    // Checked on the built Filename, so the host's own notion of a browser path decides and not a
    // text comparison.
    if (!item.path.IsBrowserUrl()) {
      return m_form.fail(at + ".path", "a browser path (\"preset://...\") is expected");
    }
    // The path identifies an item, so a second one with the same path is refused. The search goes
    // through the items accepted so far.
    if (std::any_of(items.begin(), items.end(), [&](const BrowserItemForm& i) { return i.path == item.path; })) {
      return m_form.fail(at + ".path", "the item '" + text + "' is given twice");
    }
    if (const value* modified = FormReader::member(entry, "modified")) {
      // [year, month, day, hour, minute, second], each checked against its range.
      static constexpr std::pair<int, int> ranges[] = {{1, 9999}, {1, 12}, {1, 31}, {0, 23}, {0, 59}, {0, 59}};
      if (!m_form.array(*modified, at + ".modified", 6)) {
        return false;
      }
      // Must stand in the same order as ranges and as the numbers in the file, since one index
      // runs through all three.
      UInt16* fields[] = {&item.modified.year, &item.modified.month, &item.modified.day,
                          &item.modified.hour, &item.modified.minute, &item.modified.second};
      for (std::size_t i = 0; i < 6; ++i) {
        Int32 field = 0;
        const std::string fieldPath = FormReader::index(at + ".modified", i);
        if (!m_form.int32(modified->at(i), fieldPath, field)) {
          return false;
        }
        // Checked before the value is narrowed to UInt16; the largest bound, 9999, fits, so the
        // cast changes nothing. A month of 13 is reported as "13 is outside 1 .. 12".
        if (field < ranges[i].first || field > ranges[i].second) {
          return m_form.fail(fieldPath, std::to_string(field) + " is outside " + std::to_string(ranges[i].first) + " .. " +
                                            std::to_string(ranges[i].second));
        }
        *fields[i] = static_cast<UInt16>(field);
      }
    }
    if (const value* bytes = FormReader::member(entry, "bytes")) {
      std::vector<UChar> read;
      if (!m_form.hex(*bytes, at + ".bytes", read)) {
        return false;
      }
      item.bytes.assign(read.begin(), read.end());
    }
    items.push_back(std::move(item));
    return true;
  });
  if (read) {
    m_browserItems = std::move(items);
  }
  return read;
}

// Reads the file-wide texture folders in the same way as the browser items: a local list that
// replaces the stored one when every entry is good. Repeated folders are accepted, and the order
// of the file is kept.
bool DocumentReader::readTexturePaths(const value& root) {
  std::vector<TexturePath> paths;
  if (FormReader::member(root, "globalTexturePaths") == nullptr) {
    return true;
  }
  const bool read = readArray(root, "globalTexturePaths", "$", [&](const value& entry, const std::string& at) {
    if (!m_form.object(entry, at, {"path", "enabled"})) {
      return false;
    }
    TexturePath path;
    std::string text;
    const value* folder = FormReader::member(entry, "path");
    if (folder == nullptr) {
      return m_form.fail(at + ".path", "missing");
    }
    if (!m_form.text(*folder, at + ".path", text)) {
      return false;
    }
    path.path = Filename(String(text));
    // Without the key, the entry keeps the state a new TexturePath starts with.
    if (const value* enabled = FormReader::member(entry, "enabled")) {
      if (!m_form.boolean(*enabled, at + ".enabled", path.enabled)) {
        return false;
      }
    }
    paths.push_back(std::move(path));
    return true;
  });
  if (read) {
    m_texturePaths = std::move(paths);
  }
  return read;
}

}  // namespace kvhost::detail
