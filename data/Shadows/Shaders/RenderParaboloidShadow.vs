// Vertex stage of the dual-paraboloid shadow map: world space only; the paraboloid projection is
// not linear, so it happens per tessellated vertex in data/PolygonObject/gbuffer.es.
#include "data/Include/polygonvertex.glsl"

void main() { writePolygonVertex(); }
