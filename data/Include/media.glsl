// Density of the participating media at a world position, from the volume records
// (data/Include/volumes.glsl) on storage bindings 0 and 1.
//
// Densities are the records' "Scattering" values: extinction coefficients per world unit before
// the frame's density scale, which the accumulation applies. The media scatter what they extinct
// (albedo 1). Type 2 fills the box of its half size around its transform; type 1 is unbounded: two
// media below (A) and above (B) the transition plane, blended across its transition range, each
// optionally confined to its clip range from the plane, and scaled by the caller's density scale
// of unbounded volumes. An enabled noise modulates a volume by fractal value noise, shaped by its
// clip range, brightness and contrast and, when enabled, its gradient table.

#include "data/Include/volumes.glsl"

layout(std430, binding = 0) readonly buffer VolumeBuffer { GpuVolumeData volumes[]; };
layout(std430, binding = 1) readonly buffer GradientBuffer { float volumeGradients[]; };

struct MediaSample {
  float density;
  float phase;  // Henyey-Greenstein asymmetry, density-weighted over the volumes
};

float mediaHash(vec3 p) {
  p = fract(p * vec3(0.1031, 0.1030, 0.0973));
  p += dot(p, p.yxz + 33.33);
  return fract((p.x + p.y) * p.z);
}

float mediaValueNoise(vec3 p) {
  vec3 i = floor(p);
  vec3 f = fract(p);
  vec3 u = f * f * (3.0 - 2.0 * f);
  float n000 = mediaHash(i);
  float n100 = mediaHash(i + vec3(1, 0, 0));
  float n010 = mediaHash(i + vec3(0, 1, 0));
  float n110 = mediaHash(i + vec3(1, 1, 0));
  float n001 = mediaHash(i + vec3(0, 0, 1));
  float n101 = mediaHash(i + vec3(1, 0, 1));
  float n011 = mediaHash(i + vec3(0, 1, 1));
  float n111 = mediaHash(i + vec3(1, 1, 1));
  return mix(mix(mix(n000, n100, u.x), mix(n010, n110, u.x), u.y), mix(mix(n001, n101, u.x), mix(n011, n111, u.x), u.y),
             u.z);
}

float mediaNoise(uint v, vec3 worldPos, float time) {
  GpuVolumeData volume = volumes[v];
  vec3 movement = (volume.movementMatrix * vec4(volume.movementVector, 0.0)).xyz * volume.movementSpeed * time;
  vec3 p = (volume.noiseMatrix * vec4(worldPos - movement, 1.0)).xyz;
  float period = volume.timePeriod > 0.0 ? volume.timePeriod : 1.0e9;
  p.z += mod(time * volume.animSpeed, period);
  int octaves = clamp(int(volume.octaves + 0.5), 1, 8);
  float amplitude = 1.0;
  float total = 0.0;
  float norm = 0.0;
  float frequency = 1.0;
  for (int o = 0; o < octaves; ++o) {
    total += amplitude * mediaValueNoise(p * frequency);
    norm += amplitude;
    amplitude *= volume.persistence > 0.0 ? volume.persistence : 0.5;
    frequency *= volume.lacunarity > 0.0 ? volume.lacunarity : 2.0;
  }
  float n = total / max(norm, 1e-6);
  float range = volume.highClip - volume.lowClip;
  n = range > 0.0 ? clamp((n - volume.lowClip) / range, 0.0, 1.0) : step(volume.lowClip, n);
  n = clamp((n - 0.5) * (1.0 + volume.contrast) + 0.5 + volume.brightness, 0.0, 1.0);
  if (volume.gradientEnabled != 0) {
    float x = n * float(VOLUME_GRADIENT_SIZE - 1u);
    uint i0 = uint(floor(x));
    uint i1 = min(i0 + 1u, VOLUME_GRADIENT_SIZE - 1u);
    uint base = v * VOLUME_GRADIENT_SIZE;
    n = max(mix(volumeGradients[base + i0], volumeGradients[base + i1], fract(x)), 0.0);
  }
  return n;
}

bool isFiniteVolume(GpuVolumeData volume) { return volume.type == 2; }

// finiteWeight scales the bounded volumes (the caller's border clip), infiniteScale the unbounded ones.
MediaSample sampleMedia(vec3 worldPos, uint volumeCount, float time, float finiteWeight, float infiniteScale) {
  MediaSample result = MediaSample(0.0, 0.0);
  float weightedPhase = 0.0;
  for (uint v = 0u; v < volumeCount; ++v) {
    GpuVolumeData volume = volumes[v];
    if (volume.enabled == 0) {
      continue;
    }
    float density = 0.0;
    float phase = 0.0;
    if (volume.type == 2) {
      vec3 local = (inverse(volume.transform) * vec4(worldPos, 1.0)).xyz;
      vec3 halfSize = vec3(volume.clipRangeAOrHalfSizeX, volume.scatteringBOrHalfSizeY, volume.phaseBOrHalfSizeZ);
      if (all(lessThanEqual(abs(local), halfSize))) {
        density = volume.transitionRangeOrScattering * finiteWeight;
        phase = volume.scatteringAOrPhase;
      }
    } else if (volume.type == 1) {
      float h = dot(volume.transitionPlane.xyz, worldPos) + volume.transitionPlane.w;
      float range = max(volume.transitionRangeOrScattering, 0.0);
      float t = range > 0.0 ? smoothstep(-0.5 * range, 0.5 * range, h) : step(0.0, h);
      float a = volume.scatteringAOrPhase;
      float b = volume.scatteringBOrHalfSizeY;
      if (volume.clipEnabledA != 0 && -h > volume.clipRangeAOrHalfSizeX) {
        a = 0.0;
      }
      if (volume.clipEnabledB != 0 && h > volume.clipRangeB) {
        b = 0.0;
      }
      density = mix(a, b, t) * infiniteScale;
      phase = mix(volume.phaseA, volume.phaseBOrHalfSizeZ, t);
    }
    if (density > 0.0 && volume.noiseEnabled != 0) {
      density *= mediaNoise(v, worldPos, time);
    }
    result.density += density;
    weightedPhase += density * phase;
  }
  result.phase = result.density > 0.0 ? clamp(weightedPhase / result.density, -0.99, 0.99) : 0.0;
  return result;
}
