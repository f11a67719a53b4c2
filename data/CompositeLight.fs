// The lit image: direct, indirect diffuse, indirect specular and subsurface light summed, and with
// FEATURE_VOLUMETRICS the light the media scatter towards the eye. Premultiplied: alpha is the
// direct light's coverage; the media's light adds even where the background shows.
in vec2 vTexCoord;
layout(location = 0) out vec4 outColor;

uniform sampler2D uDirectLight;
uniform sampler2D uIndirectDiffuseLight;
uniform sampler2D uIndirectSpecularLight;
uniform sampler2D uSssLight;
#if defined(FEATURE_VOLUMETRICS)
uniform sampler2D uVolumetricLight;
#endif

void main() {
  vec4 direct = texture(uDirectLight, vTexCoord);
  vec3 light = direct.rgb + texture(uIndirectDiffuseLight, vTexCoord).rgb +
               texture(uIndirectSpecularLight, vTexCoord).rgb + texture(uSssLight, vTexCoord).rgb;
#if defined(FEATURE_VOLUMETRICS)
  light += texture(uVolumetricLight, vTexCoord).rgb;
#endif
  outColor = vec4(light, direct.a);
}
