#pragma once

#include <cpprest/json.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/nodes/BaseDocument.h"

namespace kvhost {
class BaseDraw;
class BaseObject;
class BaseTag;
class BaseSelect;
}  // namespace kvhost

namespace kvhost::detail {

// Writes the document form of DocumentFile. Before writing it finds the nodes that need a
// reference (link targets, layers in use, the active and selected nodes) and names them: their own
// reference when they have one that no earlier node took, else one made from their name.
class DocumentWriter {
public:
  // The file's form of the document, with the host's global texture paths when it has any.
  web::json::value write(const BaseDocument& document);
  // The form of several documents ("documents" and "active").
  web::json::value write(const std::vector<const BaseDocument*>& documents, std::size_t active);

private:
  static web::json::value rootObject();
  // What follows the documents: the host's global texture paths and content-browser items.
  static web::json::value finishRoot(web::json::value& root);
  web::json::value writeDocument(const BaseDocument& document);
  void nameReferences(const BaseDocument& document);
  void need(const BaseList2D* node);
  web::json::value link(const BaseLink& link) const;
  web::json::value reference(const BaseList2D* node) const;

  void writeCommon(const BaseList2D& node, web::json::value& out, bool withType) const;
  web::json::value writeObject(const BaseObject& object) const;
  web::json::value writeTag(const BaseTag& tag) const;
  web::json::value writePlain(const BaseList2D& node, bool withType) const;
  // A material; a standard material's channel states and layers only where they differ from a new one's.
  web::json::value writeMaterial(const BaseMaterial& material) const;
  web::json::value writeLayer(const BaseList2D& layer) const;
  web::json::value writeRenderData(const BaseList2D& renderData) const;
  web::json::value writeView(const BaseDraw& view) const;

  const BaseDocument* m_document = nullptr;
  std::set<const BaseList2D*> m_needed;
  std::map<const BaseList2D*, std::string> m_references;
};

web::json::value writeSelection(const BaseSelect& selection);

}  // namespace kvhost::detail
