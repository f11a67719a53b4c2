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

// The extinction maps integrate their cells' density along the depth ("NUM_JITTER_SAMPLES"
// samples, 8 by default), so a medium's border inside a cell counts by the part of the cell it
// fills; the view grid takes one sample per frame and averages its jitter over time.
#if SCATTERING_ONLY == 1
#ifdef NUM_JITTER_SAMPLES
#define MEDIA_DEPTH_SAMPLES NUM_JITTER_SAMPLES
#else
#define MEDIA_DEPTH_SAMPLES 8
#endif
#else
#define MEDIA_DEPTH_SAMPLES 1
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
  mat4 viewToWorld = inverse(uViewMatrix);
  float finiteWeight = 1.0;
  if (uClipFiniteVolumesOnBorders != 0 &&
      (any(lessThan(cell.xy, vec2(0.5))) || any(greaterThan(cell.xy, grid.xy - vec2(1.5))))) {
    finiteWeight = 0.0;
  }
  vec3 jitter = froxelJitter(uFrameNumber, uJitterFactor);
  MediaSample media = MediaSample(0.0, 0.0);
  float weightedPhase = 0.0;
  for (int i = 0; i < MEDIA_DEPTH_SAMPLES; ++i) {
    float along = MEDIA_DEPTH_SAMPLES > 1 ? (float(i) + 0.5) / float(MEDIA_DEPTH_SAMPLES) : 0.5 + jitter.z;
    vec3 position = vec3((cell.xy + 0.5 + jitter.xy) / grid.xy, (cell.z + along) / grid.z);
    vec3 viewPos = froxelViewPosition(position.xy, position.z, uNearPlane, uVolumetricsRange, k, frustum, uFilmOffset);
    vec3 worldPos = (viewToWorld * vec4(viewPos, 1.0)).xyz;
    MediaSample s = sampleMedia(worldPos, uNumVolObjs, uSceneTime, finiteWeight, uDensityScaleInfiniteVolumes);
    media.density += s.density / float(MEDIA_DEPTH_SAMPLES);
    weightedPhase += s.density * s.phase;
  }
  media.phase = media.density > 0.0 ? weightedPhase / (media.density * float(MEDIA_DEPTH_SAMPLES)) : 0.0;
#if SCATTERING_ONLY == 1
  outMedia = vec2(media.density, 0.0);
#else
  outMedia = vec2(media.density, media.phase);
#endif
}
