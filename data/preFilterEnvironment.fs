// Prefilters an environment cube for one roughness with GGX importance sampling (the split-sum
// approximation: normal = view = reflection direction). Samples read a mip level chosen from the
// sample's solid angle, which removes the noise of a small sample count.
uniform samplerCube uEnvironmentCubemap;
uniform float uEnvironmentWidth;
uniform float uRoughness;

in vec3 vLocalPosition;
layout(location = 0) out vec4 fColor;

const float PI = 3.14159265358979;
const uint SAMPLE_COUNT = 256u;

float radicalInverse(uint bits) {
  bits = (bits << 16u) | (bits >> 16u);
  bits = ((bits & 0x55555555u) << 1u) | ((bits & 0xAAAAAAAAu) >> 1u);
  bits = ((bits & 0x33333333u) << 2u) | ((bits & 0xCCCCCCCCu) >> 2u);
  bits = ((bits & 0x0F0F0F0Fu) << 4u) | ((bits & 0xF0F0F0F0u) >> 4u);
  bits = ((bits & 0x00FF00FFu) << 8u) | ((bits & 0xFF00FF00u) >> 8u);
  return float(bits) * 2.3283064365386963e-10;
}

// Half vector around the normal, distributed as D(h) (h . n).
vec3 importanceSampleGgx(vec2 xi, vec3 normal, float alpha) {
  float phi = 2.0 * PI * xi.x;
  float cosTheta = sqrt((1.0 - xi.y) / (1.0 + (alpha * alpha - 1.0) * xi.y));
  float sinTheta = sqrt(max(1.0 - cosTheta * cosTheta, 0.0));
  vec3 h = vec3(cos(phi) * sinTheta, sin(phi) * sinTheta, cosTheta);
  vec3 up = abs(normal.z) < 0.999 ? vec3(0.0, 0.0, 1.0) : vec3(1.0, 0.0, 0.0);
  vec3 tangent = normalize(cross(up, normal));
  vec3 bitangent = cross(normal, tangent);
  return normalize(tangent * h.x + bitangent * h.y + normal * h.z);
}

float distributionGgx(float nDotH, float alpha) {
  float a2 = alpha * alpha;
  float d = nDotH * nDotH * (a2 - 1.0) + 1.0;
  return a2 / (PI * d * d);
}

void main() {
  vec3 n = normalize(vLocalPosition);
  if (uRoughness <= 0.0) {
    fColor = vec4(textureLod(uEnvironmentCubemap, n, 0.0).rgb, 1.0);
    return;
  }
  // Perceptual roughness to GGX alpha.
  float alpha = uRoughness * uRoughness;
  float texelSolidAngle = 4.0 * PI / (6.0 * uEnvironmentWidth * uEnvironmentWidth);
  vec3 sum = vec3(0.0);
  float weight = 0.0;
  for (uint i = 0u; i < SAMPLE_COUNT; ++i) {
    vec2 xi = vec2(float(i) / float(SAMPLE_COUNT), radicalInverse(i));
    vec3 h = importanceSampleGgx(xi, n, alpha);
    vec3 l = normalize(2.0 * dot(n, h) * h - n);
    float nDotL = dot(n, l);
    if (nDotL > 0.0) {
      float nDotH = max(dot(n, h), 0.0);
      // With n = v the pdf of l is D(h) (n . h) / (4 (v . h)) = D(h) / 4.
      float pdf = distributionGgx(nDotH, alpha) * 0.25;
      float sampleSolidAngle = 1.0 / (float(SAMPLE_COUNT) * pdf + 1.0e-4);
      float lod = max(0.5 * log2(sampleSolidAngle / texelSolidAngle) + 1.0, 0.0);
      sum += textureLod(uEnvironmentCubemap, l, lod).rgb * nDotL;
      weight += nDotL;
    }
  }
  fColor = vec4(sum / max(weight, 1.0e-6), 1.0);
}
