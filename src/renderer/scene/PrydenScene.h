#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/cg/BoundingBox.h"
#include "base/cg/Camera.h"
#include "base/data/Identifier.h"
#include "renderer/lights/IMediaScene.h"
#include "renderer/lights/PrydenLightBuffer.h"
#include "renderer/lights/PrydenVolumeBuffer.h"
#include "renderer/scene/IPrydenScene.h"
#include "renderer/scene/ImageBasedLight.h"
#include "renderer/scene/MaterialLookupTable.h"
#include "renderer/scene/PrefilteredEnvironment.h"
#include "scenemodel/RenderOutputDescription.h"
#include "scenemodel/SceneDescription.h"
#include "scenemodel/SceneUpdateDescription.h"

namespace quillo::data {
class FrameClock;
}
namespace quillo::gl {
class Shader;
class Texture;
}  // namespace quillo::gl

namespace pryden {

class LightComponent;
class Material;
class PolygonObject;
class SamplerCache;
class SceneContentMetaData;
class TextureHandle;

// A default shader and one for displaced materials; select gives the second only when the render
// settings switch displacement on, the material has displacement and the shader exists.
struct ShaderVariantPair {
  quillo::gl::Shader* defaultShader = nullptr;
  quillo::gl::Shader* alternateShader = nullptr;
  // Optional: the program to draw the material with in place of the selected shader (a variant of
  // it built for the material); null keeps the selected shader.
  std::function<quillo::gl::Shader*(quillo::gl::Shader& selected, const Material& material)> specialise{};

  quillo::gl::Shader* select(const shared::RenderSettings* renderSettings, const Material& material) const;
};

// The process-wide pair of materials every render scene falls back on: the default material of
// objects whose material the scene lacks (id 0, diffuse and reflectance on) and the material whose
// lookup-table row the area-light shapes use (invalid id, light-shape flag). Made on first use with
// the context current; release before the context goes.
class DefaultMaterials {
public:
  static const std::shared_ptr<Material>& defaultMaterial();
  static const std::shared_ptr<Material>& lightShapeMaterial();
  // New list of both, the default material first.
  static std::vector<std::shared_ptr<Material>> pair();
  static void release();
};

// One draw list: per material, in the order materials first appear, its objects in insertion order.
struct DrawListEntry {
  Material* material = nullptr;  // not owned: in the scene's materials or a default material
  std::vector<std::shared_ptr<PolygonObject>> objects;
};
using DrawList = std::vector<DrawListEntry>;

// The render-side form of one scene: a light component per light, a material per material record
// (with the lookup table), a polygon object per instanced submesh, the draw lists, the background,
// environment and grading textures, the image-based light and prefiltered environment, the boxes
// and the scene's own copy of its description. Built from a full description, then changed only by
// partial updates (applyUpdate). Engine thread only, with the context current; it takes no lock.
class PrydenScene : public IPrydenScene, public IMediaScene {
public:
  using LightMap = std::map<quillo::data::Identifier, std::shared_ptr<LightComponent>>;
  using MaterialMap = std::map<quillo::data::Identifier, std::shared_ptr<Material>>;
  using PolygonObjectMap = std::map<quillo::data::Identifier, std::shared_ptr<PolygonObject>>;
  // (material, object): appends the object to one draw list.
  using DrawListClassifier = std::function<void(Material*, const std::shared_ptr<PolygonObject>&)>;

  // Drawing flags of renderObjectDrawList.
  static constexpr std::uint32_t reuseCulling = 1;
  static constexpr std::uint32_t managedFaceCulling = 2;
  static constexpr std::uint32_t skipMaterialUniforms = 4;
  // Face size of the prefiltered environment.
  static constexpr int prefilteredEnvironmentSize = 128;

  // Builds everything from the description; every step is a named trace event. The clock is the
  // scene's frame clock handed to the polygon objects (may be null); the output may be null. A
  // description from a scene folder adds that folder to the image manager's texture roots.
  PrydenScene(const shared::SceneDescription& description, std::shared_ptr<const quillo::data::FrameClock> clock,
              std::shared_ptr<const shared::RenderOutputDescription> output);
  ~PrydenScene() override;
  PrydenScene(const PrydenScene&) = delete;
  PrydenScene& operator=(const PrydenScene&) = delete;

  virtual void renderCustom() {}
  void onKey(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}

  // A partial update of this scene: only what its manifest names is rebuilt.
  void applyUpdate(const std::shared_ptr<const shared::SceneUpdateDescription>& update);

  const quillo::data::Uuid& getId() const { return m_sceneDescription.getSceneId(); }
  std::string getSceneName() const { return m_sceneDescription.getSceneName(); }
  const shared::SceneDescription& getSceneDescription() const { return m_sceneDescription; }
  const shared::RenderSettings* getRenderSettings() const override {
    return m_sceneDescription.getRenderSettings().get();
  }
  quillo::data::Identifier getSceneCameraId() const override;
  const LightMap& getLights() const { return m_lights; }
  const MaterialMap& getMaterials() const { return m_materials; }
  const PolygonObjectMap& getPolygonObjects() const { return m_polygonObjects; }
  const DrawList& getOpaqueDrawList() const { return m_opaqueDrawList; }
  const DrawList& getTransparentDrawList() const { return m_transparentDrawList; }
  const DrawList& getShadowCasterDrawList() const { return m_shadowCasterDrawList; }
  const quillo::cg::BoundingBox& getSceneAabb() const { return m_sceneAabb; }
  const quillo::cg::BoundingBox& getLightShapeAabb() const { return m_lightShapeAabb; }
  quillo::cg::BoundingBox getSceneBounds() const override;
  quillo::cg::BoundingBox getObjectBounds() const override { return m_sceneAabb; }
  // Null when there is no such image.
  const quillo::gl::Texture* getBackgroundTexture() const;
  const quillo::gl::Texture* getGradingLut() const;
  const quillo::gl::Texture* getPrefilteredEnvironment() const;
  const std::shared_ptr<TextureHandle>& getBackgroundHandle() const { return m_backgroundTexture; }
  const std::shared_ptr<TextureHandle>& getEnvironmentHandle() const { return m_environmentTexture; }
  const std::shared_ptr<TextureHandle>& getGradingLutHandle() const { return m_gradingLut; }
  const ImageBasedLight& getImageBasedLight() const { return m_imageBasedLight; }
  const MaterialLookupTable& getMaterialLookupTable() const { return m_materialLookupTable; }
  const std::shared_ptr<const shared::RenderOutputDescription>& getOutputDescription() const {
    return m_outputDescription;
  }
  const std::shared_ptr<const shared::SceneUpdateDescription>& getLastUpdate() const { return m_lastUpdate; }

  bool isChanged() const override { return m_changed; }
  void setChanged() override { m_changed = true; }
  bool isRemoved() const { return m_removed; }
  void markRemoved() { m_removed = true; }
  bool hasTransparentMaterials() const { return m_transparentMaterialCount > 0; }
  bool hasSsrMaterials() const { return m_ssrMaterialCount > 0; }
  bool hasCascadedShadows() const { return m_hasCascadedShadows; }
  bool hasAnimatedVolumes() const { return m_hasAnimatedVolumes; }
  // An output description that asks for render targets is being served.
  bool hasActiveOutputRequest() const;
  std::vector<shared::RenderTargetId> getRequestedPasses() const;
  // The output's ticket, else the last update's output ticket, else all bits set.
  std::uint64_t getRenderTicket() const;

  bool hasActiveLights() const;
  bool hasImageBasedLight() const;
  bool isAmbientBlack() const;
  bool needsDefaultLight() const;
  bool isMotionBlurActive() const;
  bool isVolumetricLiveBlendEnabled() const;
  std::int32_t getReconstructionLoopCount() const override;
  bool isVolumetricsEnabled() const override;
  // Materials have no shaders of their own: the passes' shaders are reloaded by the renderer.
  void reloadMaterialShaders() override {}
  void refreshContentMetaData(SceneContentMetaData& metaData) const override;
  // Enabled, and lights diffuse, specular or volumetric light.
  static bool isActiveLight(const LightComponent& light);

  void setImageBasedLightUniforms(quillo::gl::Shader* shader) const;
  void setMaterialLookupTableUniform(quillo::gl::Shader& shader, const quillo::gl::SamplerState* sampler,
                                     std::int32_t unit) const;

  // The description's camera on an engine camera (orthographic presets fitted to the scene box,
  // overscan, film offset); resetHistory also drops the camera's previous-frame matrices.
  void updateCamera(quillo::cg::Camera& camera, bool resetHistory) override;
  void updateShadowCameras(const quillo::cg::Camera& camera) override;
  // Clears the changed mark and releases the output description.
  void onFrameFinished();
  // The output description goes without a frame: its request was dropped or timed out.
  void releaseOutputDescription() { m_outputDescription.reset(); }

  // The light record with the scene's shadow-map size rule applied to "SizeOverride".
  static shared::Light adjustLightRecord(const shared::Light& light, const shared::RenderSettings* renderSettings);

  void updateDrawLists();
  // Walks a draw list: per material its shader and uniforms once, then its objects (culling and
  // face culling by the flags); afterwards every texture unit is left empty with the default sampler.
  void renderObjectDrawList(const ShaderVariantPair& shaders, const DrawList& list,
                            const std::function<void(quillo::gl::Shader&, std::int32_t&)>& materialCallback,
                            const std::function<bool(const PolygonObject&)>& objectFilter,
                            std::pair<std::int32_t, std::int32_t>* counters, std::uint32_t flags,
                            SamplerCache* samplers);
  void renderOpaqueObjects(const ShaderVariantPair& shaders,
                           const std::function<void(quillo::gl::Shader&, std::int32_t&)>& materialCallback,
                           const std::function<bool(const PolygonObject&)>& objectFilter,
                           std::pair<std::int32_t, std::int32_t>* counters, std::uint32_t flags, SamplerCache* samplers);
  // Orders the opaque objects front to back for this view (by the view depth of the nearest corner
  // of each object's box, equal depths in list order), neighbours of one material sharing an entry,
  // so that hidden fragments fail the early depth test. renderOpaqueObjects walks this order until
  // the draw lists are rebuilt.
  void sortOpaqueFrontToBack(const glm::mat4& view);
  // The order renderOpaqueObjects walks: the sorted one, else the opaque draw list (a sorted order
  // is empty only when the list is).
  const DrawList& getOpaqueDrawOrder() const {
    return m_opaqueDrawOrder.empty() ? m_opaqueDrawList : m_opaqueDrawOrder;
  }
  void renderTransparentObjects(const ShaderVariantPair& shaders,
                                const std::function<void(quillo::gl::Shader&, std::int32_t&)>& materialCallback,
                                const std::function<bool(const PolygonObject&)>& objectFilter,
                                std::pair<std::int32_t, std::int32_t>* counters, SamplerCache* samplers);
  void renderShadowCasters(const ShadowCasterShaders& shaders, const ShadowUniformCallback& setUniforms,
                           const ShadowCullingPredicate& isVisible, ShadowCasterStatistics* statistics) override;
  // The visible area-light shapes (disk, quad, sphere), with the plain-material uniforms when asked.
  void renderLightShapes(quillo::gl::Shader& shader, const quillo::cg::Camera& camera, bool withMaterialUniforms);
  // Marks the shadow and extinction maps that must be rendered again.
  void invalidateShadowMaps(bool cameraMoved, bool geometryChanged, bool mediaChanged);

  // The GPU light and volume records the frame fills (0 before the first fill).
  GLuint getLightRecordBuffer() const override { return m_lightBuffer.getLightBuffer(); }
  GLuint getCascadeRecordBuffer() const override { return m_lightBuffer.getCascadeBuffer(); }
  std::vector<ILightComponent*> getLightComponents() const override;
  std::vector<std::shared_ptr<const shared::VolumeObject>> getVolumeObjects() const override;
  PrydenLightBuffer& getLightBuffer() { return m_lightBuffer; }
  PrydenVolumeBuffer& getVolumeBuffer() { return m_volumeBuffer; }
  const PrydenVolumeBuffer& getVolumeBuffer() const override { return m_volumeBuffer; }

  // Where an image of that size goes in a window: scaled down keeping its aspect when the window is
  // smaller, else centred at its own size; mirror exchanges x0 and x1.
  static glm::vec4 fitImageToWindow(std::int32_t imageWidth, std::int32_t imageHeight, const glm::vec2& windowSize,
                                    bool mirror);
  static std::int64_t videoMemoryKb();

private:
  static LightMap extractLights(const shared::SceneDescription& description,
                                const shared::RenderSettings* renderSettings);
  static MaterialMap extractMaterials(const shared::SceneDescription& description);
  static PolygonObjectMap extractPolygonObjects(const std::shared_ptr<const quillo::data::FrameClock>& clock,
                                                const shared::SceneDescription& description);
  static std::shared_ptr<LightComponent> createLightComponent(const shared::Light& light,
                                                              const shared::RenderSettings* renderSettings);

  void loadBackgroundTexture(const std::string& reference);
  void loadEnvironmentMap(const shared::RenderSettings& renderSettings);
  void updateIrradianceMap(const shared::RenderSettings& renderSettings);
  void updatePrefEnvironment();
  void updateGradingLut(const shared::RenderSettings& renderSettings);
  void updateSceneBoundingBox();
  void updateMetaData();
  void updateMaterialLookupTable();
  void updateVolumesMetaData();
  void updateShadowFlags();

  void updateEnvironment(const shared::RenderSettings& renderSettings);
  void updateLights(const shared::SceneUpdateDescription& update);
  void updateVolumes(const shared::SceneUpdateDescription& update);
  void updateMaterials(const shared::SceneUpdateDescription& update);
  void updatePolygonObjects(const shared::SceneUpdateDescription& update);

  shared::SceneDescription m_sceneDescription;
  std::shared_ptr<const quillo::data::FrameClock> m_clock;
  std::uint32_t m_transparentMaterialCount = 0;
  std::uint32_t m_ssrMaterialCount = 0;
  bool m_hasCascadedShadows = false;
  std::shared_ptr<TextureHandle> m_environmentTexture;
  std::shared_ptr<TextureHandle> m_gradingLut;
  MaterialLookupTable m_materialLookupTable;
  ImageBasedLight m_imageBasedLight;
  PrefilteredEnvironment m_prefilteredEnvironment;
  PrydenLightBuffer m_lightBuffer;
  PrydenVolumeBuffer m_volumeBuffer;
  LightMap m_lights;
  MaterialMap m_materials;
  PolygonObjectMap m_polygonObjects;
  DrawList m_opaqueDrawList;
  DrawList m_opaqueDrawOrder;  // m_opaqueDrawList front to back for the last sorted view
  DrawList m_transparentDrawList;
  DrawList m_shadowCasterDrawList;
  std::vector<DrawListClassifier> m_drawListClassifiers;
  std::shared_ptr<TextureHandle> m_backgroundTexture;
  bool m_removed = false;
  quillo::cg::BoundingBox m_sceneAabb{glm::vec3(0.0f), glm::vec3(1.0f)};
  quillo::cg::BoundingBox m_lightShapeAabb{glm::vec3(0.0f), glm::vec3(1.0f)};
  bool m_changed = true;
  std::shared_ptr<const shared::RenderOutputDescription> m_outputDescription;
  std::shared_ptr<const shared::SceneUpdateDescription> m_lastUpdate;
  bool m_hasAnimatedVolumes = false;
};

// The developer views' content lists of the scene (lights, polygon objects, materials in their maps'
// order), every selection back to 0; nothing for a null scene.
void updateSceneContentMetaData(SceneContentMetaData& metaData, const PrydenScene* scene);
// After a partial update: the one list, with its selection clamped into it; nothing unless the
// lists belong to that scene.
void refreshLightNames(SceneContentMetaData& metaData, const PrydenScene* scene);
void refreshMaterialNames(SceneContentMetaData& metaData, const PrydenScene* scene);
void refreshMeshNames(SceneContentMetaData& metaData, const PrydenScene* scene);

}  // namespace pryden
