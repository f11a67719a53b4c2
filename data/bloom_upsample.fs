// One level of the bloom up-sample chain: the level's down-sampled image ("uImage", weighted by
// "uInnerWeight") combined with the up-sampled result of the level below ("uPrevUpsampledImage",
// read through a 3 x 3 tent filter of its texels and weighted by "uOuterWeight"). The weights are
// normalised, so the glow of a level keeps the energy of its inputs; the smallest level
// ("uHasUpsampledImage" 0) passes its down-sampled image on.
#include "data/Include/bloom.glsl"

layout(binding = 0) uniform sampler2D uImage;
layout(binding = 1) uniform sampler2D uPrevUpsampledImage;
uniform float uInnerWeight;
uniform float uOuterWeight;
uniform int uHasUpsampledImage;
uniform vec4 uPrevSize;
uniform vec4 uTargetSize;

vec3 tent(vec2 uv) {
  vec2 t = uPrevSize.zw;
  vec3 sum = texture(uPrevUpsampledImage, uv + vec2(-t.x, -t.y)).rgb;
  sum += texture(uPrevUpsampledImage, uv + vec2(0.0, -t.y)).rgb * 2.0;
  sum += texture(uPrevUpsampledImage, uv + vec2(t.x, -t.y)).rgb;
  sum += texture(uPrevUpsampledImage, uv + vec2(-t.x, 0.0)).rgb * 2.0;
  sum += texture(uPrevUpsampledImage, uv).rgb * 4.0;
  sum += texture(uPrevUpsampledImage, uv + vec2(t.x, 0.0)).rgb * 2.0;
  sum += texture(uPrevUpsampledImage, uv + vec2(-t.x, t.y)).rgb;
  sum += texture(uPrevUpsampledImage, uv + vec2(0.0, t.y)).rgb * 2.0;
  sum += texture(uPrevUpsampledImage, uv + vec2(t.x, t.y)).rgb;
  return sum / 16.0;
}

void main() {
  vec2 uv = (floor(gl_FragCoord.xy) + 0.5) * uTargetSize.zw;
  vec3 inner = finiteColor(texture(uImage, uv).rgb);
  if (uHasUpsampledImage == 0) {
    outColor = vec4(inner, 1.0);
    return;
  }
  vec3 outer = finiteColor(tent(uv));
  float innerWeight = max(uInnerWeight, 0.0);
  float outerWeight = max(uOuterWeight, 0.0);
  float total = innerWeight + outerWeight;
  vec3 combined = total > 0.0 ? (inner * innerWeight + outer * outerWeight) / total : inner;
  outColor = vec4(combined, 1.0);
}
