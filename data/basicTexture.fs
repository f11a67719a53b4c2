// Copies a texture through the full-screen quad into the current viewport. The caller measures
// the viewport against the texture and picks the path once for the whole draw (uTaps):
// - (0, 0), the texture's own size: every pixel takes its texel unchanged; a filtered read at an
//   interpolated texel centre would mix in a trace of the neighbours.
// - more than one tap on an axis, a smaller viewport: each pixel averages the texels its
//   footprint covers, uTaps reads per axis, each at the centre of its share of the footprint, so
//   an integer ratio reads texel centres and gives the exact box mean; one filtered read would
//   skip most of them and alias.
// - (1, 1), a larger viewport: the texture unit's bilinear filter interpolates.
in vec2 vTexCoord;

layout(location = 0) out vec4 outColor;

layout(binding = 0) uniform sampler2D uDiffuseTexture;
uniform ivec2 uTaps;

void main() {
  vec2 size = vec2(textureSize(uDiffuseTexture, 0));
  if (uTaps.x == 0) {
    outColor = texelFetch(uDiffuseTexture, ivec2(clamp(floor(vTexCoord * size), vec2(0.0), size - 1.0)), 0);
    return;
  }
  // Texels per pixel along each axis: the quad maps the texture linearly onto the viewport.
  vec2 footprint = max(fwidth(vTexCoord) * size, vec2(1.0)) / size;
  vec2 first = vTexCoord - 0.5 * footprint;
  vec2 spacing = footprint / vec2(uTaps);
  vec4 sum = vec4(0.0);
  for (int y = 0; y < uTaps.y; ++y) {
    for (int x = 0; x < uTaps.x; ++x) {
      sum += texture(uDiffuseTexture, first + (vec2(x, y) + 0.5) * spacing);
    }
  }
  outColor = sum / float(uTaps.x * uTaps.y);
}
