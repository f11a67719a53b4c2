// Darkens the background by the participating media in front of it: the transmittance (alpha of
// the scattering texture, data/Include/froxels.glsl) of the last froxel slice, the whole grid's
// depth, multiplied in by the blend state (ZERO, SRC_COLOR).
in vec2 vTexCoord;
layout(location = 0) out vec4 outColor;

layout(binding = 1) uniform sampler3D uScatteringTexture;
uniform vec3 uVolumetricsClusterSize;
uniform vec4 uClipRect;

void main() {
  vec2 uv = (vTexCoord - uClipRect.xy) / max(uClipRect.zw, vec2(1e-6));
  // The centre of the last slice: the media beyond the grid are not modelled.
  float slice = 1.0 - 0.5 / max(uVolumetricsClusterSize.z, 1.0);
  float transmittance = clamp(texture(uScatteringTexture, vec3(uv, slice)).a, 0.0, 1.0);
  outColor = vec4(vec3(transmittance), 1.0);
}
