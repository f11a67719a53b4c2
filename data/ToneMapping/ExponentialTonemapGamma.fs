// Exponential tone mapping: 1 - exp(-n), the response of film exposed for n: linear near black,
// white approached without clipping (the white point maps to 0.632).
float tonemapOperator(float n) { return 1.0 - exp(-n); }

#include "data/Include/tonemapping.glsl"
