// The polygon-object vertex stage without tessellation: vertex displacement, projection here.
#define DISABLE_TESSELLATION 1
#include "data/PolygonObject/gbuffer.vs"
