// Adds the bloom glow ("uGlow", the finest up-sample level, at the image's size) to the image,
// scaled by "uIntensity". The image's alpha is kept.
#include "data/Include/bloom.glsl"

layout(binding = 0) uniform sampler2D uImage;
layout(binding = 1) uniform sampler2D uGlow;
uniform float uIntensity;

void main() {
  vec4 image = texture(uImage, vTexCoord);
  vec3 glow = finiteColor(texture(uGlow, vTexCoord).rgb);
  outColor = vec4(image.rgb + glow * max(uIntensity, 0.0), image.a);
}
