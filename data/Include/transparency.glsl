// The resolve of the transparent G-buffer over the opaque image, shared by the transparency pass
// and the "Refraction" export (data/Transparency/phenomenomical.fs fills the buffers):
//   C = average * (1 - beta) + free * B(uv) + (beta - free) * B'(uv + offset, lod) + reflection
// with beta the background's share (modulation), free the share seen past every surface
// ("transmissiveTexture"), average the weighted mean of the hidden surfaces' radiance, and B' the
// mip-mapped background blurred by the diffusion (its standard deviation in pixels is
// sqrt(D^2) * "uPixelPerDeviation", read at that level) and displaced by the mean refraction
// offset. Where the bent ray leaves the image the environment along it stands in. Pixels no
// transparent surface touched pass the background unchanged.

uniform sampler2D accumulationTexture;
uniform sampler2D reflectionTexture;
uniform sampler2D modulationTexture;
uniform sampler2D refractionOpacityTexture;
uniform sampler2D envRefractionTexture;
uniform sampler2D transmissiveTexture;
uniform sampler2D backgroundTexture;
uniform int backgroundTextureMaxLod;
uniform float uPixelPerDeviation;

// rgb the composed colour, a the mean share of the background in it; `background` is the opaque
// image at the pixel (uv its texture position).
vec4 resolveTransparency(ivec2 pixel, vec2 uv, vec4 background) {
  vec4 accumulation = texelFetch(accumulationTexture, pixel, 0);
  vec4 reflection = texelFetch(reflectionTexture, pixel, 0);
  vec4 modulation = texelFetch(modulationTexture, pixel, 0);
  vec3 beta = clamp(modulation.rgb, vec3(0.0), vec3(1.0));
  if (all(greaterThanEqual(beta, vec3(1.0))) && accumulation.a <= 0.0 && reflection.a <= 0.0) {
    return vec4(background.rgb, 1.0);
  }
  vec3 refraction = texelFetch(refractionOpacityTexture, pixel, 0).rgb;
  vec4 environment = texelFetch(envRefractionTexture, pixel, 0);
  vec3 free = min(clamp(texelFetch(transmissiveTexture, pixel, 0).rgb, vec3(0.0), vec3(1.0)), beta);

  float deviationPixels = sqrt(max(modulation.a, 0.0)) * uPixelPerDeviation;
  float lod = clamp(log2(max(deviationPixels, 1.0)), 0.0, float(max(backgroundTextureMaxLod - 1, 0)));
  vec2 offset = refraction.z > 1e-4 ? refraction.xy / refraction.z : vec2(0.0);
  vec2 bentUv = uv + offset;
  bool isInside = all(greaterThanEqual(bentUv, vec2(0.0))) && all(lessThanEqual(bentUv, vec2(1.0)));
  vec3 bent = !isInside && environment.a > 1e-4 ? environment.rgb / environment.a
                                                 : textureLod(backgroundTexture, bentUv, lod).rgb;

  vec3 average = accumulation.a > 1e-6 ? accumulation.rgb / accumulation.a : vec3(0.0);
  vec3 color = average * (vec3(1.0) - beta) + free * background.rgb + (beta - free) * bent + reflection.rgb;
  return vec4(color, dot(beta, vec3(1.0 / 3.0)));
}
