// Omni extinction accumulation, one face of the cube at a time: each invocation stands for one
// border cell of the face ("uTextureFaceOrigin" plus the invocation's coordinates on the two axes
// other than the face's) and walks from the light, the cube's centre, to that cell's centre. It
// integrates the media density ("uMediaDensityTexture", linear between cell centres) times
// "uFroxelDensityScale" along the way and writes the optical depth reached into every cell it
// enters (image unit 0), so the six faces together cover the cube. Cells near the light are
// crossed by several lines, which agree there to within their slightly different angles; the last
// write stands.
//
// OPTIMIZED 1: one step per cell along the line's dominant axis; 0: two.

#ifndef THREADS_PER_WORKGROUP_X
#define THREADS_PER_WORKGROUP_X 1
#endif
#ifndef THREADS_PER_WORKGROUP_Y
#define THREADS_PER_WORKGROUP_Y 32
#endif
#ifndef THREADS_PER_WORKGROUP_Z
#define THREADS_PER_WORKGROUP_Z 32
#endif
#ifndef OPTIMIZED
#define OPTIMIZED 1
#endif

layout(local_size_x = THREADS_PER_WORKGROUP_X, local_size_y = THREADS_PER_WORKGROUP_Y,
       local_size_z = THREADS_PER_WORKGROUP_Z) in;

layout(binding = 0, r16f) uniform writeonly image3D accumulationImage;
uniform sampler3D uMediaDensityTexture;

uniform uvec3 uTextureSize;
uniform vec3 uTextureHalfSize;
uniform vec3 uOddSizeOriginOffset;
uniform vec3 uTexWorldSize;
uniform vec3 uCellWorldSize;
uniform float uCellWorldDiameter;
uniform float uFroxelDensityScale;
uniform vec3 uFacingDir;
uniform uvec3 uTextureFaceOrigin;

void main() {
  uvec3 cell = uTextureFaceOrigin + gl_GlobalInvocationID;
  if (any(greaterThanEqual(cell, uTextureSize))) {
    return;
  }
  vec3 size = vec3(uTextureSize);
  // The light sits at the cube's centre; on odd axes that is the middle of the middle cell.
  vec3 origin = uTextureHalfSize;
  ivec3 lightCell = ivec3(uTextureHalfSize - uOddSizeOriginOffset);
  vec3 target = vec3(cell) + 0.5;
  vec3 line = target - origin;
  float cellsAlong = max(max(abs(line.x), abs(line.y)), abs(line.z));
#if OPTIMIZED == 1
  int steps = max(int(ceil(cellsAlong)), 1);
#else
  int steps = max(int(ceil(cellsAlong * 2.0)), 1);
#endif
  // World length of the line; its texture-space form for the lookups.
  float worldLength = length(line * uCellWorldSize);
  float stepLength = worldLength / float(steps);
  float opticalDepth = 0.0;
  imageStore(accumulationImage, clamp(lightCell, ivec3(0), ivec3(uTextureSize) - 1), vec4(0.0));
  for (int i = 1; i <= steps; ++i) {
    vec3 middle = origin + line * ((float(i) - 0.5) / float(steps));
    float density = max(texture(uMediaDensityTexture, middle / size).r, 0.0);
    opticalDepth += density * uFroxelDensityScale * stepLength;
    vec3 end = origin + line * (float(i) / float(steps));
    ivec3 entered = clamp(ivec3(floor(end - 1e-4 * sign(line))), ivec3(0), ivec3(uTextureSize) - 1);
    imageStore(accumulationImage, entered, vec4(opticalDepth, 0.0, 0.0, 0.0));
  }
}
