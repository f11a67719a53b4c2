// Copies a texture through the full-screen quad.
in vec2 vTexCoord;

layout(location = 0) out vec4 outColor;

layout(binding = 0) uniform sampler2D uDiffuseTexture;

void main() { outColor = texture(uDiffuseTexture, vTexCoord); }
