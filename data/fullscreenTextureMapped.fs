// The background image through its texture projection: scaled by the tiling, moved by the offset,
// repeated "uTextureRepeat" times (every other tile mirrored when the repeat is seamless). Outside
// the repeated tiles the clear colour shows.
in vec2 vTexCoord;
in vec2 vImageCoord;
layout(location = 0) out vec4 outColor;

layout(binding = 0) uniform sampler2D uColorBuffer;
uniform vec2 uTextureOffset;
uniform vec2 uTextureTiling;
uniform vec2 uTextureRepeat;
uniform int uTextureSeamlessRepeat;

void main() {
  vec2 repeat = max(uTextureRepeat, vec2(1.0));
  vec2 tiles = (vImageCoord * uTextureTiling - uTextureOffset) * repeat;
  if (any(lessThan(tiles, vec2(0.0))) || any(greaterThanEqual(tiles, repeat))) {
    discard;
  }
  vec2 cell = floor(tiles);
  vec2 uv = tiles - cell;
  if (uTextureSeamlessRepeat != 0) {
    vec2 isOdd = mod(cell, 2.0);
    uv = mix(uv, 1.0 - uv, isOdd);
  }
  // Derivatives of the continuous coordinate: the cell jumps would otherwise pick the smallest mip.
  outColor = vec4(textureGrad(uColorBuffer, uv, dFdx(tiles), dFdy(tiles)).rgb, 1.0);
}
