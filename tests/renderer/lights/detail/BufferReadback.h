/*
 * Reads a GL buffer back into bytes and checks them against a list of expected fields. A test
 * builds the list with the field helpers, fetches the bytes with readBuffer, and hands both to
 * expectFields along with the start of the record, so one list can be checked against several
 * records in the same buffer. Only the two buffer queries need a current GL context; the
 * comparison works on plain bytes.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <GL/glew.h>
#include <glm/mat4x4.hpp>
#include <gtest/gtest.h>

namespace pryden::test {

// The whole store of a GL buffer, read back with glGetNamedBufferSubData.
inline std::vector<std::uint8_t> readBuffer(GLuint buffer) {
  // A query that raises a GL error leaves size at 0, so a bad buffer name gives an empty vector.
  GLint64 size = 0;
  glGetNamedBufferParameteri64v(buffer, GL_BUFFER_SIZE, &size);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (size > 0) {
    glGetNamedBufferSubData(buffer, 0, static_cast<GLsizeiptr>(size), bytes.data());
  }
  return bytes;
}

inline GLint64 bufferParameter(GLuint buffer, GLenum parameter) {
  // Stays -1 when the query fails, since GL then writes nothing.
  GLint64 value = -1;
  glGetNamedBufferParameteri64v(buffer, parameter, &value);
  return value;
}

template <typename T>
T readAt(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  // An offset out of range records a non-fatal failure and returns this zero value, so the
  // remaining fields are still checked.
  T value{};
  if (offset + sizeof(T) <= bytes.size()) {
    // Copying avoids the alignment and aliasing trouble of casting the byte pointer to T.
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
  } else {
    ADD_FAILURE() << "offset " << offset << " beyond " << bytes.size() << " bytes";
  }
  return value;
}

// One field of a GPU record: its byte offset, how it is stored and the value expected there.
struct RecordField {
  enum class Kind { Int, Uint, Float };
  std::size_t offset;
  Kind kind;
  // A double holds every 32-bit integer exactly, so the casts back in expectFields lose nothing.
  double value;
  std::string name;
};

inline RecordField intField(std::size_t offset, std::int64_t value, std::string name) {
  return {offset, RecordField::Kind::Int, static_cast<double>(value), std::move(name)};
}
inline RecordField uintField(std::size_t offset, std::uint32_t value, std::string name) {
  return {offset, RecordField::Kind::Uint, static_cast<double>(value), std::move(name)};
}
inline RecordField floatField(std::size_t offset, double value, std::string name) {
  return {offset, RecordField::Kind::Float, value, std::move(name)};
}
// Three floats from the offset.
inline void addVec3(std::vector<RecordField>& fields, std::size_t offset, double x, double y, double z,
                    const std::string& name) {
  fields.push_back(floatField(offset, x, name + ".x"));
  fields.push_back(floatField(offset + 4, y, name + ".y"));
  fields.push_back(floatField(offset + 8, z, name + ".z"));
}
// Sixteen floats, column by column.
inline void addMat4(std::vector<RecordField>& fields, std::size_t offset, const glm::mat4& m, const std::string& name) {
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      // Column c, row r lies 4 * (4c + r) bytes in: c = 3, r = 1 gives 52.
      fields.push_back(floatField(offset + static_cast<std::size_t>(4 * (4 * c + r)), m[c][r],
                                  name + "[" + std::to_string(c) + "][" + std::to_string(r) + "]"));
    }
  }
}

// Every field at base + its offset; floats within the tolerance (0: exact).
inline void expectFields(const std::vector<std::uint8_t>& bytes, std::size_t base,
                         const std::vector<RecordField>& fields, double tolerance = 0.0) {
  for (const RecordField& field : fields) {
    SCOPED_TRACE(field.name + " at " + std::to_string(field.offset));
    switch (field.kind) {
      case RecordField::Kind::Int:
        EXPECT_EQ(readAt<std::int32_t>(bytes, base + field.offset), static_cast<std::int32_t>(field.value));
        break;
      case RecordField::Kind::Uint:
        EXPECT_EQ(readAt<std::uint32_t>(bytes, base + field.offset), static_cast<std::uint32_t>(field.value));
        break;
      case RecordField::Kind::Float:
        // The float is widened to double first, so at tolerance 0 an expected 0.5 can match but
        // 0.1 cannot, as no float equals it.
        EXPECT_NEAR(readAt<float>(bytes, base + field.offset), field.value, tolerance);
        break;
    }
  }
}

}  // namespace pryden::test
