// Ground-truth AO in one full-screen pass against the G-buffer depth: two perpendicular slices
// per pixel turned by "angleOffset" (a fresh random value per frame) and a per-pixel interleaved
// pattern, stepped with "spacialOffset". Output: visibility (1 open), shaped by "power".
in vec2 vTexCoord;
layout(location = 0) out float outOcclusion;

layout(binding = 0) uniform sampler2D uGBuffer1;  // world normal, roughness
layout(binding = 1) uniform sampler2D uGBuffer2;  // material row, object id
layout(binding = 2) uniform sampler2D uGBufferDepth;

uniform float angleOffset;
uniform float spacialOffset;
uniform vec2 viewsizediv;
uniform float aspect;
uniform mat3 normalMatrix;
uniform mat4 projMatrix;
uniform mat4 projMatrixInverse;
uniform float width;
uniform float height;
uniform float nearPlane;
uniform float farPlane;
uniform float power;
uniform float radius;

float sampleHorizonCos(vec2 uv, vec3 position, vec3 viewVector, float falloffStart, float falloffEnd);

#include "data/Passes/SSAO/gtao_common.glsl"

bool isOrthographic() { return projMatrix[3][3] > 0.5; }

float sampleHorizonCos(vec2 uv, vec3 position, vec3 viewVector, float falloffStart, float falloffEnd) {
  if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0)))) {
    return -1.0;
  }
  float depth = textureLod(uGBufferDepth, uv, 0.0).r;
  if (isBackgroundDepth(depth)) {
    return -1.0;
  }
  return gtaoHorizonCos(viewPositionFromDepth(uv, depth, projMatrixInverse), position, viewVector, falloffStart,
                        falloffEnd);
}

void main() {
  float depth = textureLod(uGBufferDepth, vTexCoord, 0.0).r;
  if (isBackgroundDepth(depth) || radius <= 0.0) {
    outOcclusion = 1.0;
    return;
  }
  float isOrtho = isOrthographic() ? 1.0 : 0.0;
  vec3 position = viewPositionFromDepth(vTexCoord, depth, projMatrixInverse);
  vec3 normal = normalize(normalMatrix * decodeGBufferNormal(textureLod(uGBuffer1, vTexCoord, 0.0)));
  vec3 viewVector = gtaoViewVector(position, isOrtho);

  // The 4 x 4 interleaved pattern of the method: direction and step offset per pixel.
  ivec2 p = ivec2(gl_FragCoord.xy);
  float patternDirection = float((((p.x + p.y) & 3) << 2) + (p.x & 3)) / 16.0;
  float patternOffset = float((p.y - p.x) & 3) / 4.0;
  float turns = fract(patternDirection + angleOffset);
  float jitter = fract(patternOffset + spacialOffset);
  float radiusPixels = gtaoRadiusPixels(radius, position, projMatrix, isOrtho, height, 1.0);
  // The radius is also the falloff: occluders fade out over its outer half.
  float falloffStart = 0.5 * radius;
  float falloffEnd = radius;

  float visibility = 0.0;
  for (int s = 0; s < 2; ++s) {
    float angle = (turns + 0.5 * float(s)) * PI;
    vec2 direction = vec2(cos(angle), sin(angle));
    visibility += gtaoSlice(vTexCoord, direction, position, normal, viewVector, radiusPixels, 12, jitter,
                            viewsizediv, falloffStart, falloffEnd);
  }
  outOcclusion = pow(saturate(visibility * 0.5), power > 0.0 ? power : 1.0);
}
