// Media generation: the density of the participating media at the centre of every froxel of the
// slice "uDepth", one fragment per froxel (data/Include/froxels.glsl gives the grid). Writes the
// density (red) and the Henyey-Greenstein asymmetry of the media there (green).
//
// SCATTERING_ONLY 1 (the extinction maps): only the density; green stays 0.
// ORTHOGRAPHIC_PROJECTION: the camera is orthographic ("uCameraWidth", "uCameraHeight",
// "uCameraCenter"); otherwise perspective ("uFovY", "uAspect").
// "uClipFiniteVolumesOnBorders": bounded volumes are left out of the grid's outermost columns, whose
// value a lookup outside the grid repeats (clamp to edge), so a volume that crosses the border does
// not reach on past it.

#include "data/Include/common.glsl"
#include "data/Include/froxels.glsl"
#include "data/Include/media.glsl"

#ifndef SCATTERING_ONLY
#define SCATTERING_ONLY 0
#endif

uniform int uDepth;
uniform vec3 uPos;
uniform mat4 uViewMatrix;
uniform float uNearPlane;
uniform vec2 uFilmOffset;
uniform float uVolumetricsRange;
uniform vec3 uVolumetricsClusterSize;
uniform uint uFrameNumber;
uniform float uJitterFactor;
uniform int uClipFiniteVolumesOnBorders;
uniform float uDensityScaleInfiniteVolumes;
uniform uint uNumVolObjs;
uniform float uSceneTime;
#ifdef ORTHOGRAPHIC_PROJECTION
uniform float uCameraWidth;
uniform float uCameraHeight;
uniform vec2 uCameraCenter;
#else
uniform float uFovY;
uniform float uAspect;
uniform float uVolumetricsDepthDistributionFactor;
#endif

layout(location = 0) out vec2 outMedia;

void main() {
#ifdef ORTHOGRAPHIC_PROJECTION
  vec4 frustum = vec4(uCameraWidth, uCameraHeight, uCameraCenter);
  float k = 1.0;
#else
  vec4 frustum = vec4(uFovY, uAspect, 0.0, 0.0);
  float k = uVolumetricsDepthDistributionFactor;
#endif
  vec3 cell = vec3(floor(gl_FragCoord.xy), float(uDepth));
  vec3 grid = max(uVolumetricsClusterSize, vec3(1.0));
  vec3 position = (cell + 0.5 + froxelJitter(uFrameNumber, uJitterFactor)) / grid;
  vec3 viewPos = froxelViewPosition(position.xy, position.z, uNearPlane, uVolumetricsRange, k, frustum, uFilmOffset);
  vec3 worldPos = (inverse(uViewMatrix) * vec4(viewPos, 1.0)).xyz;

  float finiteWeight = 1.0;
  if (uClipFiniteVolumesOnBorders != 0 &&
      (any(lessThan(cell.xy, vec2(0.5))) || any(greaterThan(cell.xy, grid.xy - vec2(1.5))))) {
    finiteWeight = 0.0;
  }
  MediaSample media = sampleMedia(worldPos, uNumVolObjs, uSceneTime, finiteWeight, uDensityScaleInfiniteVolumes);
#if SCATTERING_ONLY == 1
  outMedia = vec2(media.density, 0.0);
#else
  outMedia = vec2(media.density, media.phase);
#endif
}
