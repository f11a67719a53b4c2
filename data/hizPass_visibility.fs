// One level of the Hi-Z visibility chain (Uludag, "Hi-Z Screen-Space Cone-Traced Reflections").
// A coarse cell spans the depth range from its nearest child (the pyramid's value, standard
// convention) to its farthest child. Each child is open from the cell's near bound up to its own
// depth, a share z_child / z_far of the cell's extent as the cone tracer integrates it, and
// passes on only the visibility it has itself; the cell keeps the mean of its four children.
// Both textures are read with their base level set to the previous level for the visibility and
// addressed explicitly for the pyramid.
in vec2 vTexCoord;
layout(location = 0) out float outVisibility;

layout(binding = 0) uniform sampler2D uDepthTexture;
layout(binding = 1) uniform sampler2D uVisibilityTexture;
uniform int uCurrentMip;

void main() {
  ivec2 texel = ivec2(gl_FragCoord.xy);
  int previous = uCurrentMip - 1;
  ivec2 depthSize = textureSize(uDepthTexture, previous);
  ivec2 visibilitySize = textureSize(uVisibilityTexture, 0);
  ivec2 origin = texel * 2;
  vec4 fineZ;
  vec4 visibility;
  const ivec2 offsets[4] = ivec2[4](ivec2(0, 0), ivec2(1, 0), ivec2(0, 1), ivec2(1, 1));
  for (int i = 0; i < 4; ++i) {
    ivec2 p = origin + offsets[i];
    fineZ[i] = texelFetch(uDepthTexture, min(p, depthSize - 1), previous).r;
    visibility[i] = texelFetch(uVisibilityTexture, min(p, visibilitySize - 1), 0).r;
  }
  float farthest = max(max(fineZ.x, fineZ.y), max(fineZ.z, fineZ.w));
  if (farthest <= 0.0) {
    outVisibility = dot(vec4(0.25), visibility);
    return;
  }
  vec4 integration = clamp(fineZ / farthest, 0.0, 1.0) * visibility;
  outVisibility = dot(vec4(0.25), integration);
}
