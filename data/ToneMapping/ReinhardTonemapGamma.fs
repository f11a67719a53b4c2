// Reinhard's global operator n / (1 + n) (Reinhard, Stark, Shirley, Ferwerda 2002): the white
// point maps to 0.5, four times it to 0.8.
float tonemapOperator(float n) { return n / (1.0 + n); }

#include "data/Include/tonemapping.glsl"
