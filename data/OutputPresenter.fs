// Shows the composed result in the window. SWIZZLE_SRC (four letters of "rgba") picks the source
// channels written to SWIZZLE_DEST; APPLY_CLIP "1" reads the texture at uClipOffset + uv *
// uClipScale (the overscan border cropped away); NAN_INF_OVERLAY "1" paints NaN texels magenta and
// infinite ones cyan. Both may be absent, "0" or "1". Then the output profile, gamma and colour
// correction as the export colour tuner applies them.
#include "data/Include/colorcorrection.glsl"

in vec2 vTexCoord;
layout(location = 0) out vec4 outColor;

layout(binding = 0) uniform sampler2D uColorBuffer;

#ifndef SWIZZLE_DEST
#define SWIZZLE_DEST rgba
#endif
#ifndef SWIZZLE_SRC
#define SWIZZLE_SRC rgba
#endif
#ifndef APPLY_CLIP
#define APPLY_CLIP 0
#endif
#ifndef NAN_INF_OVERLAY
#define NAN_INF_OVERLAY 0
#endif

#if APPLY_CLIP == 1
uniform vec2 uClipOffset;
uniform vec2 uClipScale;
#endif

void main() {
  vec2 uv = vTexCoord;
#if APPLY_CLIP == 1
  uv = uClipOffset + uv * uClipScale;
#endif
  vec4 texel = texture(uColorBuffer, uv);
  vec4 source = vec4(0.0, 0.0, 0.0, 1.0);
  source.SWIZZLE_DEST = texel.SWIZZLE_SRC;
#if NAN_INF_OVERLAY == 1
  if (any(isnan(texel))) {
    outColor = vec4(1.0, 0.0, 1.0, 1.0);
    return;
  }
  if (any(isinf(texel))) {
    outColor = vec4(0.0, 1.0, 1.0, 1.0);
    return;
  }
#endif
  outColor = vec4(applyColorCorrection(applyOutputProfile(source.rgb)), source.a);
}
