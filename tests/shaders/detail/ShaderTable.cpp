/*
 * Builds, once and on first use, the table of shader programs under test: the stage files, macros
 * and variants of each, and the interface the linked program must expose. Small helpers assemble
 * the light programs from a shared base plus shadow and area additions; makeRows appends these and
 * the other programs, then passes the list to appendShadingRows. Expectations are layered: a row's
 * list is checked on each of its variants and a variant's list only adds to it, so a name that one
 * variant lacks must not stand in the row. The linker drops what a shader does not read, so the
 * lists follow use, not declarations.
 */
#include "detail/ShaderTable.h"

namespace kalvo::test {

namespace {

using quillo::gl::MacroDefinitions;
using quillo::gl::ShaderFiles;

// Paths are relative to the data root that the tests set, so they begin with the data folder
// itself.
constexpr const char* kFullscreen = "data/fullscreen.vs";
constexpr const char* kLightLuminance = "data/Lighting/LightLuminance.fs";
// This vertex shader serves programs with and without tessellation. Rows that pair it with the
// control and evaluation files leave DISABLE_TESSELLATION out, and rows that use it without those
// stages define it; a new row has to keep the two in step.
constexpr const char* kGBufferVs = "data/PolygonObject/gbuffer.vs";
constexpr const char* kGBufferCs = "data/PolygonObject/gbuffer.cs";
constexpr const char* kGBufferEs = "data/PolygonObject/gbuffer.es";

// The six positions are vertex, fragment, geometry, tessellation control, tessellation evaluation
// and compute, and an empty string marks a stage the program does not have. Note that the ".cs"
// files of this table go in the control position, while compute shaders end in ".comp".
ShaderFiles vertexFragment(const char* vertex, const char* fragment) { return ShaderFiles{vertex, fragment, "", "", "", ""}; }

// The deferred-lighting inputs every light-luminance variant reads, with the record layout the
// light buffer writes, which the draw's uniform blocks hold too (offsets in bytes, one 464-byte
// record per light). Albedo (uGBuffer0) is the composition's: no light shader reads it.
ProgramExpectation lightLuminanceBase() {
  ProgramExpectation e;
  // Units 12 and 13 are left out here because the variants claim them: 12 for uLTC_Data or
  // uShadowBuffer, 13 for uShadowCubeMap.
  e.samplers = {{"uGBuffer1", 1},     {"uGBuffer2", 2},      {"uGBuffer3", 3},      {"uGBuffer4", 4},
                {"uBrdfTexture", 6},   {"uGBuffer7", 7},      {"uGBufferDepth", 8},  {"uBackfaceDepth", 9},
                {"uMaterialLookupTable", 10}};
  // Each of these must stay live even in the variant without shadows, since the row's list is
  // checked against that one too. A uniform that only a shadow lookup reads belongs in the variant
  // instead.
  e.uniforms = {"uDrawLightCount", "uEyePositionWorld", "uInverseProjectionMatrix", "uInverseViewMatrix",
                "uEnableSssTranslucency", "uDistributionFunction"};
  e.attributes = {{"aPosition", 0}};
  // Uniform blocks and storage blocks have separate binding points in GL, so binding 0 here does
  // not collide with the LightBuffer storage block that other rows expect at 0.
  e.uniformBlocks = {{"DrawLightRecords", 0}};
  // Members of a uniform block are listed for each array element, so a field of element 1 can be
  // used to pin the record length. With 464-byte records drawLights[1].intensity lies at 464 + 176
  // = 640; a record grown by 16 bytes would report 656 although the offsets in element 0 had not
  // moved.
  e.blockOffsets = {{"drawLights[0].diffuseEnabled", 8},
                    {"drawLights[0].specularEnabled", 12},
                    {"drawLights[0].type", 16},
                    {"drawLights[0].position", 32},
                    {"drawLights[0].direction", 64},
                    {"drawLights[0].intensity", 176},
                    {"drawLights[0].color", 192},
                    {"drawLights[0].attenuationMultiplier", 216},
                    {"drawLights[0].falloffType", 220},
                    {"drawLights[0].falloff", 224},
                    {"drawLights[0].clipFarRange", 256},
                    {"drawLights[0].isSpot", 264},
                    {"drawLights[0].cosHalfOuterAngle", 272},
                    {"drawLights[0].shadowType", 320},
                    {"drawLights[0].subsurfaceScale", 448}};
  // One record per light of the draw, each as long as in the light buffer.
  e.blockOffsets.emplace_back("drawLights[1].intensity", 464 + 176);
  return e;
}

// What the shadow-map variants add: the light's own array on element 0 and the cascade records.
ProgramExpectation shadowArrays(bool withDepth) {
  ProgramExpectation e;
  // The lookup goes through the first element of the array, and -1 leaves its unit unchecked.
  e.samplers = {{"uShadowMap[0]", -1}};
  // Without the blocker search nothing reads the raw depths, so the linker removes that array and
  // expecting it would fail.
  if (withDepth) {
    e.samplers.emplace_back("uShadowMapDepth[0]", -1);
  }
  // This block sits beside DrawLightRecords, which the base expects at binding 0. Both lists are
  // checked on the same program, so the two bindings must differ.
  e.uniformBlocks = {{"DrawCascadeRecords", 1}};
  // The light offsets extend the record described in lightLuminanceBase and have to agree with it.
  // In the cascade record the two fields are 64 bytes apart (192 - 128), the size of one 4x4 float
  // matrix.
  e.blockOffsets = {{"drawLights[0].shadowBufferSlot", 308},
                    {"drawLights[0].absoluteBias", 328},
                    {"drawLights[0].slopeBias", 332},
                    {"drawLights[0].sampleRadius", 336},
                    {"drawLights[0].shadowColor", 352},
                    {"drawLights[0].applyShadowColor", 412},
                    {"drawCascades[0].shadowView", 128},
                    {"drawCascades[0].shadowProjection", 192}};
  // Pins the cascade record at 272 bytes in the same way as the light record: 272 + 128 = 400. The
  // offsets in element 0 alone would not notice a field added at the end.
  e.blockOffsets.emplace_back("drawCascades[1].shadowView", 272 + 128);
  return e;
}

// Takes its argument by value and returns the extended copy, so it can wrap a temporary such as
// shadowArrays(false) or an empty expectation. areaShape follows 12 bytes after areaSize.
ProgramExpectation withArea(ProgramExpectation e) {
  e.samplers.emplace_back("uLTC_Data", 12);
  e.blockOffsets.emplace_back("drawLights[0].areaSize", 288);
  e.blockOffsets.emplace_back("drawLights[0].areaShape", 300);
  return e;
}

// The shadow-array variants: only the area shader's programs carry the area-light code and only the
// paraboloid lookups read the record's paraboloid flag. `only` names the one lookup a variant keeps;
// the others hold the cascaded one, which alone reads the scene's view. Each comes with a fixed
// filter and, named with the "ContactHardening" suffix, with the blocker search, which alone reads
// the raw depths.
ShaderVariantRow planarVariant(const std::string& name, bool hasArea, bool hasParaboloid, bool searchesBlockers,
                               const char* only = nullptr) {
  // The blocker search decides whether the raw depth array is expected; the macros further down
  // must match that choice through NO_BLOCKER_SEARCH.
  ProgramExpectation e = hasArea ? withArea(shadowArrays(searchesBlockers)) : shadowArrays(searchesBlockers);
  // Offset 324 is the four-byte gap between shadowType at 320 and absoluteBias at 328, so this
  // field shifts none of the others.
  if (hasParaboloid) {
    e.blockOffsets.emplace_back("drawLights[0].isDualParaboloid", 324);
  }
  // A null `only` keeps the cascaded lookup. Assigning the uniform list loses nothing, because
  // neither shadowArrays nor withArea has put a uniform in it.
  if (only == nullptr) {
    e.blockOffsets.emplace_back("drawLights[0].cascadeFarSplits[0]", 368);
    e.blockOffsets.emplace_back("drawLights[0].cascadeCount", 364);
    e.uniforms = {"uSceneViewMatrix"};
  }
  // With shadowBufferSlot at 308 and shadowType at 320, these two fill the run 308, 312, 316, 320
  // without a gap. Inserting a four-byte field among them would move each later offset that the
  // rows test.
  e.blockOffsets.emplace_back("drawLights[0].shadowNear", 312);
  e.blockOffsets.emplace_back("drawLights[0].shadowFar", 316);
  MacroDefinitions macros = {{"FEATURE_USE_SHADOW_MAP_PLANAR", ""},
                             {"FEATURE_USE_SHADOW_MAP_ARRAY", ""},
                             {"FEATURE_BIND_DEPTH_SHADOW_MAP", ""}};
  // The name is used directly as a macro key. A caller therefore passes the exact macro, such as
  // PARABOLOID_SHADOW_ONLY, and not a label.
  if (only != nullptr) {
    macros[only] = "1";
  }
  // The macro switches the search off, so it is the form without the suffix that defines it.
  if (!searchesBlockers) {
    macros["NO_BLOCKER_SEARCH"] = "1";
  }
  // The name only labels failures: "Cascades" with the search becomes "CascadesContactHardening".
  return {searchesBlockers ? name + "ContactHardening" : name, macros, e};
}

// Both forms of a shadow-array variant.
std::vector<ShaderVariantRow> planarVariants(const std::string& name, bool hasArea, bool hasParaboloid,
                                             const char* only = nullptr) {
  // The fixed-filter form comes first and the searching form second, both with the same lookup.
  // Light rows are mutated, so one call here stands for 2 x 4 = 8 compiled programs.
  return {planarVariant(name, hasArea, hasParaboloid, false, only), planarVariant(name, hasArea, hasParaboloid, true, only)};
}

// Flattens the groups into one list and keeps their order; an empty group adds nothing. The rows
// can be moved out because the parameter is this function's own copy. It lets a row mix single
// variants in braces with the pairs returned by planarVariants.
std::vector<ShaderVariantRow> joined(std::vector<std::vector<ShaderVariantRow>> groups) {
  std::vector<ShaderVariantRow> rows;
  for (auto& group : groups) {
    rows.insert(rows.end(), std::make_move_iterator(group.begin()), std::make_move_iterator(group.end()));
  }
  return rows;
}

// Uses the shadow-map array without the raw depths, so it neither defines
// FEATURE_BIND_DEPTH_SHADOW_MAP nor comes in a searching form. The light's view and projection
// arrays are expected as plain uniforms, looked up by their first element.
ShaderVariantRow virtualCubeVariant(bool hasArea) {
  ProgramExpectation cube = hasArea ? withArea(shadowArrays(false)) : shadowArrays(false);
  cube.uniforms = {"lightViewMat[0]", "lightProjMat[0]"};
  return {"VirtualCubeShadows", {{"FEATURE_USE_SHADOW_MAP_PLANAR", ""}, {"FEATURE_USE_SHADOW_MAP_ARRAY", ""}}, cube};
}

// Adds no macro, so for a light without area code the row's base expectation is the whole check.
// Area programs still need their table and area fields, even when no shadow is looked up.
ShaderVariantRow noShadows(bool hasArea) { return {"NoShadows", {}, hasArea ? withArea({}) : ProgramExpectation{}}; }

// The light programs made here share the same two files and differ only in macros, with the
// mutator definitions turned on. The default argument builds a fresh base on each call, so a
// caller that needs a different one changes its own copy and passes it in.
ShaderRow lightRow(const std::string& id, const std::string& name, std::vector<ShaderVariantRow> variants,
                   MacroDefinitions definitions, ProgramExpectation base = lightLuminanceBase()) {
  return {id, name, vertexFragment(kFullscreen, kLightLuminance), std::move(definitions), true, std::move(base),
          std::move(variants)};
}

// Rows are filled by position: id, name, files, definitions, whether the mutator macros apply,
// expectation, variants. The id must be unique and fit a test name, while the name is free text
// and may repeat. An empty variant list means one plain build. Each program sits in its own block
// so that its expectation cannot leak into the next. A shader file added below the data folder
// needs a row, or the folder test fails.
std::vector<ShaderRow> makeRows() {
  std::vector<ShaderRow> rows;

  {
    // The LTC fit stands for the one microfacet distribution: area programs take no choice of it.
    ProgramExpectation base = lightLuminanceBase();
    // It has to be erased from the base, since a variant can only add names and could not take
    // this one back.
    std::erase(base.uniforms, "uDistributionFunction");
    // Two single variants and one pair make four variants, so 4 x 4 = 16 programs with the mutator
    // values.
    rows.push_back(lightRow("AreaLight", "Area Light Shader",
                            joined({{noShadows(true), virtualCubeVariant(true)},
                                    planarVariants("DualParaboloidShadows", true, true, "PARABOLOID_SHADOW_ONLY")}),
                            {{"AREA_LIGHT_ONLY", "1"}}, base));
  }
  // One variant and two pairs make five variants, so 20 programs. Neither pair names a single
  // lookup, so both expect the cascade fields and uSceneViewMatrix.
  rows.push_back(lightRow("DirectionalLight", "Directional Light Shader",
                          joined({{noShadows(false)}, planarVariants("PlanarShadows", false, false),
                                  planarVariants("Cascades", false, false)}),
                          {{"DIRECTIONAL_LIGHT_ONLY", "1"}}));
  {
    // Unit 12 is also the one of uLTC_Data, which only area programs expect. No variant asks for
    // both, so the shared number causes no conflict.
    ProgramExpectation buffer;
    buffer.samplers = {{"uShadowBuffer", 12}};
    buffer.uniforms = {"uNumShadowSamples"};
    // The cubic variant has a single texture on its own unit and uses none of the array or cascade
    // expectations.
    ProgramExpectation cubic;
    cubic.samplers.emplace_back("uShadowCubeMap", 13);
    // The variants come to eight: two single ones, the planar pair, the virtual cube, the
    // paraboloid pair and the cubic one. With four mutator combinations each, this row alone
    // builds 32 programs, and one that fails to build ends the row.
    rows.push_back(lightRow(
        "PointLight", "Point Light Shader",
        joined({{noShadows(false), {"UseShadowBuffer", {{"FEATURE_USE_SHADOW_BUFFER", ""}}, buffer}},
                planarVariants("PlanarShadows", false, false, "PLANAR_SHADOW_ONLY"),
                {virtualCubeVariant(false)},
                planarVariants("DualParaboloidShadows", false, true, "PARABOLOID_SHADOW_ONLY"),
                {{"CubicShadows", {{"FEATURE_USE_SHADOW_MAP_CUBIC", ""}}, cubic}}}),
        {{"POINT_OR_SPOT_LIGHT_ONLY", "1"}}));
  }

  {
    ProgramExpectation e;
    e.uniforms = {"uViewMatrix", "uProjectionMatrix", "uModelMatrix"};
    // A matrix attribute takes one location per column, so aInstanceMatrix at 4 fills 4 to 7. This
    // is why the rows further down have aPrevInstanceMatrix at 8 and aInstanceColor at 12.
    e.attributes = {{"aPosition", 0}, {"aInstanceMatrix", 4}};
    rows.push_back({"DepthOnlyBase", "Depth Only Shadowmap Shader (base)",
                    vertexFragment(kGBufferVs, "data/shadowmap.fs"), {{"DISABLE_TESSELLATION", "1"}}, true, e, {}});
  }
  {
    ProgramExpectation e;
    // The four displacement uniforms and the displacement texture are expected here but not in the
    // base row, which builds the same vertex and fragment files without the tessellation stages.
    e.uniforms = {"uViewMatrix", "uProjectionMatrix", "uModelMatrix", "uDisplacementType", "uDisplacementSteps",
                  "uDisplacementHeight", "uDisplacementStrength"};
    e.samplers = {{"uDisplacementTexture", -1}};
    e.attributes = {{"aPosition", 0}, {"aInstanceMatrix", 4}};
    rows.push_back({"DepthOnlyTessellated", "Depth Only Shadowmap Shader (tess)",
                    ShaderFiles{kGBufferVs, "data/shadowmap.fs", "", kGBufferCs, kGBufferEs, ""}, {}, true, e, {}});
  }
  {
    ProgramExpectation e;
    // The G-buffer units match those of lightLuminanceBase: 1, 4 and 8. The shadow maps are only
    // required to be active.
    e.samplers = {{"uGBuffer1", 1}, {"uGBuffer4", 4}, {"uGBufferDepth", 8}, {"uShadowMap[0]", -1}};
    e.uniforms = {"uLightIndex", "uSceneViewMatrix"};
    // This shader reads the records from storage buffers, where the light programs above read them
    // from uniform blocks.
    e.storageBlocks = {{"LightBuffer", 0}, {"CascadeBuffer", 1}};
    // For an array at the top of a storage block GL lists only the first element but reports the
    // stride directly, so no field of element 1 is needed. The 464 must equal the record length
    // used for drawLights, or the two paths would disagree about where light 1 begins.
    e.arrayStrides = {{"lights[0].type", 464}};
    rows.push_back({"PointLightShadowOnly", "PointLight ShadowOnly Shader",
                    vertexFragment(kFullscreen, "data/Lighting/ShadowBuffer.fs"),
                    {{"FEATURE_USE_SHADOW_MAP_PLANAR", "1"}}, true, e, {}});
  }
  {
    // Not mutated, so exactly one program is built and the mutator macros are not added.
    ProgramExpectation e;
    e.samplers = {{"uInputTexture", 0}};
    e.uniforms = {"uDirection"};
    e.attributes = {{"aPosition", 0}, {"aTexCoord", 1}};
    rows.push_back({"ShadowmapBlur", "Shadowmap Blur Shader", vertexFragment(kFullscreen, "data/blur.fs"), {}, false,
                    e, {}});
  }
  {
    ProgramExpectation e;
    // Only the first shadow matrix is looked up, so the check shows that the array is live but not
    // how long it is.
    e.uniforms = {"uShadowMatrices[0]", "uLightPosition", "uFarPlane", "uModelMatrix"};
    e.attributes = {{"aPosition", 0}, {"aInstanceMatrix", 4}};
    rows.push_back({"CubemapShadows", "Cubemap shadows",
                    ShaderFiles{"data/Shadows/cubemapShadows.vs", "data/Shadows/cubemapShadows.fs",
                                "data/Shadows/cubemapShadows.gs", "", "", ""},
                    {}, false, e, {}});
  }
  {
    // Mixes its own vertex and control files with the shared evaluation shader and the fragment
    // shader of the depth-only rows. A change to either shared file therefore has to keep this
    // program linking too.
    ProgramExpectation e;
    e.uniforms = {"uViewMatrix", "uLightNearPlane", "uLightFarPlane", "uParaboloidHemisphereDir"};
    e.attributes = {{"aPosition", 0}, {"aInstanceMatrix", 4}};
    rows.push_back({"ParaboloidShadowmap", "Paraboloid Shadowmap Shader",
                    ShaderFiles{"data/shadows/shaders/RenderParaboloidShadow.vs", "data/shadowmap.fs", "",
                                "data/shadows/shaders/RenderParaboloidShadow.cs", kGBufferEs, ""},
                    {{"FEATURE_USE_DUAL_PARABOLOID_PROJECTION", ""}, {"DISABLE_PREV_WORLD_MATRIX", "1"}}, true, e, {}});
  }
  {
    // The second unit carries the normals here; the samplers have their own names and numbers and
    // do not follow the uGBuffer scheme of the light shaders.
    ProgramExpectation e;
    e.samplers = {{"uWorldPosGbuffer", 0}, {"uNormalGbuffer", 1}};
    e.uniforms = {"uLightGridSizePx", "uLightViewMatrix", "uLightProjMatrix", "uLightPosition"};
    e.storageBlocks = {{"LightGrid", 0}, {"NodeBuffer", 1}};
    // The fields start at 0, 12, 16 and 20 and nodes are 32 bytes apart, so the next link of node
    // 1 lies at 32 + 12 = 44. Code that sizes the buffer or writes nodes has to use the same 32
    // bytes.
    e.bufferOffsets = {{"nodes[0].position", 0}, {"nodes[0].next", 12}, {"nodes[0].occluded", 16},
                       {"nodes[0].pixel", 20}};
    e.arrayStrides = {{"nodes[0].position", 32}};
    rows.push_back({"IzbConstruction", "IZB Construction CS",
                    ShaderFiles{"", "", "", "", "", "data/shadows/shaders/ConstructIZB.comp"}, {}, false, e, {}});
  }
  {
    // Expects LightGrid and NodeBuffer at the bindings of the construction pass, so the same
    // buffers can stay bound. The node layout is checked only in the construction row.
    ProgramExpectation e;
    e.uniforms = {"uLightGridSizePx"};
    e.storageBlocks = {{"LightGrid", 0}, {"NodeBuffer", 1}};
    rows.push_back({"IzbDebug", "IZB Debug Shader", vertexFragment(kFullscreen, "data/Shadows/Shaders/IZBDebug.fs"),
                    {}, false, e, {}});
  }
  {
    // Has vertex, tessellation, geometry and fragment stages at once, so their interfaces all have
    // to link together. It keeps the storage bindings of the construction pass.
    ProgramExpectation e;
    e.uniforms = {"uLightGridSizePx", "uLightPosition", "uViewMatrix", "uProjectionMatrix"};
    e.storageBlocks = {{"LightGrid", 0}, {"NodeBuffer", 1}};
    e.attributes = {{"aPosition", 0}, {"aInstanceMatrix", 4}};
    rows.push_back({"IzbVisibility", "IZB Visibility Shader",
                    ShaderFiles{kGBufferVs, "data/shadows/shaders/IZBVisibility.fs",
                                "data/shadows/shaders/IZBVisibility.gs", kGBufferCs, kGBufferEs, ""},
                    {}, true, e, {}});
  }
  {
    ProgramExpectation e;
    e.uniforms = {"uWindowSize"};
    // NodeBuffer is at 0 here, not at 1 as in the three rows before. Reusing the earlier binding
    // for this pass would leave the shader reading whatever buffer is bound at 0.
    e.storageBlocks = {{"NodeBuffer", 0}};
    rows.push_back({"IzbResolve", "IZB Resolve Shader",
                    vertexFragment(kFullscreen, "data/Shadows/Shaders/IZBResolve.fs"), {}, false, e, {}});
  }
  {
    ProgramExpectation e;
    e.samplers = {{"uDiffuseTexture", 0}};
    e.attributes = {{"aPosition", 0}, {"aTexCoord", 1}};
    rows.push_back({"BlitComposite", "Blit Composite Shader", vertexFragment(kFullscreen, "data/basicTexture.fs"), {},
                    false, e, {}});
  }
  {
    // Has neither samplers nor uniforms, so apart from the two attributes the row checks only that
    // the program builds.
    ProgramExpectation e;
    e.attributes = {{"aPosition", 0}, {"aTexCoord", 1}};
    rows.push_back({"BrdfLut", "BRDF lut shader", vertexFragment(kFullscreen, "data/brdf.fs"), {}, false, e, {}});
  }
  // Makes two rows that differ only in id, name and fragment file. The braced list compiles only
  // while its tuples have one common type, so a further entry must also consist of three string
  // literals.
  for (const auto& [id, name, fragment] :
       {std::tuple{"RenderToTexture", "RenderToTexture", "data/RenderTexture.frag"},
        std::tuple{"RenderToTextureRect", "RenderToTextureRect", "data/RenderTextureRect.frag"}}) {
    ProgramExpectation e;
    e.samplers = {{"renderedTexture", 0}};
    e.uniforms = {"uWidth", "uHeight", "uModelMatrix", "uBrightness", "uContrast", "uGamma", "uInvert"};
    e.attributes = {{"aPosition", 0}, {"aTexCoord", 1}};
    rows.push_back({id, name, vertexFragment("data/PassThroughvs.vert", fragment), {}, false, e, {}});
  }
  // The polygon-object G-buffer programs: the attribute layout of the mesh binding, the material
  // textures and the per-object values.
  {
    ProgramExpectation e;
    // The instance colour (location 12) is not read by the G-buffer.
    e.attributes = {{"aPosition", 0}, {"aTexCoord", 1},           {"aNormal", 2},
                    {"aTangent", 3},  {"aInstanceMatrix", 4}, {"aPrevInstanceMatrix", 8}};
    // The units stay unchecked: each material texture only has to be active.
    e.samplers = {{"uDiffuseTexture", -1}, {"uNormalTexture", -1}, {"uSpecularTexture", -1}, {"uMetalTexture", -1},
                  {"uEmissiveTexture", -1}, {"uGlossinessTexture", -1}, {"uClearCoatGlossinessTexture", -1},
                  {"uClearCoatNormalTexture", -1}, {"uHeightMap", -1}, {"uMaskTexture", -1}};
    // Any of these that gbuffer.fs or one of the vertex shaders stops reading fails all three rows
    // below, because the tessellated list starts as a copy of this one.
    e.uniforms = {"uViewMatrix", "uProjectionMatrix", "uPrevViewMatrix", "uModelMatrix", "uObjectId",
                  "uObjectIdBits", "uMaterialLookupTableCoordY", "uDiffuseColor", "uGlossiness", "uShaderworkflow",
                  "uTextureProjType", "uTexCoordRotationScale", "uTexCoordPosition", "uTextureTiling",
                  "uTextureOffset", "uTextureRepeat", "uTextureSeamlessRepeat", "uTextureProjectorMatrix"};
    // Copied before the displacement names are added, so that the two programs without
    // tessellation are not asked for them.
    ProgramExpectation tessellated = e;
    tessellated.uniforms.insert(tessellated.uniforms.end(), {"uDisplacementType", "uDisplacementSteps",
                                                             "uDisplacementHeight", "uDisplacementStrength"});
    tessellated.samplers.emplace_back("uDisplacementTexture", -1);
    // Has its own vertex shader and does not define DISABLE_TESSELLATION, although it has no
    // tessellation stages. The next row uses the shared vertex shader and needs the macro.
    rows.push_back({"Gbuffer", "Gbuffer Shader",
                    vertexFragment("data/PolygonObject/defaultgbuffer.vs", "data/PolygonObject/gbuffer.fs"), {}, true,
                    e, {}});
    rows.push_back({"PrimitiveGbuffer", "Primitive GbufferShader",
                    vertexFragment(kGBufferVs, "data/PolygonObject/gbuffer.fs"), {{"DISABLE_TESSELLATION", "1"}},
                    true, e, {}});
    // The same fragment shader as the two rows above, now fed by the evaluation stage. A varying
    // that gbuffer.fs starts to read has to be passed on by gbuffer.es as well.
    rows.push_back({"TessellatedGbuffer", "Tessellated GbufferShader",
                    ShaderFiles{kGBufferVs, "data/PolygonObject/gbuffer.fs", "", kGBufferCs, kGBufferEs, ""}, {},
                    true, tessellated, {}});
  }
  {
    // Shares cubemap.vs with the next row, so a change to that vertex shader shows up in both.
    ProgramExpectation e;
    e.samplers = {{"uEquirectangularEnvironment", -1}};
    e.uniforms = {"uProjectionMatrix", "uViewMatrix", "uEnvironmentAzimuthalRotationOffset"};
    e.attributes = {{"aPosition", 0}};
    rows.push_back({"EquirectToCubemap", "Equirect env to cubemap shader",
                    vertexFragment("data/cubemap.vs", "data/equiEnvToCubemap.fs"), {}, false, e, {}});
  }
  {
    ProgramExpectation e;
    e.samplers = {{"uEnvironmentCubemap", -1}};
    // Adds the width of the source map and the roughness to the two matrices; the rotation offset
    // of the previous program is not expected here.
    e.uniforms = {"uProjectionMatrix", "uViewMatrix", "uEnvironmentWidth", "uRoughness"};
    e.attributes = {{"aPosition", 0}};
    rows.push_back({"PrefilteredEnvironment", "Prefiltered Environment Shader",
                    vertexFragment("data/cubemap.vs", "data/preFilterEnvironment.fs"), {}, false, e, {}});
  }
  {
    ProgramExpectation e;
    // The two samplers need separate units even if a run uses only one, since GL does not allow
    // samplers of different types to refer to the same unit.
    e.samplers = {{"uInputTexture2D", 0}, {"uInputTexture3D", 1}};
    e.storageBlocks = {{"TextureHealth", 0}};
    // Two four-byte counters come first and the texel list starts right behind them at 8. A reader
    // of the buffer depends on these positions, and adding a counter would move the list.
    e.bufferOffsets = {{"nanCount", 0}, {"infCount", 4}, {"firstNanTexels[0]", 8}};
    rows.push_back({"TextureHealthChecker", "Texture Health Checker",
                    ShaderFiles{"", "", "", "", "", "data/Debug/TextureHealthChecker.comp"}, {}, false, e, {}});
  }
  {
    // The light records the culling reads, its cluster outputs and the uniforms the pass sets.
    ProgramExpectation e;
    // Names here must be live under both projections. What only one projection needs stands in
    // that projection's variants below.
    e.uniforms = {"uNearPlane", "uFarPlane", "uPos", "uNumLights", "uAttenuationThreshold", "uFilmOffset",
                  "uViewMatrix"};
    // Binding 1 is not expected here; elsewhere in the table it is where CascadeBuffer sits beside
    // LightBuffer.
    e.storageBlocks = {{"LightBuffer", 0}, {"VisibleLights", 2}, {"ClusterFlags", 3}};
    // Where a field also appears among the drawLights offsets the number is the same, for example
    // falloff at 224 and cosHalfOuterAngle at 272. Both describe one record, so a layout change
    // has to be made in both lists.
    e.bufferOffsets = {{"lights[0].type", 16},
                       {"lights[0].position", 32},
                       {"lights[0].direction", 64},
                       {"lights[0].customAttenuation", 212},
                       {"lights[0].attenuationMultiplier", 216},
                       {"lights[0].falloffType", 220},
                       {"lights[0].falloff", 224},
                       {"lights[0].clipFarEnabled", 248},
                       {"lights[0].clipFarRange", 256},
                       {"lights[0].cosHalfOuterAngle", 272}};
    e.arrayStrides = {{"lights[0].type", 464}};
    // The camera values are split by projection because the row's list is checked on each variant,
    // and the orthographic one is not expected to read a field of view.
    ProgramExpectation perspective;
    perspective.uniforms = {"uFovY", "uAspect", "uLightsDepthDistributionFactor"};
    ProgramExpectation orthographic;
    orthographic.uniforms = {"uCameraWidth", "uCameraHeight"};
    // Three variants without mutation give three programs. The last one shrinks both the workgroup
    // and the light list to 1, the smallest size, so that the macros are also tried at their lower
    // end.
    rows.push_back({"LightCulling", "Perspective Clustered Culling Shader",
                    ShaderFiles{"", "", "", "", "", "data/lightCulling.comp"},
                    {},
                    false,
                    e,
                    {{"Perspective", {{"THREADS_IN_WORKGROUP", "64"}, {"MAX_LIGHTS_PER_FROXEL", "64"}}, perspective},
                     {"Orthographic",
                      {{"THREADS_IN_WORKGROUP", "64"}, {"MAX_LIGHTS_PER_FROXEL", "64"}, {"ORTHOGRAPHIC_PROJECTION", ""}},
                      orthographic},
                     {"OneThreadOneLight", {{"THREADS_IN_WORKGROUP", "1"}, {"MAX_LIGHTS_PER_FROXEL", "1"}}, perspective}}});
  }
  {
    // Hemisphere SSAO: the occlusion shaders in view and world space, and the blur.
    ProgramExpectation e;
    e.samplers = {{"uGBuffer1", 0}, {"uGBufferDepth", 3}, {"noiseTexture", 4}};
    // sampleKernel is looked up at both ends. Element 255 has a location only if the active array
    // has at least 256 entries, so a shortened kernel fails here while sampleKernel[0] would still
    // be found.
    e.uniforms = {"normalMatrix", "projMatrix", "projMatrixInverse", "uIsOrtho", "width", "height", "power",
                  "radius", "sampleKernel[0]", "sampleKernel[255]", "numberOfSamples", "hemisphereOffset"};
    rows.push_back({"Ssao", "Ambient Occlusion Shader", vertexFragment(kFullscreen, "data/Passes/SSAO/ssao.fs"), {},
                    true, e, {}});
    // Starts from the view-space list to keep its three samplers and adds uGBuffer4 on the free
    // unit 2. The uniforms are then replaced as a whole, since appending could not remove the ones
    // this shader lacks.
    ProgramExpectation ws = e;
    ws.samplers.emplace_back("uGBuffer4", 2);
    // World space needs neither the normal matrix nor the inverse projection.
    ws.uniforms = {"viewMatrix", "projMatrix", "uIsOrtho", "width", "height", "power", "radius", "sampleKernel[0]",
                   "numberOfSamples", "hemisphereOffset"};
    rows.push_back({"SsaoWorldSpace", "Ambient Occlusion Shader WS",
                    vertexFragment(kFullscreen, "data/Passes/SSAO/ssao_ws.fs"), {}, true, ws, {}});
    ProgramExpectation blur;
    // The units are numbered afresh for this pass: uGBuffer1 moves from 0 to 1 and the depth from
    // 3 to 2. Bindings left over from the occlusion pass would therefore feed the wrong textures.
    blur.samplers = {{"SSAOTexture", 0}, {"uGBuffer1", 1}, {"uGBufferDepth", 2}};
    blur.uniforms = {"width", "height", "direction"};
    rows.push_back({"SsaoBlur", "SSAO Blur Shader", vertexFragment(kFullscreen, "data/Passes/SSAO/ssaoblur.fs"), {},
                    true, blur, {}});
  }
  {
    // Ground-truth AO: the single-pass variant, and the layered variant with its denoisers and
    // multi-bounce finish.
    ProgramExpectation v1;
    // Depth is on unit 2 here and unit 1 is not expected. Uniform names are matched letter by
    // letter, so their spelling has to be the one in the shader.
    v1.samplers = {{"uGBuffer1", 0}, {"uGBufferDepth", 2}};
    v1.uniforms = {"angleOffset", "spacialOffset", "viewsizediv", "normalMatrix", "projMatrix", "projMatrixInverse",
                   "height", "power", "radius"};
    rows.push_back({"GtaoV1", "GTAO Shader", vertexFragment(kFullscreen, "data/Passes/SSAO/gtao_1.fs"), {}, true, v1, {}});
    ProgramExpectation v2;
    // The layers take consecutive units from 3 upwards, so uDepth[0] is on 3 and layer n on 3 + n.
    v2.samplers = {{"uGBuffer1", 0}, {"noise", 2}, {"uDepth[0]", 3}};
    v2.uniforms = {"uRadius",      "uRadiusLimit", "uHorizonSearchSteps", "uFalloffStart", "uFalloffEnd",
                   "normalMatrix", "sampleParams", "invRes",              "uIsOrtho",      "uProjection",
                   "uInvProjection"};
    // Without room for layers the shader keeps the one layer of the G-buffer depth, whose count is
    // then a constant; with four, the count and the last layer's unit are live.
    ProgramExpectation fourLayers;
    // Layer 3 is expected on unit 3 + 3 = 6. It is listed only for this variant because the array
    // is shorter in the other.
    fourLayers.samplers = {{"uDepth[3]", 6}};
    fourLayers.uniforms = {"uDepthLayerCount"};
    // Two variants with four mutator combinations give eight programs. NoLayers adds no
    // expectation, yet uDepth[0] from the row is still checked on it.
    rows.push_back({"GtaoV2", "GTAO Shader", vertexFragment(kFullscreen, "data/Passes/SSAO/gtao_2.fs"), {}, true, v2,
                    {{"FourLayers", {{"GTAO_MAX_DEPTH_LAYERS", "4"}}, fourLayers},
                     {"NoLayers", {{"GTAO_MAX_DEPTH_LAYERS", "0"}}, {}}}});
    // The depth keeps unit 2 from the occlusion pass, while unit 0 now holds that pass's result.
    ProgramExpectation spatial;
    spatial.samplers = {{"gtao", 0}, {"uGBufferDepth", 2}};
    spatial.uniforms = {"nearPlane", "farPlane", "invRes", "uIsOrtho"};
    rows.push_back({"GtaoSpatial", "GTAO Spatial-Denoise Shader",
                    vertexFragment(kFullscreen, "data/Passes/SSAO/GTAO_SpatialDenoise.fs"), {}, true, spatial, {}});
    ProgramExpectation temporal;
    // Current and previous depth are separate samplers on 3 and 4. Swapping the two would pass a
    // test for presence alone, so both units are pinned.
    temporal.samplers = {{"historyBuffer", 0}, {"currIteration", 1}, {"uGBufferDepth", 3}, {"prevDepthBuffer", 4}};
    temporal.uniforms = {"matCurrViewInv", "matPrevView", "matProj", "uInvProjection", "uHasHistory"};
    rows.push_back({"GtaoTemporal", "GTAO Temporal-Denoise Shader",
                    vertexFragment(kFullscreen, "data/Passes/SSAO/GTAO_TemporalDenoise.fs"), {}, true, temporal, {}});
    ProgramExpectation post;
    // The multi-bounce step needs the surface colour besides the occlusion, hence the albedo on
    // unit 0.
    post.samplers = {{"gbufferAlbedo", 0}, {"singleBounceAO", 1}};
    post.uniforms = {"uPower"};
    rows.push_back({"GtaoPostProcess", "GTAO AO-PostProcess Shader",
                    vertexFragment(kFullscreen, "data/Passes/SSAO/GTAO_PostProcess.fs"), {}, true, post, {}});
  }
  {
    // Neural-network AO: the G-buffer on units 0 and 2, the four filter images on units 6 to 9.
    ProgramExpectation e;
    e.samplers = {{"uGBuffer1", 0}, {"uGBufferDepth", 2}, {"_F0Tex", 6}, {"_F1Tex", 7}, {"_F2Tex", 8}, {"_F3Tex", 9}};
    e.uniforms = {"normalMatrix", "projMatrix", "projMatrixInverse", "width", "height", "power", "radius"};
    rows.push_back({"Nnao", "NNAO Shader", vertexFragment(kFullscreen, "data/Passes/SSAO/nnao.fs"), {}, true, e, {}});
  }
  {
    // Depth peels: the peel with and without tessellation, and the half-size down-sample.
    ProgramExpectation e;
    // One expectation serves both forms. It names no displacement uniform, so for the tessellated
    // program the row does not show whether displacement is live.
    e.samplers = {{"uPrevDepthPeel", 0}};
    e.uniforms = {"uHasPrevDepthPeel", "uViewMatrix", "uProjectionMatrix", "uModelMatrix"};
    e.attributes = {{"aPosition", 0}, {"aInstanceMatrix", 4}};
    // Both peel rows carry the name "Depth Peel"; only the id tells them apart in the test names.
    rows.push_back({"DepthPeel", "Depth Peel", vertexFragment(kGBufferVs, "data/depthPeel.fs"),
                    {{"DISABLE_TESSELLATION", "1"}}, true, e, {}});
    rows.push_back({"DepthPeelTessellated", "Depth Peel",
                    ShaderFiles{kGBufferVs, "data/depthPeel.fs", "", kGBufferCs, kGBufferEs, ""}, {}, true, e, {}});
    ProgramExpectation down;
    // Kept apart from the peel because this full-screen pass has neither the matrices nor the
    // instance attributes.
    down.samplers = {{"uSourceDepth", 0}};
    rows.push_back({"DownSampleDepth", "Down-Sample Depth", vertexFragment(kFullscreen, "data/downSampleDepth.fs"), {},
                    true, down, {}});
  }
  {
    // The Hi-Z pyramid (copy with the reverse-depth variants, reduction) and its visibility chain.
    ProgramExpectation copy;
    // The copy is mutated and the reduction below is not, so the copy is built four times and the
    // reduction once.
    copy.samplers = {{"uDepthTexture", 0}};
    rows.push_back({"HiZCopy", "HiZPass Copy Shader", vertexFragment(kFullscreen, "data/hizPass_copy.fs"), {}, true,
                    copy, {}});
    ProgramExpectation mip;
    mip.samplers = {{"uDepthTexture", 0}};
    rows.push_back({"HiZMip", "HiZPass Mip Shader", vertexFragment(kFullscreen, "data/hizPass_mip.fs"), {}, false, mip,
                    {}});
    ProgramExpectation visibility;
    // Both textures are read in the same draw, so they sit on different units; uCurrentMip selects
    // the level the pass works on.
    visibility.samplers = {{"uDepthTexture", 0}, {"uVisibilityTexture", 1}};
    visibility.uniforms = {"uCurrentMip"};
    rows.push_back({"HiZVisibility", "Hi-Z Visibility Pass Shader",
                    vertexFragment(kFullscreen, "data/hizPass_visibility.fs"), {}, false, visibility, {}});
    // The fragment file comes back below with basicColor.vs. It therefore has to link with the
    // full-screen vertex shader as well as with the one that transforms geometry.
    ProgramExpectation color;
    color.uniforms = {"uColor"};
    rows.push_back({"BasicColor", "Hi-Z Visibility Clear Shader", vertexFragment(kFullscreen, "data/basicColor.fs"),
                    {}, false, color, {}});
  }
  {
    // Subsurface scattering: the diffuse gather and the blur in its perspective and orthographic forms.
    ProgramExpectation diffuse;
    // The material table is on unit 1 and the light inputs follow on 2 and 3. The blur below keeps
    // the first two units and gives 2 to the gathered light.
    diffuse.samplers = {{"uGBuffer2", 0}, {"uMaterialLookupTable", 1}, {"uDirectDiffuseLight", 2},
                        {"uIndirectDiffuseLight", 3}};
    rows.push_back({"SssDiffuse", "SubSurfaceScattering Pre Shader", vertexFragment(kFullscreen, "data/SSS/sssDiffuse.fs"),
                    {}, false, diffuse, {}});
    ProgramExpectation blur;
    blur.samplers = {{"uGBuffer2", 0},
                     {"uMaterialLookupTable", 1},
                     {"uDiffuseLight", 2},
                     {"uDepthTexture", 3},
                     {"uDirectSpecularEmissiveLight", 4}};
    // The plane distances are needed under both projections, while the field of view and the
    // camera size each belong to one variant.
    blur.uniforms = {"uNearPlane", "uFarPlane"};
    ProgramExpectation perspective;
    perspective.uniforms = {"uFov"};
    ProgramExpectation orthographic;
    orthographic.uniforms = {"uCameraWidthHeight"};
    // Mutated with two variants, so eight programs are built from this one fragment file, besides
    // the pass-through below.
    rows.push_back({"SssBlur", "SubSurfaceScattering Blur Shader", vertexFragment(kFullscreen, "data/SSS/sssBlur.fs"), {},
                    true, blur,
                    {{"Perspective", {}, perspective}, {"Orthographic", {{"ORTHOGRAPHIC_PROJECTION", ""}}, orthographic}}});
    ProgramExpectation passThrough;
    // Built from the blur's own file with one extra macro. The two inputs it keeps stay on units 2
    // and 4, the same as in the blur, so the caller can bind them in one way for both programs.
    passThrough.samplers = {{"uDiffuseLight", 2}, {"uDirectSpecularEmissiveLight", 4}};
    rows.push_back({"SssPassThrough", "SubSurfaceScattering Pass-Through Shader",
                    vertexFragment(kFullscreen, "data/SSS/sssBlur.fs"), {{"SSS_PASS_THROUGH", ""}}, false, passThrough,
                    {}});
  }
  {
    // Screen-space reflections: the ray march, its depth-range chain, the convolution blur and the
    // compose.
    ProgramExpectation march;
    // Here the G-buffer number equals the unit for uGBuffer1 and uGBuffer2. The compose pass at
    // the end of this block shifts them by one.
    march.samplers = {{"uGBuffer1", 1},     {"uGBuffer2", 2},           {"uGBufferDepth", 6},
                      {"uMaterialLookupTable", 7}, {"uDepthRangeTexture", 9}};
    // Each member of a uniform struct counts as a uniform of its own and is looked up by its full
    // dotted name. A member the shader stops reading disappears alone, while the rest of the
    // struct stays.
    march.uniforms = {"uViewMatrix",
                      "uViewTextureSpaceProjection",
                      "uProjection",
                      "uInvProjection",
                      "uModelMatrix",
                      "uDepthRangeLevelCount",
                      "uSsrrDdaSettings.maxRayDistance",
                      "uSsrrDdaSettings.pixelStrideZCutoff",
                      "uSsrrDdaSettings.pixelZSize",
                      "uSsrrDdaSettings.iterations",
                      "uSsrrDdaSettings.pixelStride",
                      "uSsrrDdaSettings.binaryIterations",
                      "uSsrrDdaSettings.jitterFactor",
                      "uSsrrDdaSettings.projectionParams",
                      "uSsrrDdaSettings.renderSize",
                      "uSsrrDdaSettings.invRenderSize"};
    march.attributes = {{"aPosition", 0}};
    rows.push_back({"SsrrMain", "SSRR Main", vertexFragment("data/ssrr/ssrr.vs", "data/ssrr/ssrr.fs"), {}, true, march, {}});
    ProgramExpectation range;
    // Reads only three members of the settings struct that the march uses. Members it does not
    // read would have no location, so the list cannot simply be copied from the march.
    range.samplers = {{"uGBufferDepth", 0}, {"uBackfaceDepthTexture", 1}};
    range.uniforms = {"uProjection", "uSsrrDdaSettings.pixelZSize", "uSsrrDdaSettings.projectionParams",
                      "uSsrrDdaSettings.renderSize"};
    rows.push_back({"SsrrDepthRange", "SSRR Depth Range", vertexFragment(kFullscreen, "data/ssrr/ssrrDepthRange.fs"), {},
                    true, range, {}});
    ProgramExpectation rangeMip;
    // The reduction samples the range texture on unit 0, not on 9 as the march does.
    rangeMip.samplers = {{"uDepthRangeTexture", 0}};
    rows.push_back({"SsrrDepthRangeMip", "SSRR Depth Range Mip",
                    vertexFragment(kFullscreen, "data/ssrr/ssrrDepthRangeMip.fs"), {}, false, rangeMip, {}});
    ProgramExpectation blur;
    // One program serves both blur directions, since the direction is a uniform and not a macro.
    blur.samplers = {{"uImage", 0}};
    blur.uniforms = {"uTextureLod", "uBlurDirection", "uInvSrcSize"};
    rows.push_back({"SsrrBlur", "SSRR Blur Shader", vertexFragment(kFullscreen, "data/ssrr/ssrrBlur.fs"), {}, false, blur,
                    {}});
    ProgramExpectation compose;
    // Each G-buffer image sits one unit above its own number, from uGBuffer0 on 1 to uGBuffer4 on
    // 5, because the material table takes unit 0. Unit 6 is not expected.
    compose.samplers = {{"uMaterialLookupTable", 0}, {"uGBuffer0", 1},        {"uGBuffer1", 2},
                        {"uGBuffer2", 3},           {"uGBuffer3", 4},        {"uGBuffer4", 5},
                        {"uBrdfTexture", 7},        {"uReflectionBuffer", 8}, {"uConvolutionTexture", 9},
                        {"uVisibilityTexture", 10}};
    compose.uniforms = {"uCameraPosition",    "uViewMatrix",        "uSsrScreenEdgeFade",   "uSsrTravelFade",
                        "uConvolutionWidth", "uConvolutionHeight", "uHasVisibilityTexture", "uIsOrthographic"};
    rows.push_back({"SsrrCompose", "SSRR Compose", vertexFragment(kFullscreen, "data/ssrr/ssrrCompose.fs"), {}, false,
                    compose, {}});
  }
  {
    ProgramExpectation e;
    // Both rows use the same vertex shader and list, so each fragment shader has to read uColor.
    e.uniforms = {"uColor", "uModelMatrix", "uViewMatrix", "uProjectionMatrix"};
    e.attributes = {{"aPosition", 0}};
    rows.push_back({"RendererBasicColor", "BasicColorShader", vertexFragment("data/basicColor.vs", "data/basicColor.fs"),
                    {}, false, e, {}});
    rows.push_back({"RendererBasicColorGbuffer", "BasicColorShader::GBuffer",
                    vertexFragment("data/basicColor.vs", "data/basicColor_gbuffer.fs"), {}, false, e, {}});
  }
  {
    ProgramExpectation e;
    e.uniforms = {"uViewMatrix", "uProjectionMatrix", "uModelMatrix"};
    // The mask is the one material texture expected here.
    e.samplers = {{"uMaskTexture", -1}};
    e.attributes = {{"aPosition", 0}, {"aInstanceMatrix", 4}};
    rows.push_back({"BackfaceDepth", "Backface Depth", vertexFragment(kGBufferVs, "data/backfaceDepth.fs"),
                    {{"DISABLE_TESSELLATION", "1"}}, true, e, {}});
    // Repeats the row above with the tessellation stages in place of the DISABLE_TESSELLATION
    // macro, and with the same expectation.
    rows.push_back({"BackfaceDepthTessellated", "Backface Depth",
                    ShaderFiles{kGBufferVs, "data/backfaceDepth.fs", "", kGBufferCs, kGBufferEs, ""}, {}, true, e, {}});
  }
  {
    // The copy and swizzling blit of the exports and the output merger.
    ProgramExpectation e;
    // The variant maps "rrr" onto "rgb", so red goes to each colour channel. It adds no
    // expectation, as a swizzle changes no name.
    e.samplers = {{"uColorBuffer", 0}};
    e.uniforms = {"uModelMatrix"};
    rows.push_back({"FullscreenCopy", "Multi-Pass Blit Shader", vertexFragment(kFullscreen, "data/fullscreen.fs"), {},
                    false, e, {{"GreyFromRed", {{"SWIZZLE_DEST", "rgb"}, {"SWIZZLE_SRC", "rrr"}}, {}}}});
  }
  {
    // The multi-pass exports: full-screen conversions and the two geometry masks.
    const auto single = [&rows](const char* id, const char* name, const char* file, const char* sampler,
                                bool isMutated) {
      // Appends one full-screen row through the captured list. It fits passes whose only
      // expectation is one sampler on unit 0; anything with more inputs or with uniforms is
      // written out below.
      ProgramExpectation e;
      e.samplers = {{sampler, 0}};
      rows.push_back({id, name, vertexFragment(kFullscreen, file), {}, isMutated, e, {}});
    };
    // Of the three, only the depth export is mutated.
    single("ExportDepth", "Export Depth Shader", "data/exportDepthBuffer.fs", "uDepthBuffer", true);
    single("ExportUvs", "Export uv Shader", "data/exportUvs.fs", "uLutTexture", false);
    single("ExportEmission", "Export Emissive Shader", "data/exportEmission.fs", "uGBuffer5", false);
    ProgramExpectation normals;
    // The object ids are a second input on unit 1, so the helper above does not fit.
    normals.samplers = {{"uNormals", 0}, {"uObjectIds", 1}};
    rows.push_back({"ExportNormals", "Flip Normals Shader", vertexFragment(kFullscreen, "data/exportFlipNormals.fs"),
                    {}, true, normals, {}});
    ProgramExpectation shadow;
    // The texture has the name of the point light's shadow buffer but sits on unit 0 here, not on
    // 12.
    shadow.samplers = {{"uShadowBuffer", 0}};
    shadow.uniforms = {"uShadowLightContribution"};
    rows.push_back({"ExportShadows", "Export Shadow Shader", vertexFragment(kFullscreen, "data/exportShadows.fs"), {},
                    false, shadow, {}});
    ProgramExpectation refraction;
    // The exporter binds them at 0 to 5 and 7 when it draws.
    refraction.samplers = {{"accumulationTexture", -1},      {"reflectionTexture", -1},
                           {"modulationTexture", -1},        {"refractionOpacityTexture", -1},
                           {"envRefractionTexture", -1},     {"transmissiveTexture", -1},
                           {"backgroundTexture", -1}};
    refraction.uniforms = {"backgroundTextureMaxLod", "uPixelPerDeviation"};
    rows.push_back({"ExportRefraction", "Export Refraction Shader",
                    vertexFragment(kFullscreen, "data/exportRefraction.fs"), {}, false, refraction, {}});
    ProgramExpectation mask;
    // Built only with the tessellation stages. It is not mutated, unlike the G-buffer programs
    // that use the same vertex shader.
    mask.uniforms = {"uColor", "uViewMatrix", "uProjectionMatrix", "uModelMatrix"};
    mask.attributes = {{"aPosition", 0}};
    rows.push_back({"IdMask", "Id Mask Shader",
                    ShaderFiles{kGBufferVs, "data/PolygonObject/maskedGbuffer.fs", "", kGBufferCs, kGBufferEs, ""}, {},
                    false, mask, {}});
    ProgramExpectation instance;
    // The colour is at location 12, just after two instance matrices of four columns each from 4
    // and 8. The G-buffer rows do not expect it; this program does and is built with
    // OPT_WITH_INST_COLORS.
    instance.uniforms = {"uViewMatrix", "uProjectionMatrix"};
    instance.attributes = {{"aPosition", 0}, {"aInstanceColor", 12}};
    rows.push_back({"InstanceColor", "Instance Color Shader",
                    ShaderFiles{kGBufferVs, "data/PolygonObject/instanceColor.fs", "", kGBufferCs, kGBufferEs, ""},
                    {{"OPT_WITH_INST_COLORS", "1"}}, false, instance, {}});
  }
  {
    ProgramExpectation resolve;
    // The same seven textures and two uniforms as in the ExportRefraction row, but from another
    // fragment file. The lists are separate, so a change to one shader is made in its own row.
    resolve.samplers = {{"accumulationTexture", -1},  {"reflectionTexture", -1},   {"modulationTexture", -1},
                        {"refractionOpacityTexture", -1}, {"envRefractionTexture", -1}, {"transmissiveTexture", -1},
                        {"backgroundTexture", -1}};
    resolve.uniforms = {"backgroundTextureMaxLod", "uPixelPerDeviation"};
    rows.push_back({"PoitBlending", "POIT Blending", vertexFragment(kFullscreen, "data/Transparency/poitBlending.fs"),
                    {}, false, resolve, {}});
    ProgramExpectation accumulation;
    accumulation.samplers = {{"uGBuffer2", -1}, {"uGBuffer4", -1}};
    accumulation.uniforms = {"uOpacity", "uTransmissionColor", "uViewMatrix", "uProjectionMatrix"};
    accumulation.attributes = {{"aPosition", 0}};
    // Each transparency variant reads the light and cascade records from storage, whether or not
    // it uses clusters.
    accumulation.storageBlocks = {{"LightBuffer", 0}, {"CascadeBuffer", 1}};
    const MacroDefinitions shadows{{"FEATURE_USE_SHADOW_MAP_PLANAR", ""},
                                   {"FEATURE_USE_SHADOW_MAP_ARRAY", ""},
                                   {"FEATURE_BIND_ALL_SHADOW_MAPS", ""}};
    // Builds one variant from the shared shadow macros and its own. The two flags are not derived
    // from the macros: a caller passes `clustered` with USE_CLUSTERED_LIGHTS and `media` with
    // FEATURE_VOLUMETRICS, and a mismatch makes the test look for names the program does not have.
    const auto variant = [&](const std::string& name, const MacroDefinitions& extra, bool clustered, bool media) {
      MacroDefinitions macros = shadows;
      macros.insert(extra.begin(), extra.end());
      ProgramExpectation e;
      // Asking for element 6 requires at least seven active shadow maps, which a lookup of element
      // 0 would not show.
      e.samplers = {{"uShadowMap[6]", -1}, {"uLTC_Data", -1}};
      // The extra extinction draws add only the lights' correction: no environment, no refraction.
      if (extra.count("ONLY_VOLUMETRIC_EXTINCTION") == 0) {
        e.samplers.emplace_back("uBrdfTexture", -1);
        e.samplers.emplace_back("uEnvironmentCubemap", -1);
        // This assignment replaces the list, so it must come before the additions below; placed
        // after them it would drop the cluster and media names.
        e.uniforms = {"uThickness", "uEtaRatio", "uCollimation", "uEnvironmentMatrix", "uAmbientColor"};
      }
      // The two ways of finding lights exclude each other: clusters bring the visible-light list
      // and its sizes, the plain loop needs only the light count.
      if (clustered) {
        e.storageBlocks.emplace_back("VisibleLights", 2);
        e.uniforms.emplace_back("uLightClusterSize");
        e.uniforms.emplace_back("uMaxLightsPerCluster");
      } else {
        e.uniforms.emplace_back("uLightCount");
      }
      if (media) {
        // ExtinctionPass is at 3 here, while the scattering row expects it at 4, because
        // ClusterFlags takes 3 there.
        e.storageBlocks.emplace_back("ExtinctionPass", 3);
        e.samplers.emplace_back("extinctionmaps[0]", -1);
        e.uniforms.emplace_back("uNumExtinguishedLights");
      }
      return ShaderVariantRow{name, macros, e};
    };
    // One slot makes extinctionmaps an array of length one, which matches the single element
    // expected above.
    const MacroDefinitions volumetrics{{"USE_CLUSTERED_LIGHTS", ""}, {"FEATURE_VOLUMETRICS", ""},
                                       {"NUM_EXTINCTION_MAP_SLOTS", "1"}};
    // The larger macro sets grow by copying a smaller one and adding a key. A macro added to the
    // volumetric base thus reaches the extinction and orthographic sets as well.
    MacroDefinitions extinctionOnly = volumetrics;
    extinctionOnly["ONLY_VOLUMETRIC_EXTINCTION"] = "";
    MacroDefinitions orthographicVolumetrics = volumetrics;
    orthographicVolumetrics["ORTHOGRAPHIC_PROJECTION"] = "";
    MacroDefinitions orthographicExtinction = extinctionOnly;
    orthographicExtinction["ORTHOGRAPHIC_PROJECTION"] = "";
    std::vector<ShaderVariantRow> variants{
        variant("NoClustering", {}, false, false),
        variant("PerspectiveClustering", {{"USE_CLUSTERED_LIGHTS", ""}}, true, false),
        variant("PerspectiveVolumetrics", volumetrics, true, true),
        variant("PerspectiveVolumetricsOnlyExtinction", extinctionOnly, true, true),
        variant("OrthographicClustering", {{"USE_CLUSTERED_LIGHTS", ""}, {"ORTHOGRAPHIC_PROJECTION", ""}}, true, false),
        variant("OrthographicClusteringWithVolumetrics", orthographicVolumetrics, true, true),
        variant("OrthographicVolumetricsOnlyExtinction", orthographicExtinction, true, true),
    };
    // Seven variants with four mutator combinations give 28 programs.
    rows.push_back({"PhenomenologicalOit", "Phenomenological OIT",
                    vertexFragment(kGBufferVs, "data/Transparency/phenomenomical.fs"), {{"DISABLE_TESSELLATION", "1"}},
                    true, accumulation, variants});
    // Only two of the variants are repeated with tessellation, which gives eight programs.
    rows.push_back({"PhenomenologicalOitTessellated", "Phenomenological OIT (tessellated)",
                    ShaderFiles{kGBufferVs, "data/Transparency/phenomenomical.fs", "", kGBufferCs, kGBufferEs, ""}, {},
                    true, accumulation, {variant("NoClustering", {}, false, false),
                                         variant("PerspectiveVolumetrics", volumetrics, true, true)}});
  }
  {
    // The export colour tuner and the window presenter share the colour-correction uniforms.
    ProgramExpectation e;
    // The plain texture and the two grading tables each need their own unit. The list serves both
    // programs, so each uniform below has to be live in both fragment shaders.
    e.samplers = {{"uColorBuffer", 0}, {"uColorGradingLut", 1}, {"uColorGradingCubeLut", 2}};
    e.uniforms = {"uOutputColorProfile", "uGamma", "uColorCorr.enable", "uColorCorr.blendFactor",
                  "uColorCorr.saturation", "uColorCorr.useBlueChannel", "uColorCorr.invert",
                  "uColorCorr.uUseColorGradingLut", "uColorGradingLutWidth"};
    rows.push_back({"ColorCorrectionExport", "Color-Correction Export Shader",
                    vertexFragment(kFullscreen, "data/ApplyColorCorrections.fs"), {}, false, e, {}});
    ProgramExpectation clip;
    // Offset and scale are expected only where clipping is on. They stand in that variant because
    // the other two would fail on them.
    clip.uniforms = {"uClipOffset", "uClipScale"};
    // Plain leaves APPLY_CLIP and NAN_INF_OVERLAY undefined, while ClipOff defines both as 0, so
    // the shader has to accept either way of switching them off.
    rows.push_back({"OutputPresenter", "FullScreenShader", vertexFragment(kFullscreen, "data/OutputPresenter.fs"),
                    {{"SWIZZLE_DEST", "rgba"}, {"SWIZZLE_SRC", "rgba"}}, false, e,
                    {{"Plain", {}, {}},
                     {"ClipOff", {{"APPLY_CLIP", "0"}, {"NAN_INF_OVERLAY", "0"}}, {}},
                     {"ClipAndOverlay", {{"APPLY_CLIP", "1"}, {"NAN_INF_OVERLAY", "1"}, {"SWIZZLE_SRC", "rrra"}}, clip}}});
    ProgramExpectation cubeToEquirect;
    // The unit is left open; the texture only has to be active.
    cubeToEquirect.samplers = {{"uCubeMap", -1}};
    cubeToEquirect.uniforms = {"uClipLong", "uClipLat", "uLongAngleLimits", "uLatAngleLimits"};
    rows.push_back({"CubeToEquirect", "CubeToEquirectShader",
                    vertexFragment(kFullscreen, "data/Spherical/cubeToEquirect.fs"), {}, false, cubeToEquirect, {}});
    ProgramExpectation sliceToEquirect;
    sliceToEquirect.samplers = {{"uCubeSlice", -1}};
    // Takes one face at a time, so unlike the cube version it needs to know which face it has, and
    // it also has the clip uniforms.
    sliceToEquirect.uniforms = {"uCubeFace", "uClipLong", "uClipLat", "uLongAngleLimits", "uLatAngleLimits",
                                "uApplyClip", "uClipOffset", "uClipScale"};
    rows.push_back({"SliceToEquirect", "SliceToEquirectShader",
                    vertexFragment(kFullscreen, "data/Spherical/sliceToEquirect.fs"), {}, false, sliceToEquirect, {}});
    ProgramExpectation blend;
    // Two inputs of the same kind are easy to exchange, which would reverse the weight, so the
    // test fixes A on 0 and B on 1.
    blend.samplers = {{"uInputTextureA", 0}, {"uInputTextureB", 1}};
    blend.uniforms = {"uWeight"};
    rows.push_back({"TextureBlend", "Output Merger Blend Shader", vertexFragment(kFullscreen, "data/TextureBlend.fs"),
                    {}, false, blend, {}});
  }
  {
    // The post passes: fog, the four tone-mapping operators, the bloom chain, both FXAA shaders and the
    // depth-of-field blur.
    ProgramExpectation fog;
    // Unit 1 is not expected between the image and the two G-buffer textures.
    fog.samplers = {{"uImage", 0}, {"uGBuffer2", 2}, {"uGBuffer4", 3}};
    fog.uniforms = {"uCameraPosition", "uFogColor",  "uFogFalloffType", "uFogDensity",
                    "uFogDistance",    "uFogHeightFalloffType", "uFogHeight", "uFogBackgroundStrength"};
    rows.push_back({"SimpleFog", "Simple Fog", vertexFragment(kFullscreen, "data/simpleFog.fs"), {}, false, fog, {}});
    ProgramExpectation tonemap;
    // The four operators share this list, so each must keep all five uniforms live, including the
    // ones its own curve might not seem to need.
    tonemap.samplers = {{"uColorBuffer", 0}};
    tonemap.uniforms = {"uExposure", "uWhitePoint", "uBlackPoint", "uTonemappingEnabled", "uTonemappingColorspaceHSV"};
    // The pass builds them without definitions; the gamma variant shows the encoding step compiles.
    const std::vector<ShaderVariantRow> gamma = {{"base", {}, {}}, {"DisplayGamma", {{"PRYD_DISPLAY_GAMMA", "2.2"}}, {}}};
    // The gamma list names a plain variant itself, because the test adds one only to an empty
    // list. Each operator is thus built twice.
    rows.push_back({"TonemapLinear", "Tonemap & Gamma Shader - Linear",
                    vertexFragment(kFullscreen, "data/ToneMapping/LinearTonemapGamma.fs"), {}, false, tonemap, gamma});
    rows.push_back({"TonemapExponential", "Tonemap & Gamma Shader - Exponential",
                    vertexFragment(kFullscreen, "data/ToneMapping/ExponentialTonemapGamma.fs"), {}, false, tonemap,
                    gamma});
    rows.push_back({"TonemapReinhard", "Tonemap & Gamma Shader - Reinhard",
                    vertexFragment(kFullscreen, "data/ToneMapping/ReinhardTonemapGamma.fs"), {}, false, tonemap, gamma});
    rows.push_back({"TonemapFilmic", "Tonemap & Gamma Shader - Filmic",
                    vertexFragment(kFullscreen, "data/ToneMapping/FilmicTonemapGamma.fs"), {}, false, tonemap, gamma});
    ProgramExpectation down;
    // The source keeps the name uImage and unit 0 through the bloom steps, and the second input,
    // where there is one, goes on unit 1.
    down.samplers = {{"uImage", 0}};
    down.uniforms = {"uTargetSize", "uSourceSize", "uApplyTonemapping"};
    rows.push_back({"BloomDownsample", "Bloom Downsampling", vertexFragment(kFullscreen, "data/bloom_downsample.fs"), {},
                    false, down, {}});
    ProgramExpectation up;
    up.samplers = {{"uImage", 0}, {"uPrevUpsampledImage", 1}};
    // uHasUpsampledImage lets one program run with or without an earlier result. The sampler for
    // that result must be active either way.
    up.uniforms = {"uInnerWeight", "uOuterWeight", "uHasUpsampledImage", "uPrevSize", "uTargetSize"};
    rows.push_back({"BloomUpsample", "Bloom Upsampling", vertexFragment(kFullscreen, "data/bloom_upsample.fs"), {},
                    false, up, {}});
    ProgramExpectation add;
    add.samplers = {{"uImage", 0}, {"uGlow", 1}};
    add.uniforms = {"uIntensity"};
    rows.push_back({"BloomAdd", "Bloom Add", vertexFragment(kFullscreen, "data/bloom_add.fs"), {}, false, add, {}});
    ProgramExpectation fxaa;
    // Both FXAA versions take the same input and size uniforms, so one list checks the two files.
    fxaa.samplers = {{"uInputTexture", 0}};
    fxaa.uniforms = {"uWidth", "uHeight"};
    rows.push_back({"Fxaa2", "FXAA 2 Shader", vertexFragment(kFullscreen, "data/fxaa.fs"), {}, false, fxaa, {}});
    rows.push_back(
        {"Fxaa311", "FXAA 3.11 Shader", vertexFragment(kFullscreen, "data/fxaa311Main.fs"), {}, false, fxaa, {}});
    ProgramExpectation dof;
    // Colour is on 0, depth on 1 and the source on 3; unit 2 is not expected.
    dof.samplers = {{"uColorTexture", 0}, {"uDepthTexture", 1}, {"uSourceTexture", 3}};
    dof.uniforms = {"uApertureDiameter", "uFocalLength",    "uFocussedPlane",      "uSensorSize",
                    "uFarPlane",         "uNearPlane",      "uMaxCoc",             "uNumSamples",
                    "uDofStep",          "uIsOrthographic", "uMillimetresPerUnit"};
    // Mutated: the reverse-Z definition switches the depth linearisation.
    rows.push_back({"DepthOfFieldBlur", "DOF Blur Shader", vertexFragment(kFullscreen, "data/depthOfFieldBlur.fs"), {},
                    true, dof, {}});
  }
  {
    // The motion-blur chain: velocity (reverse-Z mutated), halvings, tiles, neighbours and both
    // reconstructions.
    ProgramExpectation velocity;
    // The opaque pair is on 0 and 1 and the transparent pair on 2 and 3, with uHasTransparency
    // live beside them.
    velocity.samplers = {{"uVelocityBuffer", 0}, {"uDepthBuffer", 1}, {"uTransparentVelocity", 2},
                         {"uTransparentDepthBuffer", 3}};
    velocity.uniforms = {"uVelocityScale", "uVelocityTexelSize", "uCameraPlanes", "uBlurRadius", "uRcpBlurRadius",
                         "uHasTransparency"};
    rows.push_back({"MotionBlurTileVelocity", "Motion Blur::TileVelocity",
                    vertexFragment(kFullscreen, "data/TileVelocity.fs"), {}, true, velocity, {}});
    ProgramExpectation halving;
    // The three tile passes from here on read uTileTexture on unit 0, so the output of one can be
    // bound the same way for the next.
    halving.samplers = {{"uTileTexture", 0}};
    halving.uniforms = {"uTileTexelSize", "uMaxBlurRadius", "uApplyMaxBlurRadius"};
    rows.push_back({"MotionBlurTileBlur4", "Motion Blur::TileBlur4", vertexFragment(kFullscreen, "data/TileMax.fs"), {},
                    false, halving, {}});
    ProgramExpectation tile;
    tile.samplers = {{"uTileTexture", 0}};
    // Offset and loop count are uniforms, so the number of samples per tile is not fixed by a
    // macro.
    tile.uniforms = {"uTileTexelSize", "uTileMaxOffset", "uTileMaxLoop"};
    rows.push_back({"MotionBlurTileBlur10", "Motion Blur::TileBlur10", vertexFragment(kFullscreen, "data/TileMax10.fs"),
                    {}, false, tile, {}});
    ProgramExpectation neighbor;
    neighbor.samplers = {{"uTileTexture", 0}};
    // Called uTexelSize here and uTileTexelSize in the two passes before. Setting the old name
    // would have no effect, as GL ignores a location of -1.
    neighbor.uniforms = {"uTexelSize"};
    rows.push_back({"MotionBlurTileNeighbor", "Motion Blur::TileNeighbor",
                    vertexFragment(kFullscreen, "data/TileNeighborMax.fs"), {}, false, neighbor, {}});
    ProgramExpectation reconstruction;
    // The neighbour result comes in on unit 2, after the colour and its velocity.
    reconstruction.samplers = {{"uColorTexture", 0}, {"uVelocityTexture", 1}, {"uNeighborMaxTexture", 2}};
    // "uNeighborTexelSize" is set too but the nearest lookup of a tile needs no texel size.
    reconstruction.uniforms = {"uColorTexelSize", "uVelocityTexelSize", "uMaxBlurRadius", "uLoopCount"};
    rows.push_back({"MotionBlurKinoMotion", "Motion Blur::KinoMotion::Reconstruction",
                    vertexFragment(kFullscreen, "data/KinoMotionReconstruction.fs"), {}, false, reconstruction, {}});
    // A copy with one more name, so the second reconstruction has to satisfy all that the first
    // does.
    ProgramExpectation kineBlur = reconstruction;
    kineBlur.uniforms.emplace_back("uDepthFilterStrength");
    rows.push_back({"MotionBlurKineBlur", "Motion Blur::KineBlur::Reconstruction",
                    vertexFragment(kFullscreen, "data/KineBlurReconstruction.fs"), {}, false, kineBlur, {}});
  }
  {
    // The participating media: media generation per slice, scattering and accumulation.
    ProgramExpectation media;
    media.uniforms = {"uDepth", "uViewMatrix", "uNearPlane", "uVolumetricsRange", "uVolumetricsClusterSize",
                      "uFrameNumber", "uJitterFactor", "uClipFiniteVolumesOnBorders", "uDensityScaleInfiniteVolumes",
                      "uNumVolObjs"};
    // Bindings are chosen for each pass: 0 and 1 hold volumes and gradients here, lights and
    // cascades in the scattering pass.
    media.storageBlocks = {{"VolumeBuffer", 0}, {"GradientBuffer", 1}};
    // Used by both perspective variants, whether or not they only scatter, so these camera values
    // must be live in each.
    ProgramExpectation perspectiveMedia;
    perspectiveMedia.uniforms = {"uFovY", "uAspect", "uVolumetricsDepthDistributionFactor"};
    ProgramExpectation orthographicMedia;
    orthographicMedia.uniforms = {"uCameraWidth", "uCameraHeight"};
    // The geometry stage takes the third position. The four variants combine both projections with
    // both values of SCATTERING_ONLY.
    rows.push_back({"ParticipatingMedia", "Participating Media",
                    ShaderFiles{"data/basic.vs", "data/Volumetrics/participatingMedia.fs",
                                "data/Volumetrics/participatingMedia.gs", "", "", ""},
                    {},
                    false,
                    media,
                    {{"Full", {{"SCATTERING_ONLY", "0"}}, perspectiveMedia},
                     {"OnlyScatter", {{"SCATTERING_ONLY", "1"}}, perspectiveMedia},
                     {"Orthographic",
                      {{"SCATTERING_ONLY", "0"}, {"NUM_JITTER_SAMPLES", "8"}, {"ORTHOGRAPHIC_PROJECTION", ""}},
                      orthographicMedia},
                     {"OrthographicOnlyScatter",
                      {{"SCATTERING_ONLY", "1"}, {"NUM_JITTER_SAMPLES", "8"}, {"ORTHOGRAPHIC_PROJECTION", ""}},
                      orthographicMedia}}});

    ProgramExpectation scattering;
    // The four textures only have to be active. extinctionmaps is looked up by its first element,
    // which is all that one map slot provides.
    scattering.samplers = {{"uScatteringTexturePreviousFrame", -1}, {"uMediaTexture", -1},
                           {"uScatteringTextureInput", -1}, {"extinctionmaps[0]", -1}};
    scattering.uniforms = {"uReprojectionFactor", "uViewMatrixPreviousFrame", "uProjectionMatrixPreviousFrame",
                           "uMaxLightsPerCluster", "uLightClusterSize", "uCurrentPass", "uNumExtinguishedLights",
                           "uNumPasses"};
    // Five storage blocks share the pass, so the bindings run from 0 to 4 without a gap. The first
    // four agree with the culling row where it names the same block.
    scattering.storageBlocks = {{"LightBuffer", 0}, {"CascadeBuffer", 1}, {"VisibleLights", 2},
                                {"ClusterFlags", 3}, {"ExtinctionPass", 4}};
    // Screen-space derivatives exist only in fragment shaders, and this is a compute shader, hence
    // the macros that disable fwidth, dFdx and dFdy. The filter's sample count and its disk name
    // both say 16 and belong together.
    const quillo::gl::MacroDefinitions scatteringDefinitions{{"THREADS_IN_WORKGROUP_PER_DIMENSION", "4"},
                                                 {"FEATURE_USE_SHADOW_MAP_PLANAR", ""},
                                                 {"FEATURE_USE_SHADOW_MAP_ARRAY", ""},
                                                 {"FEATURE_BIND_ALL_SHADOW_MAPS", ""},
                                                 {"DISABLE_SHADOW_BIAS", ""},
                                                 {"DISABLE_fwidth", ""},
                                                 {"DISABLE_dFdx_dFdy", ""},
                                                 {"POISSON_SAMPLES_FILTER", "16"},
                                                 {"POISSON_DISK_FILTER", "poissonDisk16"},
                                                 {"NUM_EXTINCTION_MAP_SLOTS", "1"},
                                                 {"NUM_JITTER_SAMPLES", "8"}};
    ProgramExpectation perspectiveScattering;
    perspectiveScattering.uniforms = {"uLightClusterFovY", "uLightClusterAspect", "uLightsDepthDistributionFactor"};
    ProgramExpectation orthographicScattering;
    orthographicScattering.uniforms = {"uLightClusterCameraWidth", "uLightClusterCameraHeight"};
    // The shared macros go in the row's definitions, so the variants name only what separates the
    // two projections.
    rows.push_back({"VolumetricScattering", "Volumetric Scattering",
                    ShaderFiles{"", "", "", "", "", "data/Volumetrics/scattering.comp"},
                    scatteringDefinitions,
                    false,
                    scattering,
                    {{"Perspective", {}, perspectiveScattering},
                     {"Orthographic", {{"ORTHOGRAPHIC_PROJECTION", ""}}, orthographicScattering}}});

    ProgramExpectation accumulation;
    // This list is the base of four rows. The directional ones below copy it, so a name added here
    // is demanded of each of those shaders too.
    accumulation.uniforms = {"uVolumeDepth", "uNearPlane", "uVolumetricsRange", "uFroxelDensityScale"};
    ProgramExpectation perspectiveAccumulation;
    perspectiveAccumulation.uniforms = {"uVolumetricsDepthDistributionFactor"};
    rows.push_back({"VolumetricAccumulation", "Volumetric Accumulation Shader",
                    ShaderFiles{"", "", "", "", "", "data/Volumetrics/accumulation.comp"},
                    {{"THREADS_IN_WORKGROUP_PER_DIMENSION", "8"}},
                    false,
                    accumulation,
                    {{"Perspective", {}, perspectiveAccumulation},
                     {"Orthographic", {{"ORTHOGRAPHIC_PROJECTION", ""}}, {}}}});
    // Reverse also defines the orthographic macro, so it expects no depth distribution factor.
    rows.push_back({"VolumetricSpotAccumulation", "Volumetric Spot Accumulation",
                    ShaderFiles{"", "", "", "", "", "data/Volumetrics/extinctionAccumulation.comp"},
                    {{"THREADS_IN_WORKGROUP_PER_DIMENSION", "8"}},
                    false,
                    accumulation,
                    {{"Spot", {}, perspectiveAccumulation},
                     {"Reverse", {{"REVERSE_ACCUMULATION", ""}, {"ORTHOGRAPHIC_PROJECTION", ""}}, {}}}});

    ProgramExpectation omni;
    omni.samplers = {{"uMediaDensityTexture", -1}};
    // The texture origin and sizes are uniforms, so only the shape of the workgroup depends on the
    // axis.
    omni.uniforms = {"uTextureSize", "uTextureHalfSize", "uOddSizeOriginOffset", "uCellWorldSize",
                     "uFroxelDensityScale", "uTextureFaceOrigin"};
    // Each axis variant has a workgroup one thread thick along its own axis and 32 by 32 across.
    // That is 1 x 32 x 32 = 1024 threads, the largest workgroup GL guarantees on every
    // implementation.
    rows.push_back({"VolumetricOmniAccumulation", "Volumetric Omni Accumulation X",
                    ShaderFiles{"", "", "", "", "", "data/Volumetrics/omniAccumulation.comp"},
                    {{"OPTIMIZED", "1"}},
                    false,
                    omni,
                    {{"X", {{"THREADS_PER_WORKGROUP_X", "1"}, {"THREADS_PER_WORKGROUP_Y", "32"},
                            {"THREADS_PER_WORKGROUP_Z", "32"}}, {}},
                     {"Y", {{"THREADS_PER_WORKGROUP_X", "32"}, {"THREADS_PER_WORKGROUP_Y", "1"},
                            {"THREADS_PER_WORKGROUP_Z", "32"}}, {}},
                     {"Z", {{"THREADS_PER_WORKGROUP_X", "32"}, {"THREADS_PER_WORKGROUP_Y", "32"},
                            {"THREADS_PER_WORKGROUP_Z", "1"}}, {}},
                     {"TwoStepsPerCell", {{"OPTIMIZED", "0"}}, {}}}});
    // The orthographic macro is set on the row itself, so the plain copy is enough and no
    // projection variant follows.
    ProgramExpectation directional = accumulation;
    rows.push_back({"VolumetricDirectionalAccumulation", "Volumetric Directional Accumulation",
                    ShaderFiles{"", "", "", "", "", "data/Volumetrics/directionalAccumulation.comp"},
                    {{"THREADS_IN_WORKGROUP_PER_DIMENSION", "8"}, {"ORTHOGRAPHIC_PROJECTION", ""}},
                    false,
                    directional,
                    {}});
    ProgramExpectation extension = accumulation;
    // The extension shader needs the pass number as well, which the copy adds without touching the
    // shared list.
    extension.uniforms.emplace_back("extensionPass");
    rows.push_back({"VolumetricDirectionalExtension", "Volumetric Directional Extension Accumulation",
                    ShaderFiles{"", "", "", "", "", "data/Volumetrics/directionalExtensionAccumulation.comp"},
                    {{"THREADS_IN_WORKGROUP_PER_DIMENSION", "8"}, {"ORTHOGRAPHIC_PROJECTION", ""}},
                    false,
                    extension,
                    {}});
  }
  // Runs after the rows above are in place, and its result is not used. Ids have to stay unique
  // over the whole list, since each becomes a test name.
  appendShadingRows(rows);
  return rows;
}

}  // namespace

// Built on the first call and kept until the program ends, so callers may hold the reference. A
// local static also means that a caller in another source file cannot see the table before it is
// filled.
const std::vector<ShaderRow>& shaderRows() {
  static const std::vector<ShaderRow> rows = makeRows();
  return rows;
}

}  // namespace kalvo::test
