#pragma once

#include <functional>
#include <string>

#include <cpprest/json.h>
#include <gtest/gtest.h>

namespace pryden::shared::test {

inline web::json::value parseJson(const std::string& text) {
  return web::json::value::parse(utility::string_t(text));
}

// Runs f and expects the JSON library's exception with exactly this message.
inline void expectJsonError(const std::function<void()>& f, const std::string& message) {
  try {
    f();
    ADD_FAILURE() << "no exception, expected \"" << message << "\"";
  } catch (const web::json::json_exception& error) {
    EXPECT_EQ(std::string(error.what()), message);
  }
}

// The member names of a JSON object in serialised order.
inline std::vector<std::string> memberNames(const web::json::value& object) {
  std::vector<std::string> names;
  for (const auto& member : object.as_object()) {
    names.push_back(member.first);
  }
  return names;
}

// A row of a defaults table: any arithmetic field against its expected value.
struct FieldCase {
  const char* name;
  double actual;
  double expected;
};

template <typename A, typename E>
FieldCase field(const char* name, A actual, E expected) {
  return {name, static_cast<double>(actual), static_cast<double>(expected)};
}

}  // namespace pryden::shared::test
