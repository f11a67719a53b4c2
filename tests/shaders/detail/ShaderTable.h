#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "gl/ShaderData.h"

namespace kalvo::test {

// What program introspection must find in a linked program.
struct ProgramExpectation {
  // Sampler uniform and the texture unit it must hold (-1: present, any unit).
  std::vector<std::pair<std::string, int>> samplers;
  std::vector<std::string> uniforms;
  // Vertex attribute and its location.
  std::vector<std::pair<std::string, int>> attributes;
  // Shader-storage block and its binding.
  std::vector<std::pair<std::string, int>> storageBlocks;
  // Buffer variable and its byte offset in its block.
  std::vector<std::pair<std::string, int>> bufferOffsets;
  // Buffer variable that is an element of a top-level array, and the array's stride.
  std::vector<std::pair<std::string, int>> arrayStrides;
  // Uniform block and its binding.
  std::vector<std::pair<std::string, int>> uniformBlocks;
  // Member of a uniform block and its byte offset in the block.
  std::vector<std::pair<std::string, int>> blockOffsets;
};

// One variant of a program: extra macro definitions and what it must expose beyond the row's.
struct ShaderVariantRow {
  std::string name;
  quillo::gl::MacroDefinitions macros;
  ProgramExpectation expected;
};

// One program as its owner creates it. Every variant is built with every value of the mutator
// definitions when `isMutated` ("PRYD_REVERSE_ZBUFFER" and "PRYD_COMPRESSED_NORMALS" 0 and 1).
struct ShaderRow {
  std::string id;  // test-name suffix: letters, digits and underscores
  std::string name;
  quillo::gl::ShaderFiles files;
  quillo::gl::MacroDefinitions definitions;
  bool isMutated = false;
  ProgramExpectation expected;
  std::vector<ShaderVariantRow> variants;  // empty: the definitions alone
};

// Every program made from the data folder's shader files. A new shader file gets its row here.
const std::vector<ShaderRow>& shaderRows();
// The rows of the shading passes (light accumulation, composition, background, blending, forward
// and post effects).
void appendShadingRows(std::vector<ShaderRow>& rows);

// Test names show the program's name rather than the row's bytes.
inline void PrintTo(const ShaderRow& row, std::ostream* out) { *out << row.name; }

}  // namespace kalvo::test
