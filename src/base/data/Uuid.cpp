/*
 * Wraps Boost.UUID for parsing, printing, generating and hashing identifiers. Both parsers end in
 * one template that gives Boost its own copy of the text, and the UTF-16 functions go through the
 * narrow form in either direction.
 */
#include "base/data/Uuid.h"

#include <stdexcept>

#include "base/data/Identifier.h"

#include <boost/uuid/nil_generator.hpp>
#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/string_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

namespace quillo::data {

namespace {

template <typename Char>
Uuid parse(std::basic_string_view<Char> text) {
  // Boost's generator reads past a missing closing brace into the terminator; give it a copy.
  std::basic_string<Char> copy(text);
  return boost::uuids::string_generator{}(copy.begin(), copy.end());
}

}  // namespace

Uuid uuidFromString(std::string_view text) {
  return parse(text);
}

Uuid uuidFromWString(std::u16string_view text) {
  // Boost's generator knows char and wchar_t; every valid character is ASCII.
  std::string narrow;
  narrow.reserve(text.size());
  for (char16_t unit : text) {
    // Checked before narrowing, because the cast would drop the upper byte: U+0141 would turn into
    // 'A' and pass as a hex digit.
    if (unit > 0x7f) {
      throw std::runtime_error("invalid uuid string");
    }
    narrow.push_back(static_cast<char>(unit));
  }
  return parse(std::string_view(narrow));
}

std::string uuidToString(const Uuid& uuid) {
  return boost::uuids::to_string(uuid);
}

std::u16string uuidToWString(const Uuid& uuid) {
  const std::string text = uuidToString(uuid);
  // Widening character by character is enough, since the canonical text holds only ASCII hex
  // digits and dashes.
  return std::u16string(text.begin(), text.end());
}

Uuid nilUuid() {
  return boost::uuids::nil_uuid();
}

Uuid randomUuid() {
  // One generator per thread: no lock is needed, and it is built once per thread instead of on
  // each call.
  thread_local boost::uuids::random_generator generator;
  return generator();
}

std::size_t UuidHash::operator()(const Uuid& uuid) const {
  // The hash covers the printed text, not the 16 raw bytes, so changing the text form changes the
  // hash values.
  const std::string text = uuidToString(uuid);
  return fnv1a64(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

}  // namespace quillo::data

namespace boost::uuids {

std::ostream& operator<<(std::ostream& out, const uuid& id) {
  out << to_string(id);
  if (id.is_nil()) {
    out << " [InvalidId] ";
  }
  return out;
}

}  // namespace boost::uuids
