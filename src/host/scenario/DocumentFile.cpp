#include "host/scenario/DocumentFile.h"

#include <fstream>
#include <sstream>

#include "host/scenario/detail/DocumentReader.h"
#include "host/scenario/detail/DocumentWriter.h"
#include "host/scenario/detail/FormReader.h"
#include "host/scenario/detail/JsonText.h"
#include "host/services/ContentBrowser.h"
#include "host/services/TexturePaths.h"
#include "logging/Log.h"

namespace kvhost {
namespace {

using web::json::value;

// The JSON of a text; false with the parser's reason at "$".
bool parseJson(std::string_view text, value& json, DocumentFileError& error) {
  try {
    json = value::parse(std::string(text));
    return true;
  } catch (const web::json::json_exception& e) {
    error.path = "$";
    error.reason = std::string("not JSON: ") + e.what();
    return false;
  }
}

bool readFile(const std::string& path, std::string& text, DocumentFileError& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error.path = "$";
    error.reason = "the file " + path + " cannot be read";
    return false;
  }
  std::ostringstream content;
  content << in.rdbuf();
  text = content.str();
  return true;
}

void logRefusal(const std::string& what, const DocumentFileError& error) {
  LOG(WARNING) << "[Host] " << what << " refused: " << error.text();
}

}  // namespace

std::optional<DocumentFile::Documents> DocumentFile::readDocuments(std::string_view text, DocumentFileError& error) {
  value json;
  if (!parseJson(text, json, error)) {
    logRefusal("document file", error);
    return std::nullopt;
  }
  detail::DocumentReader reader;
  Documents read;
  read.documents = reader.readAll(json, error, read.active);
  if (read.documents.empty()) {
    logRefusal("document file", error);
    return std::nullopt;
  }
  if (reader.globalTexturePaths()) {
    TexturePaths::set(*reader.globalTexturePaths());
  }
  for (const auto& item : reader.browserItems().value_or(std::vector<detail::DocumentReader::BrowserItemForm>{})) {
    ContentBrowser::registerItem(item.path, item.bytes, item.modified);
  }
  return read;
}

std::optional<DocumentFile::Documents> DocumentFile::loadDocuments(const std::string& path, DocumentFileError& error) {
  std::string text;
  if (!readFile(path, text, error)) {
    logRefusal("document file", error);
    return std::nullopt;
  }
  return readDocuments(text, error);
}

std::unique_ptr<BaseDocument> DocumentFile::read(std::string_view text, DocumentFileError& error) {
  auto read = readDocuments(text, error);
  return read ? std::move(read->documents[read->active]) : nullptr;
}

std::unique_ptr<BaseDocument> DocumentFile::load(const std::string& path, DocumentFileError& error) {
  auto read = loadDocuments(path, error);
  return read ? std::move(read->documents[read->active]) : nullptr;
}

std::string DocumentFile::write(const BaseDocument& document) {
  return detail::jsonText(detail::DocumentWriter().write(document));
}

std::string DocumentFile::write(const std::vector<const BaseDocument*>& documents, std::size_t active) {
  return detail::jsonText(detail::DocumentWriter().write(documents, active));
}

bool DocumentFile::save(const BaseDocument& document, const std::string& path, std::string& error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << write(document);
  out.close();
  if (!out) {
    error = "the file " + path + " cannot be written";
    return false;
  }
  return true;
}

std::optional<BaseContainer> DocumentFile::readPreferences(std::string_view text, DocumentFileError& error) {
  value json;
  if (!parseJson(text, json, error)) {
    logRefusal("preference file", error);
    return std::nullopt;
  }
  detail::FormReader form;
  BaseContainer container;
  bool read = detail::readFormat(form, json, kPreferencesFormat) && form.object(json, "$", {"format", "version", "container"});
  if (read) {
    const value* c = detail::FormReader::member(json, "container");
    read = c ? form.container(*c, "$.container", container) : form.fail("$.container", "missing");
  }
  if (!read) {
    error.path = form.faultPath();
    error.reason = form.faultReason();
    logRefusal("preference file", error);
    return std::nullopt;
  }
  return container;
}

std::optional<BaseContainer> DocumentFile::loadPreferences(const std::string& path, DocumentFileError& error) {
  std::string text;
  if (!readFile(path, text, error)) {
    logRefusal("preference file", error);
    return std::nullopt;
  }
  return readPreferences(text, error);
}

std::string DocumentFile::writePreferences(const BaseContainer& container) {
  value root = detail::orderedObject();
  root["format"] = value::string(kPreferencesFormat);
  root["version"] = value::number(kVersion);
  root["container"] = detail::writeContainer(container, [](const BaseLink&) { return value::null(); });
  return detail::jsonText(root);
}

}  // namespace kvhost
