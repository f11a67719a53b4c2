// Counts the texels of a 2D or 3D texture that hold NaN or infinity: one work group per texel.
// The buffer layout is shared with TextureNanInfStats (1544 bytes): two counters, then the
// coordinates of the first 64 NaN texels and of the first 64 infinite texels, three values each.
layout(local_size_x = 1, local_size_y = 1, local_size_z = 1) in;

// Separate units: samplers of different types must never share one.
layout(binding = 0) uniform sampler2D uInputTexture2D;
layout(binding = 1) uniform sampler3D uInputTexture3D;
uniform int uIsArray;
uniform int uNumDims;
uniform int uNumSlices;

// uint arrays rather than uvec3, whose std430 stride would be 16 bytes.
layout(std430, binding = 0) buffer TextureHealth {
  uint nanCount;
  uint infCount;
  uint firstNanTexels[192];
  uint firstInfTexels[192];
};

void main() {
  uvec3 texel = gl_WorkGroupID;
  vec4 value = uNumDims == 3 ? texelFetch(uInputTexture3D, ivec3(texel), 0)
                             : texelFetch(uInputTexture2D, ivec2(texel.xy), 0);
  if (any(isnan(value))) {
    uint index = atomicAdd(nanCount, 1u);
    if (index < 64u) {
      firstNanTexels[3u * index] = texel.x;
      firstNanTexels[3u * index + 1u] = texel.y;
      firstNanTexels[3u * index + 2u] = texel.z;
    }
  } else if (any(isinf(value))) {
    uint index = atomicAdd(infCount, 1u);
    if (index < 64u) {
      firstInfTexels[3u * index] = texel.x;
      firstInfTexels[3u * index + 1u] = texel.y;
      firstInfTexels[3u * index + 2u] = texel.z;
    }
  }
}
