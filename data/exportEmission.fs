// The "Material Emissive" export: the emitted radiance the G-buffer keeps for every covered pixel,
// with its coverage as alpha (the G-buffer writes 1 where a surface was drawn and is cleared to 0
// elsewhere), so the export composites like the beauty image and averages to partial coverage
// over the samples at edges. Radiance stays unclamped (it is a high-dynamic-range pass); a texel
// that is not finite (a broken emission texture) exports as black instead of spreading NaN or
// infinity through the sample average and every filter after it.
in vec2 vTexCoord;
layout(location = 0) out vec4 outColor;

layout(binding = 0) uniform sampler2D uGBuffer5;

void main() {
  vec4 emissive = texelFetch(uGBuffer5, ivec2(gl_FragCoord.xy), 0);
  vec3 radiance = emissive.rgb;
  bvec3 broken = bvec3(isnan(radiance.r) || isinf(radiance.r), isnan(radiance.g) || isinf(radiance.g),
                       isnan(radiance.b) || isinf(radiance.b));
  radiance = mix(max(radiance, vec3(0.0)), vec3(0.0), broken);
  float coverage = isnan(emissive.a) ? 0.0 : clamp(emissive.a, 0.0, 1.0);
  outColor = vec4(radiance, coverage);
}
