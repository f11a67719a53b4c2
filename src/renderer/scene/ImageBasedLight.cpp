/*
 * Projects an environment image onto spherical-harmonic coefficients and hands them to a shader.
 * An update first decides whether anything that shapes the result has changed, then flips the
 * image's rows into a buffer the object owns and runs the base class's projection over it. Setting
 * the uniforms only reads the coefficients, so it reflects the last update that ran.
 */
#include "renderer/scene/ImageBasedLight.h"

#include <algorithm>

#include "base/cg/Image.h"
#include "gl/Shader.h"
#include "logging/Log.h"
#include "scenemodel/RenderSettings.h"

namespace pryden {

namespace {

// The image's rows in reverse order, in the caller's buffer; an empty view when the image's pixel
// memory cannot hold its rows (the projection then logs and keeps its coefficients).
quillo::cg::PixelBufferView topFirstView(const quillo::cg::Image& image, std::vector<std::byte>& rows) {
  quillo::cg::PixelBufferView view = quillo::cg::PixelBufferView::fromImage(image);
  const std::size_t rowBytes =
      static_cast<std::size_t>(std::max(view.width, 0)) * static_cast<std::size_t>(std::max(view.bitsPerPixel, 0)) / 8;
  const std::size_t height = static_cast<std::size_t>(std::max(view.height, 0));
  // Checked before the copy loop, which would otherwise read past the end of a short pixel buffer.
  if (view.data == nullptr || rowBytes == 0 || view.size < rowBytes * height) {
    rows.clear();
    return {};
  }
  rows.resize(rowBytes * height);
  for (std::size_t y = 0; y < height; ++y) {
    // With a height of 4, output row 0 comes from source row 3 and output row 3 from source row 0.
    std::copy_n(view.data + (height - 1 - y) * rowBytes, rowBytes, rows.data() + y * rowBytes);
  }
  view.data = rows.data();
  view.size = rows.size();
  return view;
}

}  // namespace

void ImageBasedLight::update(const std::shared_ptr<const quillo::cg::Image>& image,
                             const shared::RenderSettings& renderSettings) {
  if (!image) {
    LOG(WARNING) << "Image is nullptr";
    return;
  }
  bool hasChanged = image->name != m_imageName;
  if (renderSettings.imageBasedLightingExposure != getIntensity()) {
    setIntensity(renderSettings.imageBasedLightingExposure);
    hasChanged = true;
  }
  // The sample count sizes a processor loop over the whole image.
  const std::int32_t samples = std::clamp(renderSettings.imageBasedLightingSamples, 2, kMaxSampleCount);
  // A new sample count alone is enough to project again; the early return needs an equal count and
  // no other change.
  if (samples != getSampleCount()) {
    setSampleCount(samples);
  } else if (!hasChanged) {
    return;
  }
  setImage(topFirstView(*image, m_topFirstRows));
  setMirrored(true);
  SphericalHarmonics::update();
  setRotation(0.0f);
  ++m_projectionCount;
  m_imageName = image->name;
}

void ImageBasedLight::setShaderUniforms(quillo::gl::Shader* shader) const {
  if (shader == nullptr) {
    return;
  }
  shader->setUniform("u_lambertBRDF", glm::vec3(0.31830987f));
  shader->setUniform("u_transferFunc_ZHCoeff", glm::vec3(0.886215f, 1.023305f, 0.495396f));
  const auto& c = getCoefficients();
  static const char* const channels[3] = {"_r", "_g", "_b"};
  for (int group = 0; group < 3; ++group) {
    for (int channel = 0; channel < 3; ++channel) {
      // Group 1, channel 2 packs blue of coefficients 3, 4 and 5 into "u_light_SHCoeff1_b".
      const glm::vec3 value(c[3 * group][channel], c[3 * group + 1][channel], c[3 * group + 2][channel]);
      shader->setUniform("u_light_SHCoeff" + std::to_string(group) + channels[channel], value);
    }
  }
}

}  // namespace pryden
