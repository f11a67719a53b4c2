// Hemisphere SSAO in world space, for cameras whose image is not one planar projection (spherical
// output renders cube faces): positions and normals straight from the G-buffer, occlusion judged
// by distance from the eye, so it does not depend on which face's view axis is "depth". Same
// kernel, noise, radius, offset and power as the view-space shader.
#include "data/Include/common.glsl"

in vec2 vTexCoord;
layout(location = 0) out float outOcclusion;

layout(binding = 0) uniform sampler2D uGBuffer1;
layout(binding = 1) uniform sampler2D uGBuffer2;
layout(binding = 2) uniform sampler2D uGBuffer4;
layout(binding = 3) uniform sampler2D uGBufferDepth;
layout(binding = 4) uniform sampler2D noiseTexture;

const int MAX_KERNEL_SIZE = 256;

uniform mat4 viewMatrix;
uniform mat3 normalMatrix;
uniform mat4 projMatrix;
uniform mat4 projMatrixInverse;
uniform int uIsOrtho;
uniform float width;
uniform float height;
uniform float power;
uniform float radius;
uniform vec3 sampleKernel[MAX_KERNEL_SIZE];
uniform int numberOfSamples;
uniform float hemisphereOffset;

void main() {
  float depth = texture(uGBufferDepth, vTexCoord).r;
  int count = clamp(numberOfSamples, 0, MAX_KERNEL_SIZE);
  if (isBackgroundDepth(depth) || count == 0 || radius <= 0.0) {
    outOcclusion = 1.0;
    return;
  }
  mat4 inverseView = inverse(viewMatrix);
  vec3 eye = inverseView[3].xyz;
  vec3 forward = -normalize(inverseView[2].xyz);
  vec3 position = texture(uGBuffer4, vTexCoord).xyz;
  vec3 normal = decodeGBufferNormal(texture(uGBuffer1, vTexCoord));
  vec3 toEye = uIsOrtho == 1 ? -forward : normalize(eye - position);
  if (dot(normal, toEye) < 0.0) {
    normal = -normal;
  }

  vec3 rotation = texture(noiseTexture, vTexCoord * vec2(width, height) / 4.0).xyz;
  // The noise lies in the view plane; carry it into world space before orienting it.
  rotation = mat3(inverseView) * rotation;
  vec3 tangent = rotation - normal * dot(rotation, normal);
  if (dot(tangent, tangent) < 1e-8) {
    tangent = abs(normal.x) < 0.9 ? cross(normal, vec3(1.0, 0.0, 0.0)) : cross(normal, vec3(0.0, 1.0, 0.0));
  }
  tangent = normalize(tangent);
  mat3 tbn = mat3(tangent, cross(normal, tangent), normal);

  vec3 origin = position + normal * hemisphereOffset;
  float distanceToEye = uIsOrtho == 1 ? dot(position - eye, forward) : length(position - eye);
  float bias = 0.002 * radius + 1e-4 * distanceToEye;
  mat4 viewProjection = projMatrix * viewMatrix;
  float occlusion = 0.0;
  for (int i = 0; i < count; ++i) {
    vec3 samplePosition = origin + tbn * sampleKernel[i] * radius;
    vec4 clip = viewProjection * vec4(samplePosition, 1.0);
    if (clip.w <= 1e-6) {
      continue;
    }
    vec2 uv = clip.xy / clip.w * 0.5 + 0.5;
    if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0)))) {
      continue;
    }
    if (isBackgroundDepth(texture(uGBufferDepth, uv).r)) {
      continue;
    }
    vec3 scenePosition = texture(uGBuffer4, uv).xyz;
    float sampleDistance = uIsOrtho == 1 ? dot(samplePosition - eye, forward) : length(samplePosition - eye);
    float sceneDistance = uIsOrtho == 1 ? dot(scenePosition - eye, forward) : length(scenePosition - eye);
    // The occluder must rise above the pixel's tangent plane (no self-shadowing of flat surfaces).
    bool isInFront = sceneDistance <= sampleDistance - bias;
    bool isAbovePlane = dot(scenePosition - position, normal) > bias;
    float isOccluded = isInFront && isAbovePlane ? 1.0 : 0.0;
    float range = smoothstep(0.0, 1.0, radius / max(abs(distanceToEye - sceneDistance), 1e-6));
    occlusion += isOccluded * range;
  }
  float open = 1.0 - occlusion / float(count);
  outOcclusion = pow(clamp(open, 0.0, 1.0), power > 0.0 ? power : 1.0);
}
