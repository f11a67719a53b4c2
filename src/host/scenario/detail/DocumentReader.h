#pragma once

#include <cpprest/json.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/nodes/BaseDocument.h"
#include "host/services/TexturePaths.h"
#include "host/values/DateTime.h"
#include "host/scenario/DocumentFile.h"
#include "host/scenario/detail/FormReader.h"

namespace kvhost {
class BaseDraw;
class BaseObject;
class BaseTag;
class BaseSelect;
}  // namespace kvhost

namespace kvhost::detail {

// Reads the document form of DocumentFile in three passes: the nodes are made and placed (and
// their references noted), then their containers and layers are read (every reference can be
// resolved by then), then the document's active and selected nodes.
class DocumentReader {
public:
  DocumentReader();

  // The file's active document (its only one, for the one-document form).
  std::unique_ptr<BaseDocument> read(const web::json::value& root, DocumentFileError& error);
  // Every document of the file in its order, and the index of the active one; none after a fault.
  std::vector<std::unique_ptr<BaseDocument>> readAll(const web::json::value& root, DocumentFileError& error,
                                                     std::size_t& active);
  // The global texture paths of the file read; none when it gives none.
  const std::optional<std::vector<TexturePath>>& globalTexturePaths() const { return m_texturePaths; }
  // The content-browser items the file gives (path, date, bytes), none when it gives none.
  struct BrowserItemForm {
    Filename path;
    DateTime modified;
    std::vector<unsigned char> bytes;
  };
  const std::optional<std::vector<BrowserItemForm>>& browserItems() const { return m_browserItems; }

private:
  struct Pending {
    BaseList2D* node;
    const web::json::value* json;
    std::string path;
  };

  std::unique_ptr<BaseDocument> readOne(const web::json::value& json, const std::string& path);
  bool readDocument(const web::json::value& json, const std::string& path);
  bool readTime(const web::json::value& json, const std::string& path);
  // Each makes its node and what lies below it, none after a fault.
  std::unique_ptr<BaseObject> readObject(const web::json::value& json, const std::string& path);
  std::unique_ptr<BaseTag> readTag(const web::json::value& json, const std::string& path, const BaseObject& owner);
  std::unique_ptr<BaseList2D> readPlainNode(NodeKind kind, const web::json::value& json, const std::string& path);
  // A material: a plain node, and for the standard material its channel states and reflectance layers.
  std::unique_ptr<BaseList2D> readMaterial(const web::json::value& json, const std::string& path);
  std::unique_ptr<BaseList2D> readLayer(const web::json::value& json, const std::string& path);
  std::unique_ptr<BaseList2D> readRenderData(const web::json::value& json, const std::string& path);

  // The node of a "type" (and "bases") for a place of `kind`.
  std::unique_ptr<BaseList2D> makeNode(NodeKind kind, const web::json::value& json, const std::string& path);
  std::unique_ptr<BaseList2D> makeFixedNode(Int32 type);
  // What every node may carry; the container and the layer are left for the second pass.
  bool readCommon(BaseList2D& node, const web::json::value& json, const std::string& path);
  bool readSelection(const web::json::value& json, const std::string& path, BaseSelect& selection);
  bool readTagData(BaseTag& tag, const web::json::value& json, const std::string& path);
  bool readPolygonData(BaseObject& object, const web::json::value& json, const std::string& path);
  bool readArray(const web::json::value& json, const char* name, const std::string& path,
                 const std::function<bool(const web::json::value&, const std::string&)>& element);

  bool finishNode(const Pending& pending);
  bool readActive(const web::json::value& json, const std::string& path);
  bool readViews(const web::json::value& json, const std::string& path);
  bool readView(BaseDraw& view, const web::json::value& json, const std::string& path);
  bool readTexturePaths(const web::json::value& root);
  bool readBrowserItems(const web::json::value& root);
  // The node of a reference, of `kind` (any kind when none).
  BaseList2D* referenced(const web::json::value& json, const std::string& path, std::optional<NodeKind> kind);

  FormReader m_form;
  std::map<std::string, std::pair<BaseList2D*, std::string>> m_references;  // reference -> node, path
  std::vector<Pending> m_pending;
  BaseDocument* m_document = nullptr;
  std::optional<std::vector<TexturePath>> m_texturePaths;
  std::optional<std::vector<BrowserItemForm>> m_browserItems;
};

}  // namespace kvhost::detail
