/*
 * Turns one or more documents into the JSON form of DocumentFile. Both write calls make a root,
 * fill it through writeDocument and let finishRoot add the texture paths and browser items, which
 * belong to no single document. For each document, nameReferences runs first and fills
 * m_references; the node writers then look names up there, so a link can point to a node that is
 * written later. writeDocument also sets m_document, which the layer and camera lookups need, so
 * the node writers work only within its call. Many values equal to a default are left out, and a
 * missing key stands for that default.
 */
#include "host/scenario/detail/DocumentWriter.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>

#include "host/draw/BaseDraw.h"
#include "host/nodes/BaseMaterial.h"
#include "host/nodes/CameraObject.h"
#include "host/nodes/BaseObject.h"
#include "host/nodes/BaseShader.h"
#include "host/nodes/InstanceObject.h"
#include "host/nodes/LayerObject.h"
#include "host/nodes/Material.h"
#include "host/nodes/NodeFactory.h"
#include "host/nodes/PolygonObject.h"
#include "host/nodes/RenderData.h"
#include "host/nodes/SelectionTag.h"
#include "host/nodes/VariableTag.h"
#include "host/scenario/DocumentFile.h"
#include "host/scenario/detail/FormReader.h"
#include "host/scenario/detail/JsonText.h"
#include "host/services/ContentBrowser.h"
#include "host/services/TexturePaths.h"
#include "logging/Log.h"

namespace kvhost::detail {
namespace {

using web::json::value;

// A built-in shader or a standard material whose container is what a new one of its type has: a
// file that leaves the container out gives it back, so the writer leaves it out too.
bool holdsTypeDefaults(const BaseList2D& node) {
  // A type with its own allocator never counts as holding defaults, so writeCommon writes its
  // container in full.
  if ((!node.IsInstanceOf(kShaderBase) && node.GetType() != kMaterialStandard) || node.typeInfo().allocator != nullptr) {
    return false;
  }
  // The defaults are not kept in a table: a new node of the same type is made and its container
  // compared as a whole. One differing entry is enough to have the full container written.
  const std::unique_ptr<BaseList2D> fresh(NodeFactory::create(node.typeInfoPointer()));
  return fresh && *fresh->GetDataInstance() == *node.GetDataInstance();
}

// Goes depth first: a shader is visited before the shaders it holds, and those before its next
// sibling.
void forEachShader(const BaseList2D& node, const std::function<void(const BaseList2D&)>& visit) {
  for (const BaseShader* shader = node.GetFirstShader(); shader != nullptr; shader = shader->GetNext()) {
    visit(*shader);
    forEachShader(*shader, visit);
  }
}

// Every node of an object tree: the objects, their tags, caches and shaders.
void forEachInObject(const BaseObject& object, const std::function<void(const BaseList2D&)>& visit) {
  // This order (object, shaders, tags, children, caches) decides which node keeps a reference that
  // two nodes claim, and which of two equal names gets the number. Changing it changes the
  // references in the file.
  visit(object);
  forEachShader(object, visit);
  for (const BaseTag* tag = object.GetFirstTag(); tag != nullptr; tag = tag->GetNext()) {
    visit(*tag);
    forEachShader(*tag, visit);
  }
  for (const BaseObject* child = object.GetDown(); child != nullptr; child = child->GetNext()) {
    forEachInObject(*child, visit);
  }
  // A cache is a single object with its own tree below it, so the recursion starts at that object
  // and also finds caches inside caches.
  if (object.GetCache()) {
    forEachInObject(*object.GetCache(), visit);
  }
  if (object.GetDeformCache()) {
    forEachInObject(*object.GetDeformCache(), visit);
  }
}

// Visits siblings and their children, parent first. `inside` runs for each node after its shaders
// and before its children, and lets a caller reach lists that hang on a node outside the plain
// tree.
void forEachInTree(const BaseList2D* first, const std::function<void(const BaseList2D&)>& visit,
                   const std::function<void(const BaseList2D&)>& inside = {}) {
  for (const BaseList2D* node = first; node != nullptr; node = node->GetNext()) {
    visit(*node);
    forEachShader(*node, visit);
    if (inside) {
      inside(*node);
    }
    forEachInTree(node->GetDown(), visit, inside);
  }
}

void forEachNode(const BaseDocument& document, const std::function<void(const BaseList2D&)>& visit) {
  for (const BaseObject* object = document.GetFirstObject(); object != nullptr; object = object->GetNext()) {
    forEachInObject(*object, visit);
  }
  forEachInTree(document.GetFirstMaterial(), visit);
  forEachInTree(static_cast<const BaseList2D*>(document.GetLayerObjectRoot()->GetFirst()), visit);
  // Video posts and multipasses hang on the render data, not below it through GetDown, so they are
  // walked from `inside`. The cast relies on this tree holding render data alone.
  forEachInTree(document.GetFirstRenderData(), visit, [&](const BaseList2D& node) {
    const auto& renderData = static_cast<const RenderData&>(node);
    forEachInTree(renderData.GetFirstVideoPost(), visit);
    forEachInTree(renderData.GetFirstMultipass(), visit);
  });
}

// Descends into nested containers, so a link at any depth is found. Empty links are visited too,
// which is why the callers test the target.
void forEachLink(const BaseContainer& container, const std::function<void(const BaseLink&)>& visit) {
  for (Int i = 0; i < container.GetEntryCount(); ++i) {
    const GeData* data = container.GetIndexData(i);
    if (data == nullptr) {
      continue;
    }
    if (const BaseLink* link = data->GetBaseLink()) {
      visit(*link);
    } else if (const BaseContainer* inner = data->GetContainer()) {
      forEachLink(*inner, visit);
    }
  }
}

// Makes a readable stem for a reference. It works byte by byte on the UTF-8 text, so "Cube 1"
// gives "Cube_1" and a letter of two bytes normally becomes two underscores. The cast to unsigned
// char is needed because isalnum is undefined for negative values. A dot is never kept, which
// leaves it free for the number that nameReferences adds.
std::string referenceBase(const BaseList2D& node) {
  std::string base;
  const String& name = node.GetName().IsPopulated() ? node.GetName() : node.GetTypeName();
  for (const char c : name.utf8()) {
    base += (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-') ? c : '_';
  }
  return base.empty() ? "node" : base;
}

value number(Int64 n) { return value::number(n); }

// The nodes of a list from `first` on, each written by `write`.
template <typename Node, typename Write>
value listOf(const Node* first, Write write) {
  // Starting from an array makes an empty list come out as [] and not as null. Writing at the
  // index one past the end makes the array grow.
  value list = value::array();
  std::size_t n = 0;
  for (const Node* node = first; node != nullptr; node = node->GetNext()) {
    list[n++] = write(*node);
  }
  return list;
}

}  // namespace

web::json::value writeSelection(const BaseSelect& selection) {
  value ranges = value::array();
  for (Int32 i = 0; i < selection.GetSegmentCount(); ++i) {
    Int32 first = 0;
    Int32 last = 0;
    selection.GetSegment(i, &first, &last);
    ranges[static_cast<std::size_t>(i)] = value::array({number(first), number(last)});
  }
  return ranges;
}

// Notes a node that something will refer to. Null is accepted, so callers can hand over an active
// node or link target without testing it.
void DocumentWriter::need(const BaseList2D* node) {
  if (node != nullptr) {
    m_needed.insert(node);
  }
}

// Works in two stages: first it gathers the nodes that need a reference, then it gives out the
// names. Naming has to wait until the gathering is done, because a link may point to a node
// visited earlier. A new place that writes a node through reference() must have that node gathered
// here, or it may come out as null.
void DocumentWriter::nameReferences(const BaseDocument& document) {
  std::set<const BaseList2D*> inDocument;
  forEachNode(document, [&](const BaseList2D& node) {
    inDocument.insert(&node);
    if (node.GetLayerObject(&document) != nullptr) {
      need(node.GetLayerObject(&document));
    }
    forEachLink(*node.GetDataInstance(), [&](const BaseLink& link) {
      if (ILinkTarget* target = link.target()) {
        need(target->linkNode());
      }
    });
  });
  // The walk above covers the nodes in the document but not the document itself, so the links in
  // its own container are gathered separately.
  forEachLink(*document.GetDataInstance(), [&](const BaseLink& link) {
    if (ILinkTarget* target = link.target()) {
      need(target->linkNode());
    }
  });
  need(document.GetActiveObject());
  need(document.GetActiveTag());
  need(document.GetActiveMaterial());
  need(document.GetActiveRenderData());
  // The two views may be the same one; noting its camera twice does no harm.
  for (const BaseDraw* view : {document.GetActiveBaseDraw(), document.GetRenderBaseDraw()}) {
    if (view != nullptr) {
      need(view->GetSceneCamera(&document));
    }
  }
  // These are the kinds that writeDocument lists under "selected". An object with a cache parent
  // is named here as well, though that list leaves it out.
  forEachNode(document, [&](const BaseList2D& node) {
    if (node.isSelected() && (node.typeInfo().kind == NodeKind::Object || node.typeInfo().kind == NodeKind::Material)) {
      need(&node);
    }
  });
  // Own references first (in document order), then made ones for the rest.
  std::set<std::string> taken;
  // A node keeps the reference it already carries even when nothing points to it. If two nodes
  // carry the same one, the first visited keeps it; the other gets a made name below, and only if
  // it is needed.
  forEachNode(document, [&](const BaseList2D& node) {
    const std::string own = node.fileReference().utf8();
    if (!own.empty() && taken.insert(own).second) {
      m_references[&node] = own;
    }
  });
  forEachNode(document, [&](const BaseList2D& node) {
    if (m_references.count(&node) != 0 || m_needed.count(&node) == 0) {
      return;
    }
    const std::string base = referenceBase(node);
    std::string name = base;
    // The insert both tests the name and claims it. With three needed nodes called "Cube" and no
    // such reference taken, the names are "Cube", "Cube.2" and "Cube.3"; if a node already owns
    // "Cube.2", the number moves on to the next free one.
    for (int n = 2; !taken.insert(name).second; ++n) {
      name = base + "." + std::to_string(n);
    }
    m_references[&node] = name;
  });
  // Only visited nodes were given names, so a needed node outside the document has no entry in
  // m_references and reference() gives null for it.
  for (const BaseList2D* node : m_needed) {
    LOG_IF(WARNING, inDocument.count(node) == 0)
        << "[Host] document file: a link to a node outside the document is written as an empty link";
  }
}

// Null comes back both for a null pointer and for a node without a name, so callers need no test
// of their own.
web::json::value DocumentWriter::reference(const BaseList2D* node) const {
  const auto it = m_references.find(node);
  return it == m_references.end() ? value::null() : value::string(it->second);
}

web::json::value DocumentWriter::link(const BaseLink& link) const {
  ILinkTarget* target = link.target();
  return target ? reference(target->linkNode()) : value::null();
}

// Adds the part that all nodes share to `out`, which the caller then extends. `withType` is false
// where the place in the file already fixes the type: layers, render data and multipasses.
void DocumentWriter::writeCommon(const BaseList2D& node, value& out, bool withType) const {
  const NodeTypeInfo& type = node.typeInfo();
  if (withType) {
    out["type"] = number(type.id);
    // An unregistered type is written with its bases, since its id alone does not tell what it
    // derives from. For an object the object base is left out, as the kind already implies it; if
    // that was the only base, no "bases" key is written.
    if (!type.registered) {
      value bases = value::array();
      std::size_t n = 0;
      for (const Int32 base : type.bases) {
        if (!(type.kind == NodeKind::Object && base == kObjectBase)) {
          bases[n++] = number(base);
        }
      }
      if (n > 0) {
        out["bases"] = bases;
      }
    }
  }
  if (node.GetName().IsPopulated()) {
    out["name"] = value::string(node.GetName().utf8());
  }
  // Covers kept and made references alike. A node that nothing refers to and that has no reference
  // of its own gets no "ref".
  if (const auto it = m_references.find(&node); it != m_references.end()) {
    out["ref"] = value::string(it->second);
  }
  out["guid"] = hex64Value(node.GetGUID());
  if (node.GetAllBits() != 0) {
    out["bits"] = number(node.GetAllBits());
  }
  if (node.GetMarker().IsPopulated()) {
    const GeMarker& marker = node.GetMarker();
    out["marker"] = value::string(hexText(marker.GetData(), static_cast<std::size_t>(marker.GetSize())));
  }
  // Each record is an id with raw bytes. The bytes are written as hex text because JSON has no
  // binary form.
  if (node.GetUniqueIDCount() > 0) {
    value records = value::array();
    for (Int i = 0; i < node.GetUniqueIDCount(); ++i) {
      Int32 appId = 0;
      const char* memory = nullptr;
      Int bytes = 0;
      node.GetUniqueIDIndex(i, appId, memory, bytes);
      value record = orderedObject();
      record["id"] = number(appId);
      record["bytes"] = value::string(hexText(reinterpret_cast<const UChar*>(memory), static_cast<std::size_t>(bytes)));
      records[static_cast<std::size_t>(i)] = record;
    }
    out["appData"] = records;
  }
  // Must ask with the same document as nameReferences did, or the layer found here might not be
  // among the named ones.
  if (const LayerObject* layer = node.GetLayerObject(m_document)) {
    out["layer"] = reference(layer);
  }
  const BaseContainer& data = *node.GetDataInstance();
  // A type with an allocator gets its container written even when it is empty. For other types an
  // empty container with id 0 is left out, as is one that matches the type's defaults.
  if ((data.GetEntryCount() > 0 || data.GetId() != 0 || type.allocator != nullptr) && !holdsTypeDefaults(node)) {
    out["container"] = writeContainer(data, [this](const BaseLink& l) { return link(l); });
  }
  if (node.GetFirstShader() != nullptr) {
    // writePlain comes back to writeCommon, so shaders held by shaders are nested to any depth.
    out["shaders"] = listOf(node.GetFirstShader(), [this](const BaseShader& shader) { return writePlain(shader, true); });
  }
}

web::json::value DocumentWriter::writePlain(const BaseList2D& node, bool withType) const {
  value out = orderedObject();
  writeCommon(node, out, withType);
  return out;
}

web::json::value DocumentWriter::writeMaterial(const BaseMaterial& node) const {
  value out = writePlain(node, true);
  if (node.GetType() != kMaterialStandard) {
    return out;
  }
  const auto& material = static_cast<const Material&>(node);
  const std::unique_ptr<BaseList2D> fresh(NodeFactory::create(material.typeInfoPointer()));
  const auto& defaults = static_cast<const Material&>(*fresh);
  bool sameChannels = true;
  value channels = value::array();
  std::size_t count = 0;
  // The loop collects the channels that are on and compares each state with a new material's. One
  // difference writes the whole list, not just the change: if a new material had 0 and 5 on and
  // this one has 0 and 3, the result is [0, 3]. All channels off gives [], which differs from a
  // missing key.
  for (Int32 channel = 0; channel < kChannelCount; ++channel) {
    sameChannels = sameChannels && material.GetChannelState(channel) == defaults.GetChannelState(channel);
    if (material.GetChannelState(channel)) {
      channels[count++] = number(channel);
    }
  }
  if (!sameChannels) {
    out["channels"] = channels;
  }
  // The layers are also written all or none. If a new material has layers and this one has none,
  // an empty list is written, so the removal is not lost.
  if (material.reflectionLayers() != defaults.reflectionLayers()) {
    value layers = value::array();
    std::size_t i = 0;
    for (const ReflectionLayer& layer : material.reflectionLayers()) {
      value entry = orderedObject();
      entry["id"] = number(layer.GetDataID());
      entry["name"] = value::string(layer.GetName().utf8());
      entry["flags"] = number(layer.GetFlags());
      layers[i++] = entry;
    }
    out["reflectanceLayers"] = layers;
  }
  return out;
}

web::json::value DocumentWriter::writeObject(const BaseObject& object) const {
  value out = orderedObject();
  writeCommon(object, out, true);
  if (!(object.GetMl() == Matrix())) {
    out["matrix"] = writeMatrix(object.GetMl());
  }
  if (object.GetRenderMode() != kModeUndefined) {
    out["renderMode"] = number(object.GetRenderMode());
  }
  if (object.GetEditorMode() != kModeUndefined) {
    out["editorMode"] = number(object.GetEditorMode());
  }
  if (!object.GetDeformMode()) {
    out["enabled"] = value::boolean(false);
  }
  if (object.GetUniqueIP() != 0) {
    out["uniqueIp"] = number(object.GetUniqueIP());
  }
  if (!object.IsGeneratorVisible()) {
    out["generatorVisible"] = value::boolean(false);
  }
  // Guards the cast to PolygonObject here and decides further down which tags are skipped.
  const bool isPolygon = object.IsInstanceOf(kObjectPolygon);
  if (isPolygon) {
    const auto& polygon = static_cast<const PolygonObject&>(object);
    // The test is for the presence of the data, not its count, so an object with point data but no
    // points writes an empty list.
    if (polygon.HasPointData()) {
      value points = value::array();
      const Vector* p = polygon.GetPointR();
      for (Int32 i = 0; i < polygon.GetPointCount(); ++i) {
        points[static_cast<std::size_t>(i)] = writeVector(p[i]);
      }
      out["points"] = points;
    }
    if (polygon.HasPolygonData()) {
      value polygons = value::array();
      const CPolygon* p = polygon.GetPolygonR();
      for (Int32 i = 0; i < polygon.GetPolygonCount(); ++i) {
        polygons[static_cast<std::size_t>(i)] = value::array({number(p[i].a), number(p[i].b), number(p[i].c), number(p[i].d)});
      }
      out["polygons"] = polygons;
    }
    if (polygon.GetPolygonS()->GetCount() > 0) {
      out["polygonSelection"] = writeSelection(*polygon.GetPolygonS());
    }
    // Unlike the polygon selection, which is written only when something is selected, the phong
    // break is written whenever it exists, even if it is empty.
    if (const BaseSelect* edges = polygon.GetPhongBreak()) {
      out["phongBreak"] = writeSelection(*edges);
    }
    // A flat list with four normals for each polygon: six polygons give 24 entries, and those of
    // polygon 2 start at entry 8. The count must stay in step with "polygons".
    if (auto normals = polygon.CreatePhongNormals()) {
      value list = value::array();
      for (Int32 i = 0; i < polygon.GetPolygonCount() * 4; ++i) {
        const Vector32& n = normals[static_cast<std::size_t>(i)];
        list[static_cast<std::size_t>(i)] = writeVector(Vector(n.x, n.y, n.z));
      }
      out["phongNormals"] = list;
    }
  }
  if (object.IsInstanceOf(kObjectInstance)) {
    const auto& copies = static_cast<const InstanceObject&>(object).instanceCopies();
    if (!copies.empty()) {
      value list = value::array();
      for (std::size_t i = 0; i < copies.size(); ++i) {
        value copy = orderedObject();
        copy["matrix"] = writeMatrix(copies[i].matrix);
        copy["color"] = writeVector(copies[i].color);
        list[i] = copy;
      }
      out["instanceCopies"] = list;
    }
  }
  value tags = value::array();
  std::size_t tagCount = 0;
  for (const BaseTag* tag = object.GetFirstTag(); tag != nullptr; tag = tag->GetNext()) {
    // A polygon object's points and polygons have their own keys above, so its point and polygon
    // tags are not written a second time. On other objects such tags go through writeTag.
    if (isPolygon && (tag->GetType() == kTagPoint || tag->GetType() == kTagPolygon)) {
      continue;
    }
    tags[tagCount++] = writeTag(*tag);
  }
  if (tagCount > 0) {
    out["tags"] = tags;
  }
  // Children and both caches are written by this same method, so a cache is stored as a complete
  // object with its own tags, children and caches.
  if (object.GetDown() != nullptr) {
    out["children"] = listOf(object.GetDown(), [this](const BaseObject& child) { return writeObject(child); });
  }
  if (object.GetCache()) {
    out["cache"] = writeObject(*object.GetCache());
  }
  if (object.GetDeformCache()) {
    out["deformCache"] = writeObject(*object.GetDeformCache());
  }
  return out;
}

web::json::value DocumentWriter::writeTag(const BaseTag& tag) const {
  value out = orderedObject();
  writeCommon(tag, out, true);
  if (tag.GetType() == kTagPolygonSelection) {
    const BaseSelect* selection = static_cast<const SelectionTag&>(tag).GetBaseSelect();
    if (selection->GetCount() > 0) {
      out["selection"] = writeSelection(*selection);
    }
  }
  // A size of 0 marks a type without element data and keeps the cast below from being applied to
  // other tags.
  const Int32 elementSize = VariableTag::elementSizeOf(tag.GetType());
  if (elementSize != 0) {
    const auto& variable = static_cast<const VariableTag&>(tag);
    const auto* bytes = static_cast<const unsigned char*>(variable.GetDataAddressR());
    value data = value::array();
    // A point element is read as three Floats, a polygon as four Int32, a normal element as twelve
    // Float32 and any other as twelve Floats. A new type with another layout needs its own case
    // here and in the reads below, or they would run past its element.
    const int numbers = tag.GetType() == kTagPoint ? 3 : tag.GetType() == kTagPolygon ? 4 : 12;
    for (Int32 i = 0; i < variable.GetDataCount(); ++i) {
      // Elements are stepped by the tag's own element size. Numbers are copied out with memcpy
      // because a byte pointer promises no alignment; in a normal tag, number 5 is read 20 bytes
      // into its element.
      const unsigned char* element = bytes + static_cast<std::size_t>(i) * static_cast<std::size_t>(elementSize);
      value numbersOut = value::array();
      for (int k = 0; k < numbers; ++k) {
        if (tag.GetType() == kTagPolygon) {
          Int32 n = 0;
          std::memcpy(&n, element + k * sizeof(Int32), sizeof(n));
          numbersOut[static_cast<std::size_t>(k)] = number(n);
        } else if (tag.GetType() == kTagNormal) {
          Float32 f = 0;
          std::memcpy(&f, element + k * sizeof(Float32), sizeof(f));
          numbersOut[static_cast<std::size_t>(k)] = floatValue(f);
        } else {
          Float f = 0;
          std::memcpy(&f, element + k * sizeof(Float), sizeof(f));
          numbersOut[static_cast<std::size_t>(k)] = floatValue(f);
        }
      }
      data[static_cast<std::size_t>(i)] = numbersOut;
    }
    if (variable.GetDataCount() > 0) {
      out["data"] = data;
    }
  }
  return out;
}

web::json::value DocumentWriter::writeLayer(const BaseList2D& node) const {
  value out = orderedObject();
  writeCommon(node, out, false);
  const auto& layer = static_cast<const LayerObject&>(node);
  const LayerData& data = layer.GetLayerData();
  // One switch or a color that differs from a new LayerData writes all of them, so the reader
  // never has to merge a partial set.
  if (!(data == LayerData())) {
    value switches = orderedObject();
    switches["solo"] = value::boolean(data.solo);
    switches["view"] = value::boolean(data.view);
    switches["render"] = value::boolean(data.render);
    switches["manager"] = value::boolean(data.manager);
    switches["locked"] = value::boolean(data.locked);
    switches["generators"] = value::boolean(data.generators);
    switches["deformers"] = value::boolean(data.deformers);
    switches["expressions"] = value::boolean(data.expressions);
    switches["animation"] = value::boolean(data.animation);
    switches["color"] = writeVector(data.color);
    out["switches"] = switches;
  }
  if (node.GetDown() != nullptr) {
    out["children"] = listOf(node.GetDown(), [this](const BaseList2D& child) { return writeLayer(child); });
  }
  return out;
}

web::json::value DocumentWriter::writeRenderData(const BaseList2D& node) const {
  value out = orderedObject();
  writeCommon(node, out, false);
  const auto& renderData = static_cast<const RenderData&>(node);
  if (renderData.GetFirstVideoPost() != nullptr) {
    out["videoPosts"] =
        listOf(renderData.GetFirstVideoPost(), [this](const BaseVideoPost& v) { return writePlain(v, true); });
  }
  if (renderData.GetFirstMultipass() != nullptr) {
    out["multipasses"] =
        listOf(renderData.GetFirstMultipass(), [this](const MultipassObject& m) {
          // writePlain has already written all bits, including the one for the disabled state, so
          // a disabled multipass needs its "bits" corrected. If that bit was the only one, the key
          // goes away; otherwise the remaining bits replace the value. The erase counts on the key
          // being there, which holds as long as a disabled multipass has that bit set.
          value entry = writePlain(m, false);
          if (!m.IsEnabled()) {
            // The state is written as "enabled", not among the bits.
            const UInt32 bits = m.GetAllBits() & ~kBitMultipassDisabled;
            if (bits != 0) {
              entry["bits"] = number(bits);
            } else {
              entry.erase("bits");
            }
            entry["enabled"] = value::boolean(false);
          }
          return entry;
        });
  }
  if (node.GetDown() != nullptr) {
    out["children"] = listOf(node.GetDown(), [this](const BaseList2D& child) { return writeRenderData(child); });
  }
  return out;
}

web::json::value DocumentWriter::write(const BaseDocument& document) {
  value root = rootObject();
  root["document"] = writeDocument(document);
  return finishRoot(root);
}

// The pointers must not be null, and `active` is written as given, without a check against the
// list. References are made anew for each document, so the same name can occur in two of them.
web::json::value DocumentWriter::write(const std::vector<const BaseDocument*>& documents, std::size_t active) {
  value root = rootObject();
  value list = value::array();
  for (std::size_t i = 0; i < documents.size(); ++i) {
    list[i] = writeDocument(*documents[i]);
  }
  root["documents"] = list;
  root["active"] = number(static_cast<Int32>(active));
  return finishRoot(root);
}

web::json::value DocumentWriter::rootObject() {
  value root = orderedObject();
  root["format"] = value::string(DocumentFile::kFormat);
  root["version"] = number(DocumentFile::kVersion);
  return root;
}

web::json::value DocumentWriter::writeDocument(const BaseDocument& document) {
  // The order matters: nameReferences and the writers below depend on this state, and names left
  // from a previous document must not leak into this one.
  m_document = &document;
  m_needed.clear();
  m_references.clear();
  nameReferences(document);
  value out = orderedObject();
  out["name"] = value::string(document.GetDocumentName().GetString().utf8());
  if (document.GetDocumentPath().IsPopulated()) {
    out["path"] = value::string(document.GetDocumentPath().GetString().utf8());
  }
  out["guid"] = hex64Value(document.GetGUID());
  // The time goes through the general data writer, and only its "value" is kept, since the type is
  // known from the key. The link callback is there for the signature; a time holds no links.
  if (!(document.GetTime() == BaseTime())) {
    out["time"] = writeData(GeData(document.GetTime()), [](const BaseLink&) { return value::null(); }).at("value");
  }
  if (document.GetFps() != 30) {
    out["fps"] = number(document.GetFps());
  }
  const BaseContainer& data = *document.GetDataInstance();
  if (data.GetEntryCount() > 0 || data.GetId() != 0) {
    out["container"] = writeContainer(data, [this](const BaseLink& l) { return link(l); });
  }
  if (document.GetFirstObject()) {
    out["objects"] = listOf(document.GetFirstObject(), [this](const BaseObject& o) { return writeObject(o); });
  }
  if (document.GetFirstMaterial()) {
    out["materials"] = listOf(document.GetFirstMaterial(), [this](const BaseMaterial& m) { return writeMaterial(m); });
  }
  if (document.GetLayerObjectRoot()->GetFirst()) {
    out["layers"] = listOf(static_cast<const BaseList2D*>(document.GetLayerObjectRoot()->GetFirst()),
                           [this](const BaseList2D& l) { return writeLayer(l); });
  }
  if (document.GetFirstRenderData()) {
    out["renderData"] = listOf(document.GetFirstRenderData(), [this](const RenderData& r) { return writeRenderData(r); });
  }
  value active = orderedObject();
  const std::pair<const char*, const BaseList2D*> slots[] = {{"object", document.GetActiveObject()},
                                                             {"tag", document.GetActiveTag()},
                                                             {"material", document.GetActiveMaterial()},
                                                             {"renderData", document.GetActiveRenderData()}};
  // An empty slot is left out, while an active node without a name is written as null.
  for (const auto& [name, node] : slots) {
    if (node != nullptr) {
      active[name] = reference(node);
    }
  }
  if (active.size() > 0) {
    out["active"] = active;
  }
  value selected = orderedObject();
  for (const auto& [name, kind] : {std::pair{"objects", NodeKind::Object}, std::pair{"materials", NodeKind::Material}}) {
    value nodes = value::array();
    std::size_t n = 0;
    // The walk also reaches objects inside caches, so those with a cache parent are dropped;
    // materials skip that test. The kind is compared first, which makes the cast to BaseObject
    // valid.
    forEachNode(document, [&](const BaseList2D& node) {
      if (node.typeInfo().kind != kind || !node.isSelected()) {
        return;
      }
      if (kind != NodeKind::Object || static_cast<const BaseObject&>(node).GetCacheParent() == nullptr) {
        nodes[n++] = reference(&node);
      }
    });
    if (n > 0) {
      selected[name] = nodes;
    }
  }
  if (selected.size() > 0) {
    out["selected"] = selected;
  }
  value views = orderedObject();
  if (const BaseDraw* active = document.GetActiveBaseDraw()) {
    views["active"] = writeView(*active);
  }
  if (const BaseDraw* render = document.GetRenderBaseDraw()) {
    // When one view serves both roles, the word "active" stands in for a second copy, which keeps
    // the fact that they are the same view.
    views["render"] = render == document.GetActiveBaseDraw() ? value::string("active") : writeView(*render);
  }
  // The context order, when it is not the active view's first.
  const BaseDraw* activeView = document.GetActiveBaseDraw();
  const BaseDraw* renderView = document.GetRenderBaseDraw();
  // With the render view at 1 and the active view at 2, the order is written; the other way round,
  // with equal orders or with a single view, the key is left out.
  if (activeView != nullptr && renderView != nullptr && activeView != renderView &&
      renderView->contextOrder() < activeView->contextOrder()) {
    value order = value::array();
    order[0] = value::string("render");
    order[1] = value::string("active");
    views["contextOrder"] = order;
  }
  if (views.size() > 0) {
    out["views"] = views;
  }
  return out;
}

// Adds what is shared by the whole host and not owned by a document, which is why it runs once per
// root, after the documents. It changes the root it is given and returns it.
web::json::value DocumentWriter::finishRoot(web::json::value& root) {
  const std::vector<TexturePath> paths = GetGlobalTexturePaths();
  if (!paths.empty()) {
    value list = value::array();
    for (std::size_t i = 0; i < paths.size(); ++i) {
      value entry = orderedObject();
      entry["path"] = value::string(paths[i].path.GetString().utf8());
      entry["enabled"] = value::boolean(paths[i].enabled);
      list[i] = entry;
    }
    root["globalTexturePaths"] = list;
  }
  const auto items = ContentBrowser::items();
  if (!items.empty()) {
    value list = value::array();
    for (std::size_t i = 0; i < items.size(); ++i) {
      const DateTime& date = items[i]->GetModificationDate();
      value entry = orderedObject();
      entry["path"] = value::string(items[i]->GetPath().GetString().utf8());
      entry["modified"] = value::array({number(date.year), number(date.month), number(date.day), number(date.hour),
                                        number(date.minute), number(date.second)});
      entry["bytes"] = value::string(hexText(items[i]->bytes().data(), items[i]->bytes().size()));
      list[i] = entry;
    }
    root["contentBrowser"] = list;
  }
  return root;
}

web::json::value DocumentWriter::writeView(const BaseDraw& view) const {
  value out = orderedObject();
  if (const BaseObject* camera = view.GetSceneCamera(m_document)) {
    out["sceneCamera"] = reference(camera);
  }
  Int32 left = 0, top = 0, right = 0, bottom = 0;
  view.GetFrame(left, top, right, bottom);
  value frame = value::array();
  // A frame that starts at 0, 0 is shortened to two numbers, right and bottom: 0, 0, 799, 599
  // gives [799, 599], while 10, 20, 809, 619 keeps all four. The length of the array tells the two
  // forms apart.
  if (left == 0 && top == 0) {
    frame[0] = number(right);
    frame[1] = number(bottom);
  } else {
    frame[0] = number(left);
    frame[1] = number(top);
    frame[2] = number(right);
    frame[3] = number(bottom);
  }
  out["frame"] = frame;
  if (!view.isUsable()) {
    out["usable"] = value::boolean(false);
  }
  out["editorCamera"] = writeMatrix(view.GetEditorCamera()->GetMl());
  // The parameters are written without a comparison to defaults, so the key is there even for an
  // empty container.
  out["parameters"] = writeContainer(*view.GetDataInstance(), [this](const BaseLink& l) { return link(l); });
  if (!view.unreadableParameters().empty()) {
    value ids = value::array();
    std::size_t n = 0;
    for (const Int32 id : view.unreadableParameters()) {
      ids[n++] = number(id);
    }
    out["unreadable"] = ids;
  }
  return out;
}

}  // namespace kvhost::detail
