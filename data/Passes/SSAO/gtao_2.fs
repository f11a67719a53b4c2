// Raw ground-truth AO against one or more depth layers: front layers behind the nearest surface
// and back faces give the horizon search the geometry the nearest layer hides (a distant thin
// occluder in front no longer hides a wall that is within the radius). Two perpendicular slices
// per pixel, turned by the 4 x 4 noise and the frame's rotation, stepped with the noise's and the
// frame's offset. Output: r the two slices' estimate of the visibility (averaging to 1 where open),
// g linear view depth, b 1 where a surface is.
#ifndef GTAO_MAX_DEPTH_LAYERS
#define GTAO_MAX_DEPTH_LAYERS 1
#endif
#if GTAO_MAX_DEPTH_LAYERS < 1
#undef GTAO_MAX_DEPTH_LAYERS
#define GTAO_MAX_DEPTH_LAYERS 1
#endif

in vec2 vTexCoord;
layout(location = 0) out vec4 outOcclusion;

layout(binding = 0) uniform sampler2D uGBuffer1;  // world normal, roughness
layout(binding = 1) uniform sampler2D uGBuffer2;  // material row, object id
layout(binding = 2) uniform sampler2D noise;
layout(binding = 3) uniform sampler2D uDepth[GTAO_MAX_DEPTH_LAYERS];

uniform float uRadius;
uniform float uRadiusLimit;
uniform int uHorizonSearchSteps;
uniform float uFalloffStart;
uniform float uFalloffEnd;
uniform mat3 normalMatrix;
uniform vec4 sampleParams;
uniform vec2 invRes;
uniform float uIsOrtho;
uniform mat4 uProjection;
uniform mat4 uInvProjection;
uniform int uDepthLayerCount;

float sampleHorizonCos(vec2 uv, vec3 position, vec3 viewVector, float falloffStart, float falloffEnd);

#include "data/Passes/SSAO/gtao_common.glsl"

vec3 positionAt(vec2 uv, float depth) { return viewPositionFromDepth(uv, depth, uInvProjection); }

float sampleHorizonCos(vec2 uv, vec3 position, vec3 viewVector, float falloffStart, float falloffEnd) {
  if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0)))) {
    return -1.0;  // off screen counts as open
  }
  float best = -1.0;
  int layers = clamp(uDepthLayerCount, 1, GTAO_MAX_DEPTH_LAYERS);
  for (int k = 0; k < layers; ++k) {
    float depth = textureLod(uDepth[k], uv, 0.0).r;
    if (!isBackgroundDepth(depth)) {
      best = max(best, gtaoHorizonCos(positionAt(uv, depth), position, viewVector, falloffStart, falloffEnd));
    }
  }
  return best;
}


void main() {
  float depth = textureLod(uDepth[0], vTexCoord, 0.0).r;
  if (isBackgroundDepth(depth)) {
    outOcclusion = vec4(1.0, 0.0, 0.0, 0.0);
    return;
  }
  vec3 position = positionAt(vTexCoord, depth);
  vec3 normal = normalize(normalMatrix * decodeGBufferNormal(textureLod(uGBuffer1, vTexCoord, 0.0)));
  vec3 viewVector = gtaoViewVector(position, uIsOrtho);

  vec2 noiseValue = texelFetch(noise, ivec2(gl_FragCoord.xy) & 3, 0).rg;
  float turns = fract(noiseValue.r + sampleParams.x);
  float jitter = fract(noiseValue.g + sampleParams.y);
  vec2 resolution = 1.0 / invRes;
  float radiusPixels = gtaoRadiusPixels(uRadius, position, uProjection, uIsOrtho, resolution.y, uRadiusLimit);
  int steps = clamp(uHorizonSearchSteps, 1, 64);

  float visibility = 0.0;
  for (int s = 0; s < 2; ++s) {
    float angle = (turns + 0.5 * float(s)) * PI;
    vec2 direction = vec2(cos(angle), sin(angle));
    visibility += gtaoSlice(vTexCoord, direction, position, normal, viewVector, radiusPixels, steps, jitter, invRes,
                            uFalloffStart, uFalloffEnd);
  }
  // Not clamped to 1: a slice's arc weighted by the projected normal exceeds 1 for a tilted normal
  // and falls short of it across the tile, and only the average over the noise tile's directions is
  // the visibility (1 for open ground at any view angle). Clamped here, the open ground of a grazing
  // view lost the high half of its estimates and the spatial filter averaged it to 0.95.
  outOcclusion = vec4(max(visibility * 0.5, 0.0), -position.z, 1.0, 1.0);
}
