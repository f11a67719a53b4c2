// The pre-filtered environment as the background. Its mip levels are increasingly rough filterings
// of the environment; the blur factor (0 sharp to 1 roughest) picks the level. "uEnvironmentMatrix"
// turns world directions into the environment's own (its rotation about +y).
in vec3 vDirection;
layout(location = 0) out vec4 outColor;

layout(binding = 0) uniform samplerCube uSkybox;
uniform mat3 uEnvironmentMatrix;
uniform int uMaxLod;
uniform float uBlurLevel;
uniform float uEnvmapBackgroundLod;

void main() {
  float blur = clamp(max(uBlurLevel, uEnvmapBackgroundLod), 0.0, 1.0);
  float lod = blur * float(max(uMaxLod - 1, 0));
  vec3 direction = uEnvironmentMatrix * normalize(vDirection);
  outColor = vec4(textureLod(uSkybox, direction, lod).rgb, 1.0);
}
