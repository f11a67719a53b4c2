/*
 * Checks the two static lookups of the tone mapping pass, from mode number to operator and from
 * operator to shader files, without creating a pass or needing a GL context.
 */
#include "renderer/passes/ToneMappingPass.h"

#include <string>

#include <gtest/gtest.h>

namespace pryden {
namespace {

// "Tonemapping"."Mode" picks the operator; 0 and every value the table does not list are linear.
TEST(ToneMappingPassTest, ModeSelectsTheOperatorAndAnyOtherValueIsLinear) {
  // 4 and -1 lie just outside the listed range on either side and 1000 far beyond it, so the
  // fallback is tested at both edges.
  const struct {
    std::int32_t mode;
    ToneMappingOperator expected;
  } cases[] = {{0, ToneMappingOperator::Linear},   {1, ToneMappingOperator::Exponential},
               {2, ToneMappingOperator::Reinhard}, {3, ToneMappingOperator::Filmic},
               {4, ToneMappingOperator::Linear},   {-1, ToneMappingOperator::Linear},
               {1000, ToneMappingOperator::Linear}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(ToneMappingPass::operatorForMode(c.mode), c.expected);
  }
}

TEST(ToneMappingPassTest, ShaderTableNamesEachOperatorsProgramAndFragmentStage) {
  const auto& table = ToneMappingPass::shaderTable();
  const struct {
    ToneMappingOperator op;
    const char* name;
    const char* file;
  } expected[] = {
      {ToneMappingOperator::Linear, "Tonemap & Gamma Shader - Linear", "data/ToneMapping/LinearTonemapGamma.fs"},
      {ToneMappingOperator::Exponential, "Tonemap & Gamma Shader - Exponential",
       "data/ToneMapping/ExponentialTonemapGamma.fs"},
      {ToneMappingOperator::Reinhard, "Tonemap & Gamma Shader - Reinhard", "data/ToneMapping/ReinhardTonemapGamma.fs"},
      {ToneMappingOperator::Filmic, "Tonemap & Gamma Shader - Filmic", "data/ToneMapping/FilmicTonemapGamma.fs"},
  };
  for (const auto& e : expected) {
    // The operator's numeric value is the index, so the table's order has to follow the enum;
    // reordering one alone fails here.
    const auto& entry = table[static_cast<std::size_t>(e.op)];
    // Comparing as std::string checks the characters rather than pointer values.
    EXPECT_EQ(std::string(entry.name), e.name);
    EXPECT_EQ(std::string(entry.fragmentFile), e.file);
  }
}

}  // namespace
}  // namespace pryden
