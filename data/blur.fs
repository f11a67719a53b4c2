// Separable Gaussian blur of a shadow texture (9 taps, sigma about 2 texels): run once along
// "uDirection" = (1, 0) and once along (0, 1), in texels.
in vec2 vTexCoord;

layout(location = 0) out vec4 outColor;

layout(binding = 0) uniform sampler2D uInputTexture;
uniform vec2 uDirection;

const float WEIGHTS[5] = float[](0.2270270270, 0.1945945946, 0.1216216216, 0.0540540541, 0.0162162162);

void main() {
  vec2 step = uDirection / vec2(textureSize(uInputTexture, 0));
  vec4 sum = texture(uInputTexture, vTexCoord) * WEIGHTS[0];
  for (int i = 1; i < 5; ++i) {
    sum += texture(uInputTexture, vTexCoord + step * float(i)) * WEIGHTS[i];
    sum += texture(uInputTexture, vTexCoord - step * float(i)) * WEIGHTS[i];
  }
  outColor = sum;
}
