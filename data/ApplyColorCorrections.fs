// The export colour tuner: the output profile and gamma, then the user's colour correction, texel
// for texel over a target of the source's size. Alpha passes unchanged.
#include "data/Include/colorcorrection.glsl"

in vec2 vTexCoord;
layout(location = 0) out vec4 outColor;

layout(binding = 0) uniform sampler2D uColorBuffer;

void main() {
  vec4 texel = texelFetch(uColorBuffer, ivec2(gl_FragCoord.xy), 0);
  outColor = vec4(applyColorCorrection(applyOutputProfile(texel.rgb)), texel.a);
}
