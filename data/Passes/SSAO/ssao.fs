// Hemisphere SSAO in view space. Each pixel's view-space position comes from the G-buffer depth
// through the inverse projection and its normal from the G-buffer normals; the kernel (unit
// hemisphere, z up, lengths growing with the index) is turned about the normal by the tiled 4 x 4
// rotation noise, scaled by "radius" and placed "hemisphereOffset" above the surface along the
// normal. A sample is occluded when the surface seen at its screen position lies in front of it;
// occluders far beyond the radius fade out. Output: 1 = open, 0 = fully occluded, shaped by "power".
#include "data/Passes/SSAO/ssao_common.glsl"

// Screen position and window depth of a view-space point.
vec3 projectToScreen(vec3 viewPosition) {
  vec4 clip = projMatrix * vec4(viewPosition, 1.0);
  vec3 ndc = clip.xyz / clip.w;
  return vec3(ndc.xy * 0.5 + 0.5, ndcToWindowDepth(ndc.z));
}

void main() {
  float depth = texture(uGBufferDepth, vTexCoord).r;
  int count = clamp(numberOfSamples, 0, MAX_KERNEL_SIZE);
  if (isBackgroundDepth(depth) || count == 0 || radius <= 0.0) {
    outOcclusion = 1.0;
    return;
  }
  vec3 position = viewPositionFromDepth(vTexCoord, depth, projMatrixInverse);
  vec3 normal = normalize(normalMatrix * decodeGBufferNormal(texture(uGBuffer1, vTexCoord)));
  // A normal facing away from the eye belongs to a back face: flip it so the hemisphere opens
  // towards the viewer.
  vec3 toEye = uIsOrtho == 1 ? vec3(0.0, 0.0, 1.0) : normalize(-position);
  if (dot(normal, toEye) < 0.0) {
    normal = -normal;
  }

  vec3 rotation = noiseRotation();
  mat3 tbn = kernelFrame(normal, rotation);

  vec3 origin = position + normal * hemisphereOffset;
  // Depth comparisons tolerate the error of the reconstruction at this distance.
  float bias = 0.002 * radius + 1e-4 * abs(position.z);
  float occlusion = 0.0;
  for (int i = 0; i < count; ++i) {
    vec3 samplePosition = origin + tbn * sampleKernel[i] * radius;
    if (uIsOrtho == 0 && samplePosition.z >= -1e-4) {
      continue;  // behind the eye
    }
    vec3 screen = projectToScreen(samplePosition);
    if (any(lessThan(screen.xy, vec2(0.0))) || any(greaterThan(screen.xy, vec2(1.0)))) {
      continue;  // off screen: nothing known there
    }
    // The depth is read at a texel centre, so the surface point is rebuilt at that centre too:
    // mixing it with the sample's own position inside the texel would lift slanted planes.
    vec2 size = vec2(width, height);
    vec2 texelCentre = (floor(screen.xy * size) + 0.5) / size;
    float sceneDepth = texture(uGBufferDepth, texelCentre).r;
    if (isBackgroundDepth(sceneDepth)) {
      continue;
    }
    vec3 scenePosition = viewPositionFromDepth(texelCentre, sceneDepth, projMatrixInverse);
    float sceneZ = scenePosition.z;
    // View space looks down -z: a larger z is nearer to the eye. The occluder must also rise above
    // the pixel's tangent plane, or a slanted plane would shadow itself between pixel centres.
    bool isInFront = sceneZ >= samplePosition.z + bias;
    bool isAbovePlane = dot(scenePosition - position, normal) > bias;
    float isOccluded = isInFront && isAbovePlane ? 1.0 : 0.0;
    float range = smoothstep(0.0, 1.0, radius / max(abs(position.z - sceneZ), 1e-6));
    occlusion += isOccluded * range;
  }
  outOcclusion = shapeOcclusion(occlusion, count);
}
