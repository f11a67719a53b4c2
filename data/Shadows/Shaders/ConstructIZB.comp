// Irregular z-buffer, construction: one work group per screen pixel inserts the pixel's world
// position into the list of the light texel it projects to.
#include "data/Include/izb.glsl"

layout(local_size_x = 1, local_size_y = 1, local_size_z = 1) in;

layout(std430, binding = 0) buffer LightGrid { int heads[]; };
layout(std430, binding = 1) buffer NodeBuffer { IzbNode nodes[]; };

layout(binding = 0) uniform sampler2D uWorldPosGbuffer;
layout(binding = 1) uniform sampler2D uNormalGbuffer;
uniform int uLightGridSizePx;
uniform mat4 uLightViewMatrix;
uniform mat4 uLightProjMatrix;
uniform vec3 uLightPosition;

void main() {
  ivec2 pixel = ivec2(gl_WorkGroupID.xy);
  int nodeIndex = pixel.y * int(gl_NumWorkGroups.x) + pixel.x;
  vec4 normal = texelFetch(uNormalGbuffer, pixel, 0);
  if (dot(normal.xyz, normal.xyz) == 0.0) {
    return;  // nothing was drawn here
  }
  vec3 position = texelFetch(uWorldPosGbuffer, pixel, 0).xyz;
  vec4 clip = uLightProjMatrix * uLightViewMatrix * vec4(position, 1.0);
  if (clip.w <= 0.0) {
    return;
  }
  vec2 uv = clip.xy / clip.w * 0.5 + 0.5;
  if (any(lessThan(uv, vec2(0.0))) || any(greaterThanEqual(uv, vec2(1.0)))) {
    return;
  }
  ivec2 cell = ivec2(uv * float(uLightGridSizePx));
  int cellIndex = cell.y * uLightGridSizePx + cell.x;
  vec3 towardsLight = uLightPosition - position;
  // Lift the sample off its own surface so its triangle does not shadow it.
  nodes[nodeIndex].position = position + towardsLight * 1e-3;
  nodes[nodeIndex].occluded = 0;
  nodes[nodeIndex].pixel = nodeIndex;
  nodes[nodeIndex].next = atomicExchange(heads[cellIndex], nodeIndex);
}
