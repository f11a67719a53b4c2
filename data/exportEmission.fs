// The "Material Emissive" export: the G-buffer's emitted radiance, opaque.
in vec2 vTexCoord;
layout(location = 0) out vec4 outColor;

layout(binding = 0) uniform sampler2D uGBuffer5;

void main() { outColor = vec4(texelFetch(uGBuffer5, ivec2(gl_FragCoord.xy), 0).rgb, 1.0); }
