/*
 * Builds perspective and orthographic projection matrices and converts between fields of view and
 * focal length. The two short makeOrthographic overloads forward to the one with explicit bounds
 * and use its standard depth form. The functions keep no state. Matrix elements are addressed
 * column first, so m[2][3] is column 2, row 3.
 */
#include "base/cg/Projection.h"

#include <cmath>

namespace quillo::cg {

glm::mat4 makePerspective(float verticalFov, float aspect, const FilmOffset& filmOffset, float nearPlane,
                          float farPlane, const glm::vec2& jitter, bool isReverseDepth) {
  // Half the window height on the near plane: 90 degrees with a near plane of 0.1 gives top = 0.1,
  // and an aspect of 2 makes right 0.2.
  float top = std::tan(verticalFov / 2.0f) * nearPlane;
  float right = top * aspect;
  float left = -right;
  float bottom = -top;
  // The window keeps its size and moves by the jitter times its half size.
  if (jitter.y != 0.0f) {
    // The old value is kept because both edges derive from it: t = 1 with jitter 0.5 gives top 1.5
    // and bottom -0.5, still 2 high.
    const float t = top;
    top = t * (1.0f + jitter.y);
    bottom = -t * (1.0f - jitter.y);
  }
  if (jitter.x != 0.0f) {
    const float r = right;
    right = r * (1.0f + jitter.x);
    left = -r * (1.0f - jitter.x);
  }
  const glm::vec2 offset = filmOffset ? glm::vec2(*filmOffset) : glm::vec2(0.0f);

  glm::mat4 m(1.0f);
  m[0][0] = 2.0f * nearPlane / (right - left);
  m[1][1] = 2.0f * nearPlane / (top - bottom);
  // Column 2 is multiplied by the negative view z and then divided by w = -z, so a term here
  // shifts the image by its negative: an offset.x of 0.1 moves x by -0.2.
  m[2][0] = (right + left) / (right - left) + 2.0f * offset.x;
  m[2][1] = (top + bottom) / (top - bottom) - 2.0f * offset.y;
  // Together with the 0 in m[3][3] this makes clip w equal to -z_view, which produces the
  // perspective division.
  m[2][3] = -1.0f;
  m[3][3] = 0.0f;
  if (farPlane == 0.0f) {
    // No far plane: the limit of either form for an infinitely distant one. The finite forms would
    // collapse every depth to one value and leave the near frustum plane without a normal.
    m[2][2] = isReverseDepth ? 0.0f : -1.0f;
    m[3][2] = isReverseDepth ? nearPlane : -2.0f * nearPlane;
  } else if (isReverseDepth) {
    // With near 1 and far 3 these are 0.5 and 1.5: z_view = -1 gives (-0.5 + 1.5) / 1 = 1 and
    // z_view = -3 gives (-1.5 + 1.5) / 3 = 0.
    m[2][2] = nearPlane / (farPlane - nearPlane);
    m[3][2] = farPlane * nearPlane / (farPlane - nearPlane);
  } else {
    m[2][2] = -(farPlane + nearPlane) / (farPlane - nearPlane);
    m[3][2] = -2.0f * farPlane * nearPlane / (farPlane - nearPlane);
  }
  return m;
}

glm::mat4 makeOrthographic(float left, float right, float top, float bottom, const FilmOffset& filmOffset,
                           float nearPlane, float farPlane, bool isReverseDepth) {
  const glm::vec2 offset = filmOffset ? glm::vec2(*filmOffset) : glm::vec2(0.0f);
  glm::mat4 m(1.0f);
  m[0][0] = 2.0f / (right - left);
  m[1][1] = 2.0f / (top - bottom);
  // Here w stays 1, so the offset goes into the translation column with the sign it has on screen,
  // opposite to the perspective case.
  m[3][0] = -(right + left) / (right - left) - 2.0f * offset.x;
  m[3][1] = -(top + bottom) / (top - bottom) + 2.0f * offset.y;
  if (isReverseDepth) {
    // z_view = -near gives 1, z_view = -far gives 0 (the zero-to-one clip range).
    m[2][2] = 1.0f / (farPlane - nearPlane);
    m[3][2] = farPlane / (farPlane - nearPlane);
  } else {
    m[2][2] = -2.0f / (farPlane - nearPlane);
    m[3][2] = -(farPlane + nearPlane) / (farPlane - nearPlane);
  }
  return m;
}

glm::mat4 makeOrthographic(const BoundingBox& volume, const FilmOffset& filmOffset) {
  return makeOrthographic(volume.min.x, volume.max.x, volume.max.y, volume.min.y, filmOffset, volume.min.z,
                          volume.max.z);
}

glm::mat4 makeOrthographic(float width, float height, const FilmOffset& filmOffset, float nearPlane, float farPlane) {
  return makeOrthographic(-width / 2.0f, width / 2.0f, height / 2.0f, -height / 2.0f, filmOffset, nearPlane, farPlane);
}

float computeHorizontalFov(float verticalFov, float aspect) {
  // The aspect ratio scales the tangent of the half angle, not the angle: 90 degrees at aspect 2
  // gives 2 * atan(2), about 127 degrees.
  return 2.0f * std::atan(std::tan(verticalFov / 2.0f) * aspect);
}

float verticalFovFromHorizontal(float horizontalFov, float width, float height) {
  return 2.0f * std::atan(std::tan(horizontalFov / 2.0f) * height / width);
}

float computeFocalLength(float size, float fieldOfView) {
  return (size / 2.0f) / std::tan(fieldOfView / 2.0f);
}

}  // namespace quillo::cg
