// Level 0 of the Hi-Z pyramid: the G-buffer depth in the pyramid's convention (data/Include/hiz.glsl).
#include "data/Include/hiz.glsl"

in vec2 vTexCoord;
layout(location = 0) out float outDepth;

layout(binding = 0) uniform sampler2D uDepthTexture;
uniform float uNearPlane;
uniform float uFarPlane;

void main() { outDepth = hiZDepth(texelFetch(uDepthTexture, ivec2(gl_FragCoord.xy), 0).r, uNearPlane, uFarPlane); }
