/*
 * Checks two static calculations of the multi-pass exporter with plain values and no GL fixture:
 * the share each shadow-casting light contributes, and the pixel scale derived from a camera and
 * an image size.
 */
#include "renderer/output/MultiPassRenderExporter.h"

#include <cmath>

#include <glm/trigonometric.hpp>
#include <gtest/gtest.h>

#include "base/cg/Camera.h"
#include "scenemodel/Light.h"

namespace pryden {
namespace {

TEST(MultiPassRenderExporter, ShadowContributionAveragesTheShadowCastingLights) {
  // Only getLights feeds the calculation under test. The other overrides return neutral values,
  // and the null settings mean the calculation must not rely on them.
  class Scene : public IMultiPassScene {
  public:
    bool hasActiveOutputRequest() const override { return false; }
    std::vector<shared::RenderTargetId> getRequestedPasses() const override { return {}; }
    const shared::RenderSettings* getRenderSettings() const override { return nullptr; }
    bool hasTransparentMaterials() const override { return false; }
    std::vector<const shared::Light*> getLights() const override {
      std::vector<const shared::Light*> list;
      for (const auto& light : lights) {
        list.push_back(&light);
      }
      return list;
    }
    std::vector<const IExportDrawable*> getPolygonObjects() const override { return {}; }
    std::vector<ExportMaterialGroup> getMaterialGroups() const override { return {}; }
    const IExportMaterial* findMaterial(const quillo::data::Identifier&) const override { return nullptr; }
    const IExportMaterial* getDefaultMaterial() const override { return nullptr; }
    std::vector<shared::Light> lights;
  } scene;
  // A scene without lights gives the full weight of 1, so the average never divides by zero.
  EXPECT_FLOAT_EQ(MultiPassRenderExporter::shadowLightContribution(scene), 1.0f);
  shared::Light light{quillo::data::Identifier()};
  light.shadow.type = 1;
  scene.lights = {light, light, light};
  // All three lights share the same shadow type, but the last emits neither diffuse nor specular
  // light and is left out. Two remain, giving 1 / 2; counting all three would give 1 / 3.
  scene.lights[2].source.diffuseEnabled = false;
  scene.lights[2].source.specularEnabled = false;
  EXPECT_FLOAT_EQ(MultiPassRenderExporter::shadowLightContribution(scene), 0.5f);
}

TEST(MultiPassRenderExporter, PixelsPerDeviationFollowTheFieldOfView) {
  quillo::cg::Camera camera(glm::mat4(1.0f));
  // At 90 degrees the tangent of half the angle is 1, so the field of view adds no factor of its
  // own to the expected value.
  camera.applyPerspective(glm::radians(90.0f), 1.0f, 0.1f, 10.0f);
  EXPECT_NEAR(MultiPassRenderExporter::computePixelsPerDeviation(camera, 100), 256.0f, 1e-3f);
}

}  // namespace
}  // namespace pryden
