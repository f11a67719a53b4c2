// Vertex stage of the G-buffer, back-face depth, depth-only shadow and IZB visibility programs.
#include "data/Include/polygonvertex.glsl"

void main() { writePolygonVertex(); }
