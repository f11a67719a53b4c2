// Hemisphere SSAO in world space, for cameras whose image is not one planar projection (spherical
// output renders cube faces): positions and normals straight from the G-buffer, occlusion judged
// by distance from the eye, so it does not depend on which face's view axis is "depth". Same
// kernel, noise, radius, offset and power as the view-space shader.
#include "data/Passes/SSAO/ssao_common.glsl"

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

  vec3 rotation = noiseRotation();
  // The noise lies in the view plane; carry it into world space before orienting it.
  rotation = mat3(inverseView) * rotation;
  mat3 tbn = kernelFrame(normal, rotation);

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
  outOcclusion = shapeOcclusion(occlusion, count);
}
