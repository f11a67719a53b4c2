/*
 * Turns a camera's view volume into boxes and matrices in the light's space.
 * updateVolumetricFrustum drives it: getCameraFrustumCorners gives eight corners, narrowed by the
 * overscan, fitVolumetricBounds puts a box of steady size around them and stacks cascades from it
 * towards the light, and the results are split between the light and its component. The corner
 * order and the light view matrix V must be the same in both steps. The helpers are static and
 * keep no state.
 */
#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "base/cg/Camera.h"
#include "settings/HardwareCapabilities.h"
#include "settings/SettingsRegistry.h"
#include "renderer/lights/DirectionalLight.h"
#include "renderer/lights/ILightComponent.h"
#include "renderer/lights/VolumetricsDispatchSettings.h"

// The directional light's volumetric fit: the view's volumetric frustum in the light's space,
// stabilised to the volumetric grid's texels, and the cascades towards the light.

namespace pryden {

namespace {

// The share of an overscanned image that is left without its border, per axis: 25 percent gives
// 100 / 125 = 0.8. Negative input counts as 0, so the divisor is at least 100 and the result at
// most 1.
glm::vec2 keptFraction(const glm::vec2& overscanPercent) {
  return glm::vec2(100.0f) / (glm::max(overscanPercent, glm::vec2(0.0f)) + 100.0f);
}

}  // namespace

DirectionalLight::PerspectiveFrustum DirectionalLight::getPerspectiveFrustum(const quillo::cg::Camera& camera,
                                                                             const glm::vec2& overscanPercent) {
  const glm::vec2 keep = keptFraction(overscanPercent);
  const float fov = camera.getVerticalFov();
  const float height = 2.0f * std::tan(fov * 0.5f);
  const float width = height * camera.getAspectRatio();
  PerspectiveFrustum frustum;
  frustum.aspect = (width * keep.x) / (height * keep.y);
  // The tangent is scaled, not the angle, because image height follows the tangent. With 90
  // degrees and 25 percent overscan this gives 2 * atan(1 * 0.8), about 77.3 degrees, where
  // scaling the angle would give 72.
  frustum.verticalFov = 2.0f * std::atan(std::tan(fov * 0.5f) * keep.y);
  return frustum;
}

DirectionalLight::OrthographicExtent DirectionalLight::getOrthographicExtent(const quillo::cg::Camera& camera,
                                                                             const glm::vec2& overscanPercent) {
  const glm::vec2 keep = keptFraction(overscanPercent);
  const quillo::cg::ViewWindow& window = camera.getNearPlaneWindow();
  OrthographicExtent extent;
  // Absolute values, so a window with swapped sides still has a positive size.
  extent.unscaledWidth = std::abs(window.right - window.left);
  extent.unscaledHeight = std::abs(window.top - window.bottom);
  extent.width = extent.unscaledWidth * keep.x;
  extent.height = extent.unscaledHeight * keep.y;
  return extent;
}

std::array<glm::vec3, 8> DirectionalLight::getCameraFrustumCorners(const quillo::cg::Camera& camera,
                                                                   const glm::vec2& overscanPercent,
                                                                   const glm::mat4& V) {
  const float nearPlane = camera.getNear();
  // Near 0.1, far 1000 and a volumetric clip of 80 give 80. A clip in front of the near plane is
  // raised to it, and the two cross-sections then coincide instead of swapping order.
  const float farPlane = std::max(std::min(camera.getVolumetricsFarClip(), camera.getFar()), nearPlane);
  const glm::vec3 position(camera.getTransform()[3]);
  const glm::vec3 forward = camera.getForwardVector();
  const glm::vec3 right = camera.getRightVector();
  const glm::vec3 up = camera.getUpVector();
  const glm::vec2 shift(camera.getFilmOffset());
  const bool isOrthographic = camera.getProjectionType() == quillo::cg::ProjectionType::Orthographic;
  std::array<glm::vec3, 8> corners{};
  const float distances[2] = {nearPlane, farPlane};
  for (int plane = 0; plane < 2; ++plane) {
    const float d = distances[plane];
    glm::vec2 half;
    glm::vec2 offset;
    if (isOrthographic) {
      const OrthographicExtent extent = getOrthographicExtent(camera, overscanPercent);
      // An orthographic view has the same size at both distances, so the half size and offset do
      // not depend on d.
      half = glm::vec2(extent.width, extent.height) * 0.5f;
      // The projection moves the view by twice the shift in its normalised units.
      offset = glm::vec2(shift.x, -shift.y) * 2.0f * half;
    } else {
      const PerspectiveFrustum frustum = getPerspectiveFrustum(camera, overscanPercent);
      const float t = std::tan(frustum.verticalFov * 0.5f);
      // Size grows with distance, and the offset with it. The shift is a fraction of the full
      // width: 0.1 with a half width of 5 moves the centre by 1, a tenth of 10.
      half = glm::vec2(t * frustum.aspect, t) * d;
      offset = glm::vec2(shift.x, -shift.y) * 2.0f * half;
    }
    const glm::vec3 centre = position + forward * d + right * offset.x + up * offset.y;
    // Both planes use this order, so corners i and i + 4 end the same side edge of the volume.
    // fitVolumetricBounds relies on that pairing.
    const glm::vec2 signs[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 4; ++i) {
      const glm::vec3 world = centre + right * (signs[i].x * half.x) + up * (signs[i].y * half.y);
      corners[static_cast<std::size_t>(plane * 4 + i)] = glm::vec3(V * glm::vec4(world, 1.0f));
    }
  }
  return corners;
}

std::vector<float> DirectionalLight::volumetricCascadeFactors(float extinctionRange, float depthExtent) {
  std::vector<float> factors;
  // The negated comparisons also turn away NaN, which a plain <= 0 test would let through. An
  // empty result means no cascades, and the fit then consists of the view's box alone.
  if (!(depthExtent > 0.0f) || !(extinctionRange > 0.0f) || !std::isfinite(extinctionRange)) {
    return factors;
  }
  // A range of 250 over an extent of 100 gives q = 2.5 and the factors 1, 1, 0.5. A range of 203
  // gives just 1, 1, as the remaining 0.03 is below the threshold.
  const float q = extinctionRange / depthExtent;
  // More cascades than the GPU records hold would not be read.
  const float whole = std::min(std::floor(q), 64.0f);
  const float fraction = q - std::floor(q);
  factors.assign(static_cast<std::size_t>(whole), 1.0f);
  // Only the added cascade takes the fraction: a whole cascade shrunk to it would leave a gap.
  if (fraction > 0.05f) {
    factors.push_back(fraction);
  }
  return factors;
}

DirectionalLight::VolumetricFit DirectionalLight::fitVolumetricBounds(const std::array<glm::vec3, 8>& corners,
                                                                      const glm::mat4& V, float extinctionRange,
                                                                      const glm::uvec2& gridCells) {
  glm::vec3 low(corners[0]);
  glm::vec3 high(corners[0]);
  glm::vec3 centre(0.0f);
  for (const glm::vec3& corner : corners) {
    low = glm::min(low, corner);
    high = glm::max(high, corner);
    centre += corner / 8.0f;
  }
  float longest = 0.0f;
  for (std::size_t i = 0; i < 4; ++i) {
    longest = std::max(longest, glm::distance(corners[i], corners[i + 4]));
  }
  // The box is sized from a sphere around the corners' mean. Its radius does not change when the
  // view turns, as long as V does not scale, whereas the low and high ends do.
  float radius = 0.0f;
  for (const glm::vec3& corner : corners) {
    radius = std::max(radius, glm::distance(centre, corner));
  }
  // The lower limit keeps the texel size and the depth above zero when all corners coincide.
  const float D = std::max(2.0f * radius, 1e-3f);
  // The box's x and y ends sit on the texel grid of its own cells and it keeps one size, so the
  // map does not shimmer as the view moves; the one texel more keeps every corner inside.
  const glm::vec2 texel = glm::vec2(D) / glm::max(glm::vec2(gridCells), glm::vec2(1.0f));
  glm::vec2 boxLow;
  glm::vec2 boxHigh;
  for (int i = 0; i < 2; ++i) {
    // With radius 50 and 100 cells a texel is 1. A centre at 12.3 gives floor(-37.7) = -38 and an
    // upper end of -38 + 101 = 63, which covers 62.3; without the extra texel it would stop at 62.
    boxLow[i] = std::floor((centre[i] - radius) / texel[i]) * texel[i];
    boxHigh[i] = boxLow[i] + (std::round(D / texel[i]) + 1.0f) * texel[i];
  }
  float E = std::max(high.z - low.z, longest);
  // No two corners are further apart than the sphere's diameter, so apart from rounding E comes
  // out as D and the depth stays as steady as the width.
  E = std::max(E, D);
  const float zMax = low.z + E;

  VolumetricFit fit;
  fit.depthExtent = E;
  const glm::vec2 extent = boxHigh - boxLow;
  // The origin is the middle of the box's face nearest the light. The volumetric view looks down
  // -z from there, and the stored boxes count depth as positive, from 0 to E.
  const glm::vec3 origin((boxLow + boxHigh) * 0.5f, zMax);
  fit.volumetricViewMatrix = glm::translate(glm::mat4(1.0f), -origin) * V;
  fit.lightSpaceBounds = quillo::cg::BoundingBox(glm::vec3(-extent * 0.5f, 0.0f), glm::vec3(extent * 0.5f, E));
  fit.volumetricProjectionMatrix = glm::ortho(-extent.x * 0.5f, extent.x * 0.5f, -extent.y * 0.5f, extent.y * 0.5f, 0.0f, E);
  float total = 0.0f;
  for (const float factor : volumetricCascadeFactors(extinctionRange, E)) {
    // The total grows before the matrix is built, so each cascade's view starts at its own far-off
    // face and its box ends where the one before began. With E = 100 and factors 1, 1, 0.5 the
    // views lie 100, 200 and 250 towards the light.
    total += factor * E;
    VolumetricCascade cascade;
    cascade.viewMatrix = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, -total)) * fit.volumetricViewMatrix;
    cascade.lightSpaceBox =
        quillo::cg::BoundingBox(glm::vec3(-extent * 0.5f, 0.0f), glm::vec3(extent * 0.5f, factor * E));
    fit.cascades.push_back(cascade);
  }
  // The light view lies one more E beyond the last cascade, 350 in that example, or just E without
  // cascades. The same distance divides the density scale and is never zero, thanks to the lower
  // limit on D.
  fit.lightViewMatrix = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, -(total + E))) * fit.volumetricViewMatrix;
  fit.densityScale = 9318.256f / (total + E);
  return fit;
}

void DirectionalLight::updateVolumetricFrustum(ILightComponent& component, const quillo::cg::Camera& viewCamera,
                                               const glm::vec2& overscanPercent) {
  const glm::mat4 V = glm::inverse(component.getWorldMatrix());
  // The view grid's cells as the volumetrics size it by default.
  // The default grid within the device's limits, worked out without the warnings the grids' own
  // updates give (this runs every frame).
  const auto hardware = SettingsRegistry::instance().get<HardwareCapabilities>(std::make_shared<HardwareCapabilities>());
  const VolumetricsDispatchSettings defaults;
  const std::uint32_t threads = std::min(defaults.requestedThreadsPerDimension,
                                         VolumetricsDispatchSettings::threadLimit(*hardware));
  // Cells per axis are threads times groups, so 8 threads in 20 groups would make 160. A zero
  // count is raised to 1 in the fit.
  const glm::uvec2 cells(threads * std::min(defaults.requestedGroups[0], hardware->maxComputeWorkGroupCount[0]),
                         threads * std::min(defaults.requestedGroups[1], hardware->maxComputeWorkGroupCount[1]));
  const VolumetricFit fit = fitVolumetricBounds(getCameraFrustumCorners(viewCamera, overscanPercent, V), V,
                                                component.getLight().volumetrics.extinctionShadowRange,
                                                cells);
  // The light's members and the component's matrices come from one fit and must be replaced
  // together, since the cascades and light view are built on the volumetric view.
  m_lightSpaceBounds = fit.lightSpaceBounds;
  m_volumetricCascades = fit.cascades;
  m_lightViewMatrix = fit.lightViewMatrix;
  m_densityScale = fit.densityScale;
  component.setVolumetricViewMatrix(fit.volumetricViewMatrix);
  component.setVolumetricProjectionMatrix(fit.volumetricProjectionMatrix);
}

}  // namespace pryden
