// Extinction maps (lights' volumetric shadows) as the lighting shaders read them, one pass of the
// multi-pass extinction helper at a time: "extinctionmaps" holds the maps of the pass's lights,
// "uNumExtinguishedLights" of them, whose ids (upper word, lower word) are listed in the pass
// buffer on storage binding EXTINCTION_PASS_BINDING (4 in the light and media passes, 3 in the
// transparency pass). Needs data/Include/lighting.glsl.
//
// Every map holds optical depth (the integral of the extinction coefficient along the light's
// ray, from the light to the cell's centre); the light reaching a point is multiplied by
// exp(-optical depth). The maps' layouts, by light type:
//   spot (1):        the froxels of the light's shadow camera (data/Include/froxels.glsl):
//                    perspective, vertical field of view the outer cone angle, aspect 1, from the
//                    shadow near plane to the extinction range;
//   point (0):       a cube of edge 2r (r the extinction range) centred on the light, axes the
//                    light's, cell (x, y, z) at light-space (-r + (i + 0.5) 2r / size) with z the
//                    depth along the light's -z axis (light-space z = -(-r + (k + 0.5) 2r / Z));
//   directional (2): the light's fitted box: x and y across it, z its depth from 0 to its extent
//                    (the volumetric view and projection of the light's first cascade record).

#ifndef NUM_EXTINCTION_MAP_SLOTS
#define NUM_EXTINCTION_MAP_SLOTS 1
#endif
#ifndef EXTINCTION_PASS_BINDING
#define EXTINCTION_PASS_BINDING 4
#endif

uniform sampler3D extinctionmaps[NUM_EXTINCTION_MAP_SLOTS];
uniform uint uCurrentPass;
uniform uint uNumExtinguishedLights;
layout(std430, binding = EXTINCTION_PASS_BINDING) readonly buffer ExtinctionPass { uvec2 extinguishedLights[]; };

// The pass's slot of the light, or -1 when its map is not in this pass.
int extinctionSlot(GpuLightData light) {
  for (uint i = 0u; i < uNumExtinguishedLights && i < uint(NUM_EXTINCTION_MAP_SLOTS); ++i) {
    if (extinguishedLights[i] == uvec2(light.idHigh, light.idLow)) {
      return int(i);
    }
  }
  return -1;
}

// Whether some pass of this frame carries the light's map: lights with extinction enabled get one,
// except area lights; a frame without extinction passes has none.
bool hasExtinctionPass(GpuLightData light) {
  return uNumExtinguishedLights > 0u && light.extinctionEnabled != 0 && light.type != LIGHT_AREA;
}

float extinctionRange(GpuLightData light) {
  return clamp(light.extinctionShadowRange, light.shadowNear, max(light.shadowFar, light.shadowNear + 0.01));
}

// Texture coordinates of a world position in the light's map.
vec3 extinctionMapCoord(GpuLightData light, int lightIndex, vec3 worldPos) {
  if (light.type == LIGHT_DIRECTIONAL) {
    GpuCascadeData record = CASCADE_RECORD(lightIndex, 0);
    vec4 clip = record.volumetricProjection * record.volumetricView * vec4(worldPos, 1.0);
    return clip.xyz / clip.w * 0.5 + 0.5;
  }
  vec3 local = (light.inverseWorld * vec4(worldPos, 1.0)).xyz;
  if (light.type == LIGHT_POINT) {
    float r = max(light.extinctionShadowRange, 1e-6);
    return vec3(local.x, local.y, -local.z) / (2.0 * r) + 0.5;
  }
  float depth = max(-local.z, 1e-6);
  float halfAngle = acos(clamp(light.cosHalfOuterAngle, -1.0, 1.0));
  float t = tan(halfAngle);
  vec2 ndc = local.xy / (depth * t);
  float nearPlane = light.shadowNear;
  float range = extinctionRange(light);
  float s = clamp((depth - nearPlane) / max(range - nearPlane, 1e-6), 0.0, 1.0);
  return vec3(ndc * 0.5 + 0.5, pow(s, 1.0 / 1.2));
}

// The light's transmittance through the media between it and the point: 1 when this pass does not
// carry its map.
float extinctionTransmittance(GpuLightData light, int lightIndex, vec3 worldPos) {
  float opticalDepth = 0.0;
  int slot = extinctionSlot(light);
  // Sampler arrays take only dynamically uniform indices: test each slot with a constant one.
  for (int i = 0; i < NUM_EXTINCTION_MAP_SLOTS; ++i) {
    if (i == slot) {
      opticalDepth = texture(extinctionmaps[i], extinctionMapCoord(light, lightIndex, worldPos)).r;
    }
  }
  return exp(-max(opticalDepth, 0.0));
}
