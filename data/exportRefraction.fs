// The "Refraction" export: the transparent surfaces over the background, as the transparency
// pass composites them (weighted, blended order-independent transparency with refraction and
// diffusion). Transparent G-buffer layout read here:
//   accumulation: rgb premultiplied weighted colour sum, a weight sum;
//   reflection: rgb reflected light of the transparent surfaces;
//   modulation: rgb net transmission (product of 1 - coverage * (1 - transmission)), 1 = nothing;
//   refractionOpacity: xy refraction offset in pixels, z diffusion (standard deviation, in
//     radians of deviation), w opacity;
//   envRefraction: rgb environment seen through surfaces that refract out of the screen;
//   transmissive: rgb transmission tint.
// The background is blurred by sampling a level of its mip chain chosen by the diffusion in pixels.
in vec2 vTexCoord;
layout(location = 0) out vec4 outColor;

layout(binding = 0) uniform sampler2D accumulationTexture;
layout(binding = 1) uniform sampler2D reflectionTexture;
layout(binding = 2) uniform sampler2D modulationTexture;
layout(binding = 3) uniform sampler2D refractionOpacityTexture;
layout(binding = 4) uniform sampler2D envRefractionTexture;
layout(binding = 5) uniform sampler2D transmissiveTexture;
layout(binding = 7) uniform sampler2D backgroundTexture;
uniform int backgroundTextureMaxLod;
uniform float uPixelPerDeviation;

void main() {
  ivec2 pixel = ivec2(gl_FragCoord.xy);
  vec3 modulation = texelFetch(modulationTexture, pixel, 0).rgb;
  if (all(greaterThanEqual(modulation, vec3(1.0)))) {
    // No transparent surface here: the background as it is.
    outColor = vec4(texelFetch(backgroundTexture, pixel, 0).rgb, 1.0);
    return;
  }
  vec4 accumulation = texelFetch(accumulationTexture, pixel, 0);
  vec4 refraction = texelFetch(refractionOpacityTexture, pixel, 0);
  vec2 size = vec2(textureSize(backgroundTexture, 0));
  vec2 uv = (gl_FragCoord.xy + refraction.xy) / size;
  float blurPixels = refraction.z * uPixelPerDeviation;
  float lod = clamp(log2(max(blurPixels, 1.0)), 0.0, float(max(backgroundTextureMaxLod - 1, 0)));
  vec3 background = textureLod(backgroundTexture, uv, lod).rgb;
  bool isOffScreen = any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0)));
  if (isOffScreen) {
    background = texelFetch(envRefractionTexture, pixel, 0).rgb;
  }
  vec3 transmitted = background * texelFetch(transmissiveTexture, pixel, 0).rgb * modulation;
  vec3 surfaces = accumulation.rgb / max(accumulation.a, 1e-5) * (1.0 - modulation);
  vec3 reflected = texelFetch(reflectionTexture, pixel, 0).rgb;
  outColor = vec4(transmitted + surfaces + reflected, 1.0);
}
