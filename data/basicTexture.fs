// Copies a texture through the full-screen quad into the current viewport.
// - At the texture's own size every pixel takes its texel unchanged: a filtered read at an
//   interpolated texel centre would mix in a trace of the neighbours.
// - Into a smaller viewport each pixel averages the texels its footprint covers (up to
//   MAX_TAPS reads per axis, each at the centre of its share of the footprint, so an integer
//   ratio reads texel centres and gives the exact box mean): one filtered read would skip most of
//   them and alias.
// - Into a larger viewport the texture unit's bilinear filter interpolates.
in vec2 vTexCoord;

layout(location = 0) out vec4 outColor;

layout(binding = 0) uniform sampler2D uDiffuseTexture;

const int MAX_TAPS = 8;

void main() {
  vec2 size = vec2(textureSize(uDiffuseTexture, 0));
  // Texels per pixel along each axis: the quad maps the texture linearly onto the viewport.
  vec2 texelsPerPixel = fwidth(vTexCoord) * size;
  if (all(lessThan(abs(texelsPerPixel - vec2(1.0)), vec2(1e-3)))) {
    outColor = texelFetch(uDiffuseTexture, ivec2(clamp(floor(vTexCoord * size), vec2(0.0), size - 1.0)), 0);
    return;
  }
  ivec2 taps = clamp(ivec2(ceil(texelsPerPixel - 1e-3)), ivec2(1), ivec2(MAX_TAPS));
  vec2 footprint = max(texelsPerPixel, vec2(1.0)) / size;
  vec2 first = vTexCoord - 0.5 * footprint;
  vec2 spacing = footprint / vec2(taps);
  vec4 sum = vec4(0.0);
  for (int y = 0; y < taps.y; ++y) {
    for (int x = 0; x < taps.x; ++x) {
      sum += texture(uDiffuseTexture, first + (vec2(x, y) + 0.5) * spacing);
    }
  }
  outColor = sum / float(taps.x * taps.y);
}
