// Direct light of every light of a pixel's cluster in one full-screen draw: the clustered light
// culling left per cluster a list of light-buffer indices (storage binding 2, ended by -1 when
// shorter than "uMaxLightsPerCluster") and a flags word (binding 3) whose count bits give the
// list's length. Each light is shaded as the per-light shader shades it (data/Include/directlight.glsl),
// its diffuse and specular summed and its shadow transmission multiplied into the outputs of the
// light target. With FEATURE_VOLUMETRICS the media's scattering texture (unit 11) adds the light
// scattered in front of the surface (output 3) and dims the surface light by the transmittance, and
// the lights' extinction maps (data/Include/extinction.glsl) dim each light on its way.

#include "data/Include/clusters.glsl"
#include "data/Include/directlight.glsl"
#if defined(FEATURE_VOLUMETRICS)
#include "data/Include/extinction.glsl"
#include "data/Include/froxels.glsl"
#endif

in vec2 vTexCoord;

layout(location = 0) out vec4 outDiffuse;
layout(location = 1) out vec4 outSpecular;
layout(location = 2) out vec4 outShadow;
layout(location = 3) out vec4 outVolumetric;
layout(location = 4) out vec4 outDebug;

layout(std430, binding = 2) readonly buffer VisibleLights { int visibleLights[]; };
layout(std430, binding = 3) readonly buffer ClusterFlags { uint clusterFlags[]; };

uniform vec3 uLightClusterSize;
uniform uint uMaxLightsPerCluster;
uniform float uLightsDepthDistributionFactor;
uniform float uNearPlane;
uniform float uFarPlane;
uniform mat4 uViewMatrix;

#if defined(FEATURE_VOLUMETRICS)
layout(binding = 11) uniform sampler3D uScatteringTexture;
uniform float uVolumetricsRange;
uniform float uVolumetricsDepthDistributionFactor;
uniform vec4 uClipRect;
#endif

void main() {
  ivec2 pixel = ivec2(gl_FragCoord.xy);
  SurfaceSample surface = readSurface(pixel);
  if (isBackgroundDepth(surface.windowDepth)) {
    discard;
  }
  vec2 uv = gl_FragCoord.xy / vec2(textureSize(uGBufferDepth, 0));
  float viewDepth = -(uViewMatrix * vec4(surface.position, 1.0)).z;
  uvec3 size = uvec3(max(uLightClusterSize, vec3(1.0)));
#if defined(ORTHOGRAPHIC_PROJECTION)
  uint slice = clusterSliceOfDepthOrthographic(viewDepth, size.z, uNearPlane, uFarPlane);
#else
  uint slice = clusterSliceOfDepth(viewDepth, size.z, uNearPlane, uFarPlane, uLightsDepthDistributionFactor);
#endif
  uint cluster = clusterIndex(clusterOfPixel(uv, slice, size), size);
  uint count = min(clusterFlags[cluster] >> CLUSTER_COUNT_SHIFT, uMaxLightsPerCluster);

  ShadedSurface viewed = shadedSurfaceOf(surface);
  SurfaceTranslucency translucent = surfaceTranslucency(surface, pixel);
  vec3 diffuse = vec3(0.0);
  vec3 specular = vec3(0.0);
  vec3 transmission = vec3(1.0);
  uint shaded = 0u;
  for (uint i = 0u; i < count; ++i) {
    int lightIndex = visibleLights[cluster * uMaxLightsPerCluster + i];
    if (lightIndex < 0) {
      break;
    }
#if defined(FEATURE_VOLUMETRICS)
    // One pass per set of extinction maps, summed by the blend state: a light with a map is lit in
    // the pass that carries it, dimmed by the media between it and the surface; the others in the
    // first pass only.
    GpuLightData record = lights[lightIndex];
    bool isInPass = extinctionSlot(record) >= 0;
    if (!isInPass && (uCurrentPass != 0u || hasExtinctionPass(record))) {
      continue;
    }
    float extinguished = isInPass ? extinctionTransmittance(record, lightIndex, surface.position) : 1.0;
#else
    float extinguished = 1.0;
#endif
    DirectLight light = shadeLight(surface, viewed, translucent, lightIndex, pixel);
    diffuse += light.diffuse * extinguished;
    specular += light.specular * extinguished;
    transmission *= light.transmission;
    ++shaded;
  }

  vec3 volumetric = vec3(0.0);
#if defined(FEATURE_VOLUMETRICS)
  // The grid covers the visible window "uClipRect" (offset, then size, as fractions of the image).
  vec2 froxelUv = (uv - uClipRect.xy) / max(uClipRect.zw, vec2(1e-6));
  float w = froxelDepthToW(viewDepth, uNearPlane, uVolumetricsRange, uVolumetricsDepthDistributionFactor);
  vec4 media = texture(uScatteringTexture, vec3(froxelUv, w));
  diffuse *= media.a;
  specular *= media.a;
  // The media's own light and the shadow term belong to the first pass: later ones only add lights.
  if (uCurrentPass == 0u) {
    volumetric = media.rgb;
  } else {
    transmission = vec3(1.0);
  }
#endif

  outDiffuse = vec4(diffuse, 1.0);
  outSpecular = vec4(specular, 1.0);
  outShadow = vec4(transmission, 1.0);
  outVolumetric = vec4(volumetric, 1.0);
  outDebug = vec4(float(shaded), float(count), float(slice), 1.0);
}
