// Ground-truth ambient occlusion (Jimenez et al., "Practical Realtime Strategies for Accurate
// Indirect Occlusion", 2016): per slice direction the highest horizon on each side of the pixel
// within the radius, then the cosine-weighted visible arc between the two horizons, integrated in
// closed form and weighted by the length of the normal projected into the slice. No occluder gives
// the arc of the tangent plane, whose integral averages to 1 over the slice directions.
//
// The including shader defines, before the include:
//   float sampleHorizonCos(vec2 uv, vec3 position, vec3 viewVector, float falloffStart, float falloffEnd)
// the falloff-weighted cosine between the view vector and the direction to the surface seen at uv
// (-1 for nothing there).
#include "data/Include/common.glsl"

// Fades an occluder out between the falloff distances: a distant surface occludes nothing.
float gtaoFalloff(float distance, float falloffStart, float falloffEnd) {
  return saturate((falloffEnd - distance) / max(falloffEnd - falloffStart, 1e-6));
}

float gtaoHorizonCos(vec3 samplePosition, vec3 position, vec3 viewVector, float falloffStart, float falloffEnd) {
  vec3 delta = samplePosition - position;
  float distance = length(delta);
  if (distance < 1e-6) {
    return -1.0;
  }
  float cosHorizon = dot(delta / distance, viewVector);
  return mix(-1.0, cosHorizon, gtaoFalloff(distance, falloffStart, falloffEnd));
}

// Visibility of one slice. `direction` is the unit screen direction (equal to the view-space x, y
// of the slice), `radiusPixels` the search radius on screen, `jitter` in [0, 1) the step offset.
float gtaoSlice(vec2 uv, vec2 direction, vec3 position, vec3 normal, vec3 viewVector, float radiusPixels, int steps,
                float jitter, vec2 texelSize, float falloffStart, float falloffEnd) {
  float cosPositive = -1.0;
  float cosNegative = -1.0;
  for (int i = 0; i < steps; ++i) {
    // Quadratic spacing puts more samples near the pixel, where occluders matter most.
    float t = (float(i) + jitter) / float(steps);
    float pixels = max(t * t * radiusPixels, 1.0 + float(i));
    vec2 offset = direction * pixels * texelSize;
    cosPositive = max(cosPositive, sampleHorizonCos(uv + offset, position, viewVector, falloffStart, falloffEnd));
    cosNegative = max(cosNegative, sampleHorizonCos(uv - offset, position, viewVector, falloffStart, falloffEnd));
  }

  vec3 directionVector = vec3(direction, 0.0);
  vec3 orthoDirection = directionVector - dot(directionVector, viewVector) * viewVector;
  vec3 axis = normalize(cross(orthoDirection, viewVector));
  vec3 projectedNormal = normal - axis * dot(normal, axis);
  float projectedLength = length(projectedNormal);
  if (projectedLength < 1e-6) {
    return 1.0;
  }
  float signNormal = dot(orthoDirection, projectedNormal) >= 0.0 ? 1.0 : -1.0;
  float cosNormal = saturate(dot(projectedNormal, viewVector) / projectedLength);
  float n = signNormal * acos(cosNormal);

  float h0 = -acos(clamp(cosNegative, -1.0, 1.0));
  float h1 = acos(clamp(cosPositive, -1.0, 1.0));
  h0 = n + clamp(h0 - n, -0.5 * PI, 0.5 * PI);
  h1 = n + clamp(h1 - n, -0.5 * PI, 0.5 * PI);
  float sinN = sin(n);
  float arc0 = (cosNormal + 2.0 * h0 * sinN - cos(2.0 * h0 - n)) * 0.25;
  float arc1 = (cosNormal + 2.0 * h1 * sinN - cos(2.0 * h1 - n)) * 0.25;
  return projectedLength * (arc0 + arc1);
}

// Search radius in pixels of a world radius at a view-space position, limited to `limit` times the
// image height.
float gtaoRadiusPixels(float radius, vec3 position, mat4 projection, float isOrtho, float imageHeight, float limit) {
  float scale = 0.5 * projection[1][1] * imageHeight;
  float pixels = isOrtho > 0.5 ? radius * scale : radius * scale / max(-position.z, 1e-4);
  return min(pixels, max(limit, 0.0) * imageHeight);
}

vec3 gtaoViewVector(vec3 position, float isOrtho) {
  return isOrtho > 0.5 ? vec3(0.0, 0.0, 1.0) : normalize(-position);
}
