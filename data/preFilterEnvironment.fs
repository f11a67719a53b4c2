// Prefilters an environment cube for one roughness with GGX importance sampling (the split-sum
// approximation: normal = view = reflection direction). Samples read a mip level chosen from the
// sample's solid angle, which removes the noise of a small sample count.
#include "data/Include/brdf.glsl"

uniform samplerCube uEnvironmentCubemap;
uniform float uEnvironmentWidth;
uniform float uRoughness;

in vec3 vLocalPosition;
layout(location = 0) out vec4 fColor;

const uint SAMPLE_COUNT = 256u;

void main() {
  vec3 n = normalize(vLocalPosition);
  if (uRoughness <= 0.0) {
    fColor = vec4(textureLod(uEnvironmentCubemap, n, 0.0).rgb, 1.0);
    return;
  }
  // Perceptual roughness to GGX alpha.
  float alpha = uRoughness * uRoughness;
  vec3 up = abs(n.z) < 0.999 ? vec3(0.0, 0.0, 1.0) : vec3(1.0, 0.0, 0.0);
  vec3 tangent = normalize(cross(up, n));
  vec3 bitangent = cross(n, tangent);
  float texelSolidAngle = 4.0 * PI / (6.0 * uEnvironmentWidth * uEnvironmentWidth);
  vec3 sum = vec3(0.0);
  float weight = 0.0;
  for (uint i = 0u; i < SAMPLE_COUNT; ++i) {
    vec3 hz = importanceSampleGgx(hammersley(i, SAMPLE_COUNT), alpha);
    vec3 h = normalize(tangent * hz.x + bitangent * hz.y + n * hz.z);
    vec3 l = normalize(2.0 * dot(n, h) * h - n);
    float nDotL = dot(n, l);
    if (nDotL > 0.0) {
      // With n = v the pdf of l is D(h) (n . h) / (4 (v . h)) = D(h) / 4.
      float pdf = distributionGgx(max(hz.z, 0.0), alpha) * 0.25;
      float sampleSolidAngle = 1.0 / (float(SAMPLE_COUNT) * pdf + 1.0e-4);
      float lod = max(0.5 * log2(sampleSolidAngle / texelSolidAngle) + 1.0, 0.0);
      sum += textureLod(uEnvironmentCubemap, l, lod).rgb * nDotL;
      weight += nDotL;
    }
  }
  fColor = vec4(sum / max(weight, 1.0e-6), 1.0);
}
