// Shared by the two FXAA shaders ("data/fxaa.fs", "data/fxaa311Main.fs"): the input, the pixel
// size from "uWidth" and "uHeight", a bilinear read and the luma the edge tests use.
//
// The pass binds its input twice: with a nearest-point sampler for the exact texel reads, and
// with a linear one ("uInputTextureFiltered") for the taps between texels, one bilinear fetch each
// as the method is written.
//
// The input is usually tone-mapped but still linear light (the output stage encodes the display
// profile): the luma is taken as the square root of the Rec. 601 luma, close to the gamma-encoded
// value FXAA's thresholds are tuned for.
in vec2 vTexCoord;
layout(location = 0) out vec4 outColor;

layout(binding = 0) uniform sampler2D uInputTexture;
layout(binding = 1) uniform sampler2D uInputTextureFiltered;
uniform int uWidth;
uniform int uHeight;

vec2 fxaaPixelSize() { return 1.0 / vec2(max(uWidth, 1), max(uHeight, 1)); }

ivec2 fxaaClampTexel(ivec2 texel) { return clamp(texel, ivec2(0), ivec2(max(uWidth, 1) - 1, max(uHeight, 1) - 1)); }

vec4 fxaaFetch(ivec2 texel) { return texelFetch(uInputTexture, fxaaClampTexel(texel), 0); }

// Bilinear read at uv with clamp-to-edge addressing.
vec4 fxaaSample(vec2 uv) { return textureLod(uInputTextureFiltered, uv, 0.0); }

float fxaaLuma(vec3 rgb) { return sqrt(max(dot(rgb, vec3(0.299, 0.587, 0.114)), 0.0)); }
