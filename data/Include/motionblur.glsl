// Shared encoding of the motion-blur chain.
//
// "MotionBlurVelocity" (RGBA8) holds per pixel:
//   xy  the screen-space blur vector V in pixels over the blur radius, mapped so that zero is the
//       exact byte 128 (V / R * 127 + 128) / 255: a still pixel decodes to exactly no motion;
//   zw  the pixel's inverse depth n / d (near plane over view distance; 0 for the background) in
//       16 bits, high byte in z. Its ratio between two pixels is their depth ratio, so depth
//       comparisons need no camera planes.
// The tile targets (half float) hold V in pixels in xy.

vec2 encodeMotionVelocity(vec2 velocityPixels, float rcpBlurRadius) {
  vec2 normalised = clamp(velocityPixels * rcpBlurRadius, vec2(-1.0), vec2(1.0));
  return (round(normalised * 127.0) + 128.0) / 255.0;
}

vec2 decodeMotionVelocity(vec2 stored, float blurRadius) {
  return (round(stored * 255.0) - 128.0) / 127.0 * blurRadius;
}

vec2 encodeInverseDepth(float inverseDepth) {
  float value = round(clamp(inverseDepth, 0.0, 1.0) * 65535.0);
  float high = floor(value / 256.0);
  return vec2(high, value - high * 256.0) / 255.0;
}

float decodeInverseDepth(vec2 stored) {
  vec2 bytes = round(stored * 255.0);
  return (bytes.x * 256.0 + bytes.y) / 65535.0;
}

// The longer of two blur vectors (the first on a tie).
vec2 longerVelocity(vec2 a, vec2 b) { return dot(b, b) > dot(a, a) ? b : a; }

#ifdef MOTION_BLUR_RECONSTRUCTION
// Reconstruction inputs, bound by the reconstruction pass.
layout(binding = 0) uniform sampler2D uColorTexture;
layout(binding = 1) uniform sampler2D uVelocityTexture;
layout(binding = 2) uniform sampler2D uNeighborMaxTexture;

uniform vec2 uColorTexelSize;
uniform vec2 uVelocityTexelSize;
uniform vec2 uNeighborTexelSize;
uniform float uMaxBlurRadius;
uniform int uLoopCount;  // sample pairs

// Blur vector in pixels (xy) and inverse depth (z) at a texture position.
vec3 fetchVelocityDepth(vec2 uv) {
  vec4 stored = texture(uVelocityTexture, uv);
  return vec3(decodeMotionVelocity(stored.xy, uMaxBlurRadius), decodeInverseDepth(stored.zw));
}

// Per-pixel jitter in [0, 1) (Jimenez 2014): moves the taps along the blur so that the banding of
// a few taps becomes fine noise.
float interleavedGradientNoise(vec2 pixel) {
  return fract(52.9829189 * fract(dot(pixel, vec2(0.06711056, 0.00583715))));
}

// What both gathers start from at the pixel: its colour, the neighbourhood's longest blur vector,
// its own blur vector and depth, the secondary direction (its own motion rescaled to the longest
// one's length, or the longest one again where its own is too short to show a direction), the
// number of tap pairs and the per-pixel jitter of the tap positions.
struct MotionGather {
  vec4 centre;
  vec2 vMax;
  float lMax;
  vec3 own;
  float lOwn;
  vec2 vAlt;
  int pairs;
  float dt;
  float jitter;
};

// False when no motion of more than half a pixel reaches the pixel: it stays as it is.
bool beginMotionGather(vec2 uv, vec2 pixel, out MotionGather g) {
  g.centre = texture(uColorTexture, uv);
  g.vMax = texture(uNeighborMaxTexture, uv).xy;
  g.lMax = length(g.vMax);
  if (g.lMax < 0.5) {
    return false;
  }
  g.own = fetchVelocityDepth(uv);
  g.lOwn = max(length(g.own.xy), 0.5);
  g.vAlt = 2.0 * g.lOwn > g.lMax ? g.own.xy * (g.lMax / g.lOwn) : g.vMax;
  g.pairs = max(uLoopCount, 1);
  g.dt = 1.0 / float(g.pairs);
  g.jitter = (interleavedGradientNoise(pixel) - 0.5) * g.dt;
  return true;
}

// Tap k of 2 x pairs (pairs mirrored about the pixel, the odd tap of a pair on the negative
// side): its colour, its blur vector and inverse depth, and its distance from the pixel in pixels.
// Pair k / 2 lies at the fraction t of the longest vector, along that vector on even pairs and
// along the secondary direction on odd pairs.
float fetchMotionTap(MotionGather g, vec2 uv, int k, out vec4 colour, out vec3 tap) {
  int i = k >> 1;
  float t = clamp((float(i) + 0.5) * g.dt + g.jitter, 0.0, 1.0);
  vec2 direction = (i & 1) == 0 ? g.vMax : g.vAlt;
  vec2 offset = direction * ((k & 1) == 0 ? t : -t);
  colour = texture(uColorTexture, uv + offset * uColorTexelSize);
  tap = fetchVelocityDepth(uv + offset * uVelocityTexelSize);
  return g.lMax * t;
}
#endif
