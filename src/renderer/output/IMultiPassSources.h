#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "base/data/Identifier.h"

#include "renderer/output/MultiPassTargetTable.h"
#include "scenemodel/RenderTargetId.h"

namespace quillo::gl {
class Shader;
class Texture;
}  // namespace quillo::gl

namespace pryden::shared {
struct Light;
struct RenderSettings;
}  // namespace pryden::shared

namespace pryden {

class IRenderResourceView;
class IRenderResultProducer;
class RenderBufferHandle;

// The render size of the frame being exported, in pixels.
struct RenderResolution {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// A material as the geometry exports use it.
class IExportMaterial {
public:
  virtual ~IExportMaterial() = default;

  // "MatIdColor": the material's colour in the "Material Id" export.
  virtual glm::vec3 getMaterialIdColor() const = 0;
  // Sets the displacement uniforms and binds their textures from `unit` upwards, advancing it.
  virtual void setDisplacementUniforms(const shared::RenderSettings* settings, quillo::gl::Shader& shader,
                                       int& unit) const = 0;
  // Sets the mask cut-out uniforms and binds the mask texture at `unit`, advancing it, so the
  // exports drop the fragments the G-buffer pass drops.
  virtual void setMaskUniforms(quillo::gl::Shader& shader, int& unit) const = 0;
};

// A polygon object as the geometry exports draw it.
class IExportDrawable {
public:
  virtual ~IExportDrawable() = default;

  virtual bool isEnabled() const = 0;
  virtual quillo::data::Identifier getMaterialId() const = 0;
  // Whether the object's object-buffer list holds the id.
  virtual bool hasObjectBufferId(std::int32_t id) const = 0;
  // Sets the per-object uniforms and draws the mesh (patches when the shader has tessellation).
  virtual void draw(quillo::gl::Shader& shader) const = 0;
};

// One material with the objects that use it.
struct ExportMaterialGroup {
  const IExportMaterial* material = nullptr;  // null: the group is skipped
  std::vector<const IExportDrawable*> objects;
};

// What the multi-pass exporter reads of the renderer, which implements it. Render thread only.
class IMultiPassRenderer {
public:
  virtual ~IMultiPassRenderer() = default;

  // The final colour output of the last rendered frame; empty before one.
  virtual std::shared_ptr<RenderBufferHandle> getOutput() = 0;
  // The renderer target behind an input ("Light & Shadow", "IndirectLight", "Skybox composite
  // buffer", the AO pass's output target, "GBuffer"); null when the renderer has none.
  virtual IRenderResultProducer* getInputTarget(MultiPassInput input) = 0;
  // The two screen-space reflection targets the exporter may have registered with.
  virtual std::vector<IRenderResultProducer*> getReflectionTargets() = 0;
  // The AO pass's conversion of its output for the export (IAmbientOcclusionPass::exportResult).
  virtual std::shared_ptr<RenderBufferHandle> exportAmbientOcclusion(std::shared_ptr<RenderBufferHandle> result) = 0;
  // The anti-aliasing pass's filtered copy; empty when the renderer has no such pass.
  virtual std::shared_ptr<RenderBufferHandle> applyAntiAliasing(const quillo::gl::Texture& texture) = 0;
  // "Transparent GBuffer"; null when the renderer has none.
  virtual IRenderResourceView* getTransparentGBuffer() = 0;
};

// What the exporter reads of the scene being rendered.
class IMultiPassScene {
public:
  virtual ~IMultiPassScene() = default;

  virtual bool hasActiveOutputRequest() const = 0;
  // The requested outputs in request order; empty without an active request.
  virtual std::vector<shared::RenderTargetId> getRequestedPasses() const = 0;
  // Null when the scene has none.
  virtual const shared::RenderSettings* getRenderSettings() const = 0;
  virtual bool hasTransparentMaterials() const = 0;
  // The light records of the scene's light components.
  virtual std::vector<const shared::Light*> getLights() const = 0;
  // The polygon objects in id order, and the objects grouped by material.
  virtual std::vector<const IExportDrawable*> getPolygonObjects() const = 0;
  virtual std::vector<ExportMaterialGroup> getMaterialGroups() const = 0;
  // Null when the id names no material or an empty one.
  virtual const IExportMaterial* findMaterial(const quillo::data::Identifier& id) const = 0;
  // The process-wide default material; may be null.
  virtual const IExportMaterial* getDefaultMaterial() const = 0;
};

// The output composer's side: takes each exported image.
class IRenderResultReceiver {
public:
  virtual ~IRenderResultReceiver() = default;

  virtual void receiveRenderResult(std::shared_ptr<RenderBufferHandle> result, const shared::RenderTargetId& target) = 0;
};

}  // namespace pryden
