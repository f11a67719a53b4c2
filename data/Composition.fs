// The direct light of every G-buffer surface: the accumulated diffuse term times the diffuse
// albedo (the light pass leaves albedo out, data/Include/lighting.glsl), plus the accumulated
// specular radiance and the surface's emission. Output 0 is premultiplied with the coverage in
// alpha (0 where the background shows, so the skybox stays visible); output 1 keeps the shadow
// term for the exports.
#include "data/Include/common.glsl"

in vec2 vTexCoord;
layout(location = 0) out vec4 outDirectLight;
layout(location = 1) out vec4 outShadow;

uniform sampler2D uGBuffer0;
uniform sampler2D uGBuffer5;
uniform sampler2D uGBufferDepth;
uniform sampler2D uDiffuseLightAccumulationBuffer;
uniform sampler2D uSpecularLightAccumulationBuffer;
uniform sampler2D uShadowAccumulationBuffer;

void main() {
  if (isBackgroundDepth(texture(uGBufferDepth, vTexCoord).r)) {
    outDirectLight = vec4(0.0);
    outShadow = vec4(1.0);
    return;
  }
  vec3 albedo = texture(uGBuffer0, vTexCoord).rgb;
  vec3 emission = texture(uGBuffer5, vTexCoord).rgb;
  vec3 diffuse = texture(uDiffuseLightAccumulationBuffer, vTexCoord).rgb;
  vec3 specular = texture(uSpecularLightAccumulationBuffer, vTexCoord).rgb;
  outDirectLight = vec4(albedo * diffuse + specular + emission, 1.0);
  outShadow = vec4(texture(uShadowAccumulationBuffer, vTexCoord).rgb, 1.0);
}
