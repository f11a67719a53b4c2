/*
 * Checks that the C++ records written to GPU buffers have the same layout as their GLSL
 * declarations. A small compute program that includes the real shader headers is compiled and
 * linked but never dispatched; it exists so that the driver can be asked for offsets and strides.
 * The fixture builds that program, turns each C++ member into a GL resource name and compares the
 * driver's answer with offsetof and sizeof. The member lists are kept by hand, so a member added
 * to a record needs a line here as well.
 */
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "gl/ResourceLoader.h"
#include "gl/Shader.h"
#include "renderer/lights/GpuLightData.h"
#include "renderer/lights/GpuVolumeData.h"
#include "support/SourceDataGLTest.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

// Copies whole records, so that every member of the GLSL declarations is active and has an offset.
constexpr const char* kLayoutProbe = R"(
#include "data/Include/lighting.glsl"
#include "data/Include/volumes.glsl"
layout(local_size_x = 1) in;
layout(std430, binding = 4) buffer LightCopies { GpuLightData lightCopies[]; };
layout(std430, binding = 5) buffer CascadeCopies { GpuCascadeData cascadeCopies[]; };
layout(std430, binding = 6) buffer VolumeRecords { GpuVolumeData volumes[]; };
void main() {
  lightCopies[0] = lights[0];
  cascadeCopies[0] = cascades[0];
  volumes[1] = volumes[0];
}
)";

// Takes the GLSL name and the C++ offset from one token, so KALVO_FIELD(L, type) becomes {"type",
// offsetof(L, type)}. The member must therefore be spelled the same in both languages.
#define KALVO_FIELD(record, member) std::pair<std::string, std::size_t>{#member, offsetof(record, member)}

// Owns the probe program for the length of one test and answers layout questions about it through
// GL's program interface queries, so no buffers have to be filled or read back.
class GpuRecordLayoutGLTest : public kalvo::test::SourceDataGLTest {
protected:
  void SetUp() override {
    SourceDataGLTest::SetUp();
    quillo::gl::IncludeSet includes;
    m_shader = std::make_unique<quillo::gl::Shader>("Record layout probe");
    // Plain GLSL has no #include directive, so the probe's text goes through the loader before it
    // reaches the compiler.
    m_shader->addSource(GL_COMPUTE_SHADER, quillo::gl::ResourceLoader::preprocessShader(kLayoutProbe, includes, ""));
    // The capture has to exist before the compile, so that the failure message below can print
    // what was logged.
    kalvo::test::LogCapture log;
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the queries never run on a
    // program that did not compile. TearDown still runs.
    ASSERT_TRUE(m_shader->compile(true)) << log.text();
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the program goes first, while the base fixture's set-up is still in
    // place.
    m_shader.reset();
    SourceDataGLTest::TearDown();
  }

  // Looks up one property of a buffer variable by its full name. The result is -1 if the name is
  // not active in the program, which no real offset or stride can equal, so a misspelt or absent
  // member fails the comparison instead of passing by chance.
  GLint resource(const std::string& name, GLenum property) const {
    const GLuint program = m_shader->getProgram();
    const GLuint index = glGetProgramResourceIndex(program, GL_BUFFER_VARIABLE, name.c_str());
    if (index == GL_INVALID_INDEX) {
      return -1;
    }
    GLint value = -1;
    // One property is asked for and there is room for one value, so the query cannot write past
    // the single GLint.
    glGetProgramResourceiv(program, GL_BUFFER_VARIABLE, index, 1, &property, 1, nullptr, &value);
    return value;
  }

  // Compares every listed member of one record type. GL lists a top-level buffer array by its
  // element zero, hence names such as "lights[0].type". There is no block name in front, which
  // suits blocks declared without an instance name.
  void expectLayout(const std::string& array, std::size_t recordSize,
                    const std::vector<std::pair<std::string, std::size_t>>& members) const {
    for (const auto& [member, offset] : members) {
      const std::string name = array + "[0]." + member;
      // In std430 a vec3 starts on a multiple of 16 bytes. If a C++ record put one at offset 4,
      // the shader would expect it at 16 and this line would report that member.
      EXPECT_EQ(resource(name, GL_OFFSET), static_cast<GLint>(offset)) << name;
      // The stride catches what offsets cannot: padding after the last member. With a wrong
      // stride, element 0 would read correctly and every later element would be shifted.
      EXPECT_EQ(resource(name, GL_TOP_LEVEL_ARRAY_STRIDE), static_cast<GLint>(recordSize)) << name;
    }
  }

  std::unique_ptr<quillo::gl::Shader> m_shader;
};

// The CPU records and the shaders' declarations agree member by member, byte for byte.
TEST_F(GpuRecordLayoutGLTest, CpuRecordsMatchTheShaderDeclarations) {
  using L = GpuLightData;
  // An array member is listed by GL under its first element, so cascadeFarSplits is written out
  // with "[0]" for the query while offsetof takes the plain name. Both mean the start of the
  // array.
  expectLayout("lights", sizeof(L),
               {KALVO_FIELD(L, idHigh),
                KALVO_FIELD(L, idLow),
                KALVO_FIELD(L, diffuseEnabled),
                KALVO_FIELD(L, specularEnabled),
                KALVO_FIELD(L, type),
                KALVO_FIELD(L, position),
                KALVO_FIELD(L, scale),
                KALVO_FIELD(L, direction),
                KALVO_FIELD(L, up),
                KALVO_FIELD(L, right),
                KALVO_FIELD(L, inverseWorld),
                KALVO_FIELD(L, intensity),
                KALVO_FIELD(L, color),
                KALVO_FIELD(L, oneSided),
                KALVO_FIELD(L, photometricModeEnabled),
                KALVO_FIELD(L, customAttenuation),
                KALVO_FIELD(L, attenuationMultiplier),
                KALVO_FIELD(L, falloffType),
                KALVO_FIELD(L, falloff),
                KALVO_FIELD(L, clipNearEnabled),
                KALVO_FIELD(L, clipNearRange),
                KALVO_FIELD(L, clipFarEnabled),
                KALVO_FIELD(L, clipFarRange),
                KALVO_FIELD(L, isSpot),
                KALVO_FIELD(L, cosHalfInnerAngle),
                KALVO_FIELD(L, cosHalfOuterAngle),
                KALVO_FIELD(L, areaSize),
                KALVO_FIELD(L, areaShape),
                KALVO_FIELD(L, shadowSamplerIndex),
                KALVO_FIELD(L, shadowBufferSlot),
                KALVO_FIELD(L, shadowNear),
                KALVO_FIELD(L, shadowFar),
                KALVO_FIELD(L, shadowType),
                KALVO_FIELD(L, isDualParaboloid),
                KALVO_FIELD(L, absoluteBias),
                KALVO_FIELD(L, slopeBias),
                KALVO_FIELD(L, sampleRadius),
                KALVO_FIELD(L, sizeReference),
                KALVO_FIELD(L, shadowFilter),
                KALVO_FIELD(L, shadowLightSize),
                KALVO_FIELD(L, shadowColor),
                KALVO_FIELD(L, cascadeCount),
                {"cascadeFarSplits[0]", offsetof(L, cascadeFarSplits)},
                KALVO_FIELD(L, cascadeSplitMultiple),
                KALVO_FIELD(L, castVolumetricLight),
                KALVO_FIELD(L, castObjectShadows),
                KALVO_FIELD(L, applyShadowColor),
                KALVO_FIELD(L, extinctionEnabled),
                KALVO_FIELD(L, volumetricResolution),
                KALVO_FIELD(L, extinctionShadowRange),
                KALVO_FIELD(L, subsurfaceScale),
                KALVO_FIELD(L, shadowTexelDebugMode),
                KALVO_FIELD(L, debugCascadeRanges),
                KALVO_FIELD(L, debugShadowInfluence)});

  using C = GpuCascadeData;
  expectLayout("cascades", sizeof(C),
               {KALVO_FIELD(C, volumetricView), KALVO_FIELD(C, volumetricProjection), KALVO_FIELD(C, shadowView),
                KALVO_FIELD(C, shadowProjection), KALVO_FIELD(C, depthExtent)});

  using V = GpuVolumeData;
  // Offsets and stride are compared, not types, so a change from int to float has to be made on
  // both sides by hand.
  expectLayout("volumes", sizeof(V),
               {KALVO_FIELD(V, enabled),
                KALVO_FIELD(V, transform),
                KALVO_FIELD(V, type),
                KALVO_FIELD(V, orientation),
                KALVO_FIELD(V, noiseEnabled),
                KALVO_FIELD(V, gradientEnabled),
                KALVO_FIELD(V, noiseMatrix),
                KALVO_FIELD(V, octaves),
                KALVO_FIELD(V, lacunarity),
                KALVO_FIELD(V, persistence),
                KALVO_FIELD(V, animSpeed),
                KALVO_FIELD(V, timePeriod),
                KALVO_FIELD(V, movementMatrix),
                KALVO_FIELD(V, movementVector),
                KALVO_FIELD(V, movementSpeed),
                KALVO_FIELD(V, lowClip),
                KALVO_FIELD(V, highClip),
                KALVO_FIELD(V, brightness),
                KALVO_FIELD(V, contrast),
                KALVO_FIELD(V, transitionRangeOrScattering),
                KALVO_FIELD(V, scatteringAOrPhase),
                KALVO_FIELD(V, phaseA),
                KALVO_FIELD(V, clipEnabledA),
                KALVO_FIELD(V, clipRangeAOrHalfSizeX),
                KALVO_FIELD(V, scatteringBOrHalfSizeY),
                KALVO_FIELD(V, phaseBOrHalfSizeZ),
                KALVO_FIELD(V, clipEnabledB),
                KALVO_FIELD(V, clipRangeB),
                KALVO_FIELD(V, transitionPlane)});
}

#undef KALVO_FIELD

}  // namespace
}  // namespace pryden
