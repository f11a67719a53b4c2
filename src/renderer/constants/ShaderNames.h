#pragma once

#include <array>
#include <string_view>

#include "gl/TextureFormat.h"

// Names the renderer configures its GLSL programs with: macro definitions, featured-shader variant
// names, compute shader files and titles, and the pieces of the extension directives. All are
// compile-time texts, so no static initialisation or release is involved.
namespace pryden::shader_names {

// Macro definitions; the reader sets the value.
inline constexpr std::string_view kReverseZBuffer = "PRYD_REVERSE_ZBUFFER";
inline constexpr std::string_view kCompressedNormals = "PRYD_COMPRESSED_NORMALS";
inline constexpr std::string_view kDebugShadowIntensity = "PRYD_DEBUG_SHADOW_INTENSITY";
inline constexpr std::string_view kDebugCascadedShadowClip = "PRYD_DEBUG_CASCADED_SHADOW_CLIP";
inline constexpr std::string_view kOptionSkipViewProj = "OPTION_SKIP_VIEW_PROJ";
inline constexpr std::string_view kOrthographicProjection = "ORTHOGRAPHIC_PROJECTION";
inline constexpr std::string_view kThreadsInWorkgroupPerDimension = "THREADS_IN_WORKGROUP_PER_DIMENSION";
inline constexpr std::string_view kThreadsInWorkgroup = "THREADS_IN_WORKGROUP";
inline constexpr std::string_view kMaxLightsPerFroxel = "MAX_LIGHTS_PER_FROXEL";

inline constexpr std::array<std::string_view, 9> kMacroNames = {
    kReverseZBuffer,     kCompressedNormals,  kDebugShadowIntensity,
    kDebugCascadedShadowClip, kOptionSkipViewProj, kOrthographicProjection,
    kThreadsInWorkgroupPerDimension, kThreadsInWorkgroup, kMaxLightsPerFroxel};

// Compute shaders: file and program title.
inline constexpr std::string_view kVolumetricAccumulationFile = "data/Volumetrics/accumulation.comp";
inline constexpr std::string_view kVolumetricAccumulationTitle = "Volumetric Accumulation Shader";
inline constexpr std::string_view kLightCullingFile = "data/lightCulling.comp";
inline constexpr std::string_view kPerspectiveClusteredCullingTitle = "Perspective Clustered Culling Shader";
inline constexpr std::string_view kOrthographicClusteredCullingTitle = "Orthographic Clustered Culling Shader";

// Featured-shader variant names of the clustered lighting shader and the transparency pass; they
// are compared exactly.
inline constexpr std::string_view kNoClustering = "No Clustering";
inline constexpr std::string_view kPerspectiveClustering = "Perspective Clustering";
inline constexpr std::string_view kPerspectiveClusteringWithVolumetrics = "Perspective Clustering with Volumetrics";
inline constexpr std::string_view kPerspectiveVolumetrics = "Perspective Volumetrics";
inline constexpr std::string_view kPerspectiveVolumetricsOnlyExtinction = "Perspective Volumetrics Only Extinction";
inline constexpr std::string_view kOrthographicClustering = "Orthographic Clustering";
inline constexpr std::string_view kOrthographicClusteringWithVolumetrics = "Orthographic Clustering with Volumetrics";
inline constexpr std::string_view kOrthographicVolumetricsOnlyExtinction = "Orthographic Volumetrics Only Extinction";

struct VariantUse {
  std::string_view name;
  bool isClusteredLighting;
  bool isTransparency;
};
inline constexpr std::array<VariantUse, 8> kVariantNames = {{
    {kNoClustering, false, true},
    {kPerspectiveClustering, true, true},
    {kPerspectiveClusteringWithVolumetrics, true, false},
    {kPerspectiveVolumetrics, false, true},
    {kPerspectiveVolumetricsOnlyExtinction, false, true},
    {kOrthographicClustering, true, true},
    {kOrthographicClusteringWithVolumetrics, true, true},
    {kOrthographicVolumetricsOnlyExtinction, false, true},
}};

// Extension directive pieces (the blanks belong to the texts): an active entry is
// kExtensionDirective + name + (required ? kRequire : kEnable); an inactive one is no text.
inline constexpr std::string_view kExtensionDirective = "#extension ";
inline constexpr std::string_view kEnable = " : enable";
inline constexpr std::string_view kRequire = " : require";
inline constexpr std::string_view kParallelShaderCompile = "GL_ARB_parallel_shader_compile";

// Froxel volumes of the participating-media pass.
inline constexpr quillo::gl::TextureFormat kTwoChannelFroxelVolume{GL_TEXTURE_3D, false,   GL_RG16F, GL_RG,
                                                                   GL_FLOAT,      false,   false};
inline constexpr quillo::gl::TextureFormat kFourChannelFroxelVolume{GL_TEXTURE_3D, false, GL_RGBA16F, GL_RGBA,
                                                                    GL_FLOAT,      false, false};

}  // namespace pryden::shader_names
