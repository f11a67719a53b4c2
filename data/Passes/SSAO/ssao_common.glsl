// What the view-space and the world-space hemisphere SSAO shaders share: inputs, uniforms, the
// per-pixel kernel frame and the shaping of the result.
#include "data/Include/common.glsl"

in vec2 vTexCoord;
layout(location = 0) out float outOcclusion;

layout(binding = 0) uniform sampler2D uGBuffer1;  // world normal, roughness
layout(binding = 1) uniform sampler2D uGBuffer2;  // material row, object id (not needed here)
layout(binding = 2) uniform sampler2D uGBuffer4;  // world position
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

// The kernel's frame about the normal, turned by the rotation vector (one noise texel per pixel,
// repeating every 4 pixels): tangent, bitangent, normal.
mat3 kernelFrame(vec3 normal, vec3 rotation) {
  vec3 tangent = rotation - normal * dot(rotation, normal);
  if (dot(tangent, tangent) < 1e-8) {
    tangent = abs(normal.x) < 0.9 ? cross(normal, vec3(1.0, 0.0, 0.0)) : cross(normal, vec3(0.0, 1.0, 0.0));
  }
  tangent = normalize(tangent);
  return mat3(tangent, cross(normal, tangent), normal);
}

vec3 noiseRotation() { return texture(noiseTexture, vTexCoord * vec2(width, height) / 4.0).xyz; }

// 1 = open, 0 = fully occluded, shaped by "power" (a power of 0 or less leaves it linear).
float shapeOcclusion(float occlusion, int count) {
  float open = 1.0 - occlusion / float(count);
  return pow(clamp(open, 0.0, 1.0), power > 0.0 ? power : 1.0);
}
