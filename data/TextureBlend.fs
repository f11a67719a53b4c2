// Mixes two textures: A * (1 - uWeight) + B * uWeight (the output merger's fade from the kept
// frame A to the new frame B).
in vec2 vTexCoord;
layout(location = 0) out vec4 outColor;

layout(binding = 0) uniform sampler2D uInputTextureA;
layout(binding = 1) uniform sampler2D uInputTextureB;
uniform float uWeight;

void main() {
  outColor = mix(texture(uInputTextureA, vTexCoord), texture(uInputTextureB, vTexCoord), clamp(uWeight, 0.0, 1.0));
}
