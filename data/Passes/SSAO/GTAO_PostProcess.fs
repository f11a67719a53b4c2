// Final GTAO: the multi-bounce approximation of Jimenez et al. brightens the occlusion of light
// surfaces (light bounces back into the crevice) from the albedo, then "uPower" shapes it. The
// result is grey per channel of the albedo, so coloured surfaces keep coloured inter-reflection.
in vec2 vTexCoord;
layout(location = 0) out vec3 outOcclusion;

layout(binding = 0) uniform sampler2D gbufferAlbedo;
layout(binding = 1) uniform sampler2D singleBounceAO;
uniform float uPower;

vec3 multiBounce(float visibility, vec3 albedo) {
  vec3 a = 2.0404 * albedo - 0.3324;
  vec3 b = -4.7951 * albedo + 0.6417;
  vec3 c = 2.7552 * albedo + 0.6903;
  float x = visibility;
  return max(vec3(x), ((x * a + b) * x + c) * x);
}

void main() {
  float visibility = clamp(textureLod(singleBounceAO, vTexCoord, 0.0).r, 0.0, 1.0);
  vec3 albedo = clamp(textureLod(gbufferAlbedo, vTexCoord, 0.0).rgb, 0.0, 1.0);
  vec3 occlusion = clamp(multiBounce(visibility, albedo), 0.0, 1.0);
  outOcclusion = pow(occlusion, vec3(uPower > 0.0 ? uPower : 1.0));
}
