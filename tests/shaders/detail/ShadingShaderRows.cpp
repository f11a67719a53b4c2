/*
 * Builds the table rows for the lighting, composition, background, blending and post-effect
 * programs, pairing shader files and macro definitions with what introspection must find in the
 * linked result. appendShadingRows pushes the rows onto the caller's vector one after another,
 * with the helpers above it supplying the clustered lighting row and the common file set. Rows are
 * aggregates filled by position, so their braces must follow the field order of ShaderRow: id,
 * name, files, definitions, isMutated, expected, variants. What holds for every variant belongs in
 * the row's own expectation, and a variant lists only what it adds.
 */
#include "detail/ShaderTable.h"

namespace kalvo::test {

namespace {

using quillo::gl::ShaderFiles;

constexpr const char* kFullscreen = "data/fullscreen.vs";

// Puts the shared vertex shader in the first of six slots and the given fragment shader in the
// second. The NormalDebug row shows the order of the next three: geometry, then the two
// tessellation stages.
ShaderFiles fullscreen(const char* fragment) { return ShaderFiles{kFullscreen, fragment, "", "", "", ""}; }

// Starts from the four shadow definitions common to the clustered variants and adds to them by
// key. With both flags set the result has 4 + 1 + 2 = 7 definitions.
quillo::gl::MacroDefinitions clusteredMacros(bool isOrthographic, bool withVolumetrics) {
  quillo::gl::MacroDefinitions macros = {{"FEATURE_USE_SHADOW_MAP_PLANAR", ""},
                                         {"FEATURE_USE_SHADOW_MAP_ARRAY", ""},
                                         {"FEATURE_BIND_ALL_SHADOW_MAPS", ""},
                                         {"FEATURE_BIND_DEPTH_SHADOW_MAP", ""}};
  // No macro stands for perspective: those variants are told apart only by lacking this
  // definition.
  if (isOrthographic) {
    macros["ORTHOGRAPHIC_PROJECTION"] = "";
  }
  if (withVolumetrics) {
    macros["FEATURE_VOLUMETRICS"] = "";
    macros["NUM_EXTINCTION_MAP_SLOTS"] = "1";
  }
  return macros;
}

// The clustered lighting shader: the G-buffer units of the per-light shaders, every shadow-memory
// slot, the LTC table and the four storage buffers of lights, cascades and clusters.
ShaderRow clusteredLightingRow() {
  ProgramExpectation e;
  // A unit of -1 accepts any unit, so the shadow maps are checked for presence alone. Finding
  // element 6 besides element 0 shows that the active array reaches at least seven elements. Unit
  // 11 is skipped here because only the volumetric variants have a sampler there.
  e.samplers = {{"uGBuffer1", 1},       {"uGBuffer2", 2},      {"uGBuffer3", 3},
                {"uGBuffer4", 4},       {"uBrdfTexture", 6},   {"uGBuffer7", 7},
                {"uGBufferDepth", 8},   {"uBackfaceDepth", 9}, {"uMaterialLookupTable", 10}, {"uLTC_Data", 12},
                {"uShadowMap[0]", -1},  {"uShadowMap[6]", -1}, {"uShadowMapDepth[0]", -1},
                {"uShadowMapDepth[6]", -1}};
  e.uniforms = {"uEyePositionWorld", "uInverseProjectionMatrix", "uInverseViewMatrix", "uEnableSssTranslucency",
                "uDistributionFunction", "uLightClusterSize", "uMaxLightsPerCluster", "uNearPlane", "uFarPlane", "uViewMatrix",
                "uSceneViewMatrix"};
  e.storageBlocks = {{"LightBuffer", 0}, {"CascadeBuffer", 1}, {"VisibleLights", 2}, {"ClusterFlags", 3}};
  // Light i starts i * 464 bytes after the first, so lights[2] lies 928 bytes on. If the code
  // filling the buffer used another stride, every light after the first would be read from the
  // wrong bytes.
  e.arrayStrides = {{"lights[0].intensity", 464}};
  // Kept out of the row's own expectation because GL does not report a uniform that no stage
  // reads, so requiring it there would fail the orthographic variants.
  ProgramExpectation perspective;
  perspective.uniforms = {"uLightsDepthDistributionFactor"};
  ProgramExpectation volumetrics;
  volumetrics.samplers = {{"uScatteringTexture", 11}};
  volumetrics.uniforms = {"uVolumetricsRange", "uClipRect"};
  // Orthographic slices are even: neither depth distribution factor is read there.
  ProgramExpectation perspectiveVolumetrics = volumetrics;
  // Appending to the copy leaves `volumetrics` with its two uniforms for the orthographic variant,
  // while the perspective one ends up with four.
  perspectiveVolumetrics.uniforms.emplace_back("uLightsDepthDistributionFactor");
  perspectiveVolumetrics.uniforms.emplace_back("uVolumetricsDepthDistributionFactor");
  return {"ClusteredLighting",
          "Clustered Lighting Shader",
          fullscreen("data/Lighting/LightLuminanceClustered.fs"),
          {},
          true,
          e,
          {{"Perspective Clustering", clusteredMacros(false, false), perspective},
           {"Perspective Clustering with Volumetrics", clusteredMacros(false, true), perspectiveVolumetrics},
           {"Orthographic Clustering", clusteredMacros(true, false), {}},
           {"Orthographic Clustering with Volumetrics", clusteredMacros(true, true), volumetrics}}};
}

}  // namespace

// Entries already in the vector stay as they are. Calling this twice on one vector would repeat
// every id, and ids become test-name suffixes, which have to be unique.
void appendShadingRows(std::vector<ShaderRow>& rows) {
  rows.push_back(clusteredLightingRow());
  {
    // As the renderer builds it: world space through tessellation, projected in the geometry stage.
    ProgramExpectation normals;
    normals.uniforms = {"uShowWireframe", "uShowVertexNormals", "uShowTangent", "uShowBitangent", "uShowFaceNormals",
                        "uNormalLength",  "uCullBackfaces",     "uDrawOffset",  "uEyePositionWorld", "uViewMatrix",
                        "uProjectionMatrix"};
    normals.attributes = {{"aPosition", 0}, {"aNormal", 2}, {"aTangent", 3}};
    // The vertex and tessellation files are those of the G-buffer under PolygonObject, so a change
    // to their interface can break this row too.
    rows.push_back({"NormalDebug", "NormalDebugShader",
                    ShaderFiles{"data/PolygonObject/gbuffer.vs", "data/normalDebug.fs", "data/normalDebug.gs",
                                "data/PolygonObject/gbuffer.cs", "data/PolygonObject/gbuffer.es", ""},
                    {{"OPTION_SKIP_VIEW_PROJ", "1"}}, true, normals, {}});
  }
  {
    ProgramExpectation forward;
    forward.uniforms = {"uViewMatrix",      "uProjectionMatrix", "uEyePositionWorld", "uAmbientColor",
                        "uDistributionFunction", "uOutputColorProfile", "uGamma", "uLightCount"};
    // The clustered lighting row expects this table on unit 12 as well, so moving it to another
    // unit in both shaders means changing both rows.
    forward.samplers = {{"uLTC_Data", 12}};
    forward.attributes = {{"aPosition", 0}, {"aNormal", 2}};
    forward.storageBlocks = {{"LightBuffer", 0}};
    rows.push_back({"Forward", "Forward Shader",
                    ShaderFiles{"data/PolygonObject/defaultgbuffer.vs", "data/forwardShader.fs", "", "", "", ""}, {},
                    true, forward, {}});
  }
  {
    ProgramExpectation post;
    post.samplers = {{"uColorBuffer", 0}};
    post.uniforms = {"uUseVignette",  "uVignetteRadius", "uVignetteSoftness",       "uVignetteStrength",
                     "uApplyOverscan", "uClipScale",     "uClipOffset",             "uUseChromaticAberration",
                     "uChromaticAberrationStrength"};
    // Neither mutated nor split into variants, so the program is built from its empty definitions
    // alone.
    rows.push_back({"PostEffects", "PostEffects Shader", fullscreen("data/PostEffects.fs"), {}, false, post, {}});
  }
  {
    // Units are set by the pass (no binding qualifiers): present is what is checked.
    ProgramExpectation direct;
    direct.samplers = {{"uGBuffer0", -1},
                       {"uGBuffer5", -1},
                       {"uGBufferDepth", -1},
                       {"uDiffuseLightAccumulationBuffer", -1},
                       {"uSpecularLightAccumulationBuffer", -1},
                       {"uShadowAccumulationBuffer", -1}};
    rows.push_back({"Composition", "CompositionShader", fullscreen("data/Composition.fs"), {}, true, direct, {}});
    ProgramExpectation indirect;
    // uGBuffer1 and uBrdfTexture are held to units 1 and 6 in the clustered lighting row, but here
    // any unit passes, as the pass assigns them.
    indirect.samplers = {{"uGBuffer0", -1},     {"uGBuffer1", -1},        {"uGBuffer3", -1},
                         {"uGBuffer4", -1},     {"uGBuffer7", -1},        {"uGBufferDepth", -1},
                         {"uOcclusionBuffer", -1}, {"uEnvironmentCubemap", -1}, {"uBrdfTexture", -1}};
    indirect.uniforms = {"uCameraPosition", "uViewMatrix", "uProjectionMatrix", "uAmbientColor", "uEnableAmbientOcclusion",
                         "uOcclusionPerColourChannel", "uEnableIbl",
                         "uIblOcclusionAmount", "uEnvironmentSpecularExposure", "uEnvironmentAvailable",
                         "uEnvironmentCubemapMaxLod", "uEnvironmentMatrix", "u_lambertBRDF", "u_transferFunc_ZHCoeff",
                         "u_light_SHCoeff0_r", "u_light_SHCoeff2_b"};
    rows.push_back(
        {"CompositeIndirectLight", "IndirectLightShader", fullscreen("data/CompositeIndirectLight.fs"), {}, true, indirect, {}});
    ProgramExpectation compose;
    compose.samplers = {{"uDirectLight", -1}, {"uIndirectDiffuseLight", -1}, {"uIndirectSpecularLight", -1},
                        {"uSssLight", -1}};
    ProgramExpectation volumetric;
    volumetric.samplers = {{"uVolumetricLight", -1}};
    // The plain build needs its own "base" entry: the definitions alone are built only while the
    // variant list is empty. "base" must show the four samplers above, "Volumetrics" those and a
    // fifth.
    rows.push_back({"CompositeLight", "Light Composition Shader", fullscreen("data/CompositeLight.fs"), {}, false, compose,
                    {{"base", {}, {}}, {"Volumetrics", {{"FEATURE_VOLUMETRICS", ""}}, volumetric}}});
  }
  {
    ProgramExpectation skybox;
    skybox.samplers = {{"uSkybox", 0}};
    skybox.uniforms = {"uViewMatrix", "uProjectionMatrix", "uEnvironmentMatrix", "uMaxLod", "uBlurLevel",
                       "uEnvmapBackgroundLod"};
    skybox.attributes = {{"aPosition", 0}};
    rows.push_back({"Skybox", "Skybox Shader", ShaderFiles{"data/skyboxv2.vs", "data/skybox.fs", "", "", "", ""}, {},
                    false, skybox, {}});
    ProgramExpectation wrapped;
    wrapped.samplers = {{"uColorBuffer", 0}};
    wrapped.uniforms = {"uTextureOffset", "uTextureTiling", "uTextureRepeat", "uTextureSeamlessRepeat",
                        "uRenderProjectionMatrix", "uProjectionMatrix"};
    wrapped.attributes = {{"aPosition", 0}};
    rows.push_back({"FxCopyTextureWrapped", "fx copy texture wrapped",
                    ShaderFiles{"data/fullscreenTextureMapped.vs", "data/fullscreenTextureMapped.fs", "", "", "", ""},
                    {}, false, wrapped, {}});
    ProgramExpectation extinction;
    // The volumetric variants of the clustered lighting row expect the same sampler name on unit
    // 11. Units belong to each program, so the two numbers need not agree.
    extinction.samplers = {{"uScatteringTexture", 1}};
    extinction.uniforms = {"uVolumetricsClusterSize", "uClipRect"};
    rows.push_back({"SkyboxExtinction", "Skybox Extinction Shader", fullscreen("data/Volumetrics/skyboxExtinction.fs"),
                    {}, false, extinction, {}});
  }
  {
    ProgramExpectation blend;
    blend.samplers = {{"uInputRGB", 0}};
    blend.uniforms = {"uWeight"};
    rows.push_back({"MultiFrameBlend", "Multi-Frame Blend Shader", fullscreen("data/MultiFrameBlend.fs"), {}, false,
                    blend, {}});
    ProgramExpectation unpremultiply;
    unpremultiply.samplers = {{"uColorBuffer", 0}};
    rows.push_back({"UnpremultiplyBlend", "Unpremultiply Shader", fullscreen("data/UnpremultiplyBlend.fs"), {}, false,
                    unpremultiply, {}});
    ProgramExpectation transparency;
    // GL starts a sampler at unit 0 when nothing binds it, so the expected 1 is what reveals a
    // lost binding. Without it both samplers would read the same texture.
    transparency.samplers = {{"uOpaqueBuffer", 0}, {"uTransparentBuffer", 1}};
    rows.push_back({"TransparencyBufferBlend", "Transparency Blend Shader",
                    fullscreen("data/TransparencyBufferBlend.fs"), {}, false, transparency, {}});
  }
}

}  // namespace kalvo::test
