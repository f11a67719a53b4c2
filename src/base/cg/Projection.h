#pragma once

// Projection matrices of the OpenGL conventions: right-handed view space looking down -z. The
// standard depth form maps the near plane to clip depth -1 and the far plane to 1; the reverse form
// maps near to 1 and far to 0, for a zero-to-one clip range with a greater-or-equal depth test.
// A film offset is in image widths and heights and shifts normalised-device x by -2 * offset.x and
// y by +2 * offset.y; an absent offset is (0, 0).

#include <optional>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "base/cg/BoundingBox.h"

namespace quillo::cg {

using FilmOffset = std::optional<glm::dvec2>;

// Jitter is in normalised-device units: the image moves by minus the jitter. A far plane of 0 means
// none: depth runs from the near plane out to infinity (standard -1 to 1, reverse 1 to 0).
glm::mat4 makePerspective(float verticalFov, float aspect, const FilmOffset& filmOffset, float nearPlane,
                          float farPlane, const glm::vec2& jitter, bool isReverseDepth);

// Standard depth unless reversed: then near maps to 1 and far to 0, as the reverse perspective does.
glm::mat4 makeOrthographic(float left, float right, float top, float bottom, const FilmOffset& filmOffset,
                           float nearPlane, float farPlane, bool isReverseDepth = false);
// left = min.x, right = max.x, top = max.y, bottom = min.y, near = min.z, far = max.z.
glm::mat4 makeOrthographic(const BoundingBox& volume, const FilmOffset& filmOffset);
// Centred on the view axis.
glm::mat4 makeOrthographic(float width, float height, const FilmOffset& filmOffset, float nearPlane, float farPlane);

// Angles in radians.
float computeHorizontalFov(float verticalFov, float aspect);
float verticalFovFromHorizontal(float horizontalFov, float width, float height);
// Focal length of a lens that covers size with the field of view (same unit as size).
float computeFocalLength(float size, float fieldOfView);

}  // namespace quillo::cg
