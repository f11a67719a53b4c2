#pragma once

#include <cpprest/json.h>

#include <functional>
#include <initializer_list>
#include <string>

#include "host/values/BaseContainer.h"
#include "host/values/GeData.h"

namespace kvhost::detail {

// Reads the test host's JSON forms and keeps the first fault: the JSON path of the value that is
// wrong ("$.document.objects[2].matrix.v1") and the reason. Every read answers false once it
// found a fault, so a reader stops at the first one.
class FormReader {
public:
  // Resolves a link's reference text to its node; false (with the fault set through `reader`) for a
  // reference that names no node.
  using LinkResolver = std::function<bool(FormReader& reader, const std::string& reference, const std::string& path,
                                          ILinkTarget*& target)>;

  explicit FormReader(LinkResolver resolver = {}) : m_resolver(std::move(resolver)) {}

  bool fail(const std::string& path, const std::string& reason);
  bool failed() const { return !m_path.empty(); }
  const std::string& faultPath() const { return m_path; }
  const std::string& faultReason() const { return m_reason; }

  static std::string key(const std::string& path, const char* name) { return path + "." + name; }
  static std::string index(const std::string& path, std::size_t i) { return path + "[" + std::to_string(i) + "]"; }

  // `value` is an object with none but these keys.
  bool object(const web::json::value& value, const std::string& path, std::initializer_list<const char*> keys);
  // The member of an object that object() accepted; none when absent.
  static const web::json::value* member(const web::json::value& object, const char* name);
  // An array, of `size` elements when that is not negative.
  bool array(const web::json::value& value, const std::string& path, int size = -1);

  bool int32(const web::json::value& value, const std::string& path, Int32& out);
  bool uint32(const web::json::value& value, const std::string& path, UInt32& out);
  bool int64(const web::json::value& value, const std::string& path, Int64& out);
  bool float64(const web::json::value& value, const std::string& path, Float& out);
  bool boolean(const web::json::value& value, const std::string& path, Bool& out);
  bool text(const web::json::value& value, const std::string& path, std::string& out);
  bool hex(const web::json::value& value, const std::string& path, std::vector<UChar>& out);
  // A 64-bit value written as hexadecimal text "0x...".
  bool hex64(const web::json::value& value, const std::string& path, UInt64& out);
  bool vector(const web::json::value& value, const std::string& path, Vector& out);
  bool matrix(const web::json::value& value, const std::string& path, Matrix& out);

  // A container form: {"id": <id>, "entries": [<entry>...]}, "id" left out when 0.
  bool container(const web::json::value& value, const std::string& path, BaseContainer& out);
  // One entry: {"id": <id>} for an entry without value, else {"id": <id>, "type": <type>, "value": ...}.
  bool entry(const web::json::value& value, const std::string& path, BaseContainer& out);
  // A typed value {"type": ..., "value": ...} (the entry's form without the id).
  bool data(const web::json::value& value, const std::string& path, GeData& out);

private:
  LinkResolver m_resolver;
  std::string m_path;
  std::string m_reason;
};

// The head of a file of ours: "format" (the given text) and "version" (DocumentFile::kVersion), read
// before anything else of the file.
bool readFormat(FormReader& reader, const web::json::value& root, const char* format);

// The writing side of the same forms. `linkReference` names a link's target (null for a link that
// names no node of the document).
using LinkNamer = std::function<web::json::value(const BaseLink& link)>;
web::json::value writeVector(const Vector& value);
web::json::value writeMatrix(const Matrix& value);
web::json::value writeContainer(const BaseContainer& container, const LinkNamer& linkReference);
web::json::value writeData(const GeData& data, const LinkNamer& linkReference);
web::json::value hex64Value(UInt64 value);

}  // namespace kvhost::detail
