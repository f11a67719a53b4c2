// The forward preview: each polygon object's material lit at once by every light of the scene's
// light buffer ("uLightCount" records on storage binding 0) plus the ambient colour, without
// G-buffer, shadows or image-based light, and written display-ready in the output colour profile.
// Lights shade as the deferred lighting shades them (data/Include/lightsample.glsl), so the
// preview keeps the renderer's light units: a white Lambertian surface facing a light at its
// attenuation reference shows the light's Intensity times Color.
#include "data/PolygonObject/materialSurface.glsl"
#include "data/Include/lightsample.glsl"
#include "data/Include/outputprofile.glsl"

in VertexData { KALVO_VERTEX_DATA_MEMBERS } fsIn;
layout(location = 0) out vec4 outColor;

uniform vec3 uAmbientColor;
uniform int uDistributionFunction;
uniform int uLightCount;
uniform sampler2D uBrdfTexture;  // the split-sum table, for the multiple-scattering compensation

void main() {
  MaterialSurface surface =
      evaluateMaterialSurface(fsIn.worldPosition, fsIn.worldNormal, fsIn.worldTangent, fsIn.texCoord);
  vec3 P = fsIn.worldPosition;
  bool hasSpecular = any(greaterThan(surface.f0, vec3(0.0)));
  ShadedSurface shaded = shadedSurface(surface.normal, surfaceViewVector(P), surface.f0, surface.roughness, hasSpecular);
  vec2 dfg = texture(uBrdfTexture, vec2(max(dot(shaded.N, shaded.V), 1e-4), surface.roughness)).rg;
  shaded.energyCompensation = energyCompensation(surface.f0, dfg.x + dfg.y);
  shaded.clearCoat = saturate(uClearCoatStrength);
  shaded.clearCoatRoughness = surface.clearCoatRoughness;
  shaded.clearCoatNormal = surface.clearCoatNormal;
  vec3 light = surface.emissive + surface.albedo * uAmbientColor;
  int count = min(uLightCount, int(lights.length()));
  for (int i = 0; i < count; ++i) {
    GpuLightData record = lights[i];
    LightSample lit = sampleLight(record, P, shaded, uDistributionFunction);
    if (record.diffuseEnabled != 0) {
      light += surface.albedo * lit.diffuse;
    }
    if (record.specularEnabled != 0) {
      light += lit.specular;
    }
  }
  outColor = vec4(applyOutputProfile(light), 1.0);
}
