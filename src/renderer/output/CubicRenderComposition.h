#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "gl/TextureFormat.h"
#include "renderer/output/RenderOutputComposer.h"
#include "renderer/targets/FramebufferObject.h"

namespace quillo::gl {
class DebugGroup;
class SamplerState;
class Shader;
}  // namespace quillo::gl

namespace pryden::shared {
struct CameraSettings;
}

namespace pryden {

// One output being assembled from six faces: the output image and, for the equirectangular output
// through a cube map, the cube the faces are blitted into first.
struct CubeFaceTarget {
  explicit CubeFaceTarget(const std::string& name) : result(name + "-result"), cube(name + "-cube") {}

  // Drops both framebuffers with their textures.
  void release();

  std::int32_t tag = 0;  // in the pass-target map: 1 while the target is requested
  FramebufferObject result;
  FramebufferObject cube;
};

// FNV-1a 64 over the eight bytes of the id.
struct CubicTargetHash {
  std::size_t operator()(const shared::RenderTargetId& target) const;
};

// Where a face lands in a cube layout: grid cell (row 0 at the framebuffer origin) and mirroring.
struct CubeLayoutCell {
  int columns = 1;
  int rows = 1;
  int column = 0;
  int row = 0;
  bool flipX = false;
  bool flipY = false;
};

// The composition of spherical cameras: the engine renders six scene passes, one per cube face;
// this aims the camera at each face and copies every face's image (and every requested multi-pass
// and object-id buffer) into an equirectangular panorama or a cube layout. Owns its targets and its
// two shaders. Render thread only.
class CubicRenderComposition : public IRenderCompositionHandler {
public:
  // More object buffers than this are not composed (each one is a full output-size target).
  static constexpr std::size_t kMaxObjectIdTargets = 32;

  explicit CubicRenderComposition(ICompositionRenderer* renderer);
  ~CubicRenderComposition() override;

  // Which faces contribute to the output under the camera's latitude and longitude clip.
  static std::uint32_t computeFaceMask(const shared::CameraSettings& camera);
  // The face size of a layout for an output of width x height.
  static glm::ivec2 computeFaceResolution(int width, int height, std::int32_t layout, bool square);
  static CubeLayoutCell layoutCell(std::int32_t layout, std::int32_t face);
  // The cube-map face a face is written to.
  static GLenum cubeMapFace(std::int32_t face);

  std::int32_t getKind() const override { return 2; }
  void reloadShaders() override;
  void releaseResources() override;
  void beginRenderOperation(RenderOutputComposer& composer) override;
  void beginSceneRender(RenderOutputComposer& composer) override;
  void receiveMultiPassResult(RenderOutputComposer& composer, std::shared_ptr<RenderBufferHandle> result,
                              const shared::RenderTargetId& target) override;
  void sceneRenderFinished(RenderOutputComposer& composer) override;
  void renderOperationComplete(RenderOutputComposer& composer, const OutputRectangle& rectangle) override;
  CompositionResult getResultBuffer(RenderOutputComposer& composer) override;

  std::uint32_t getFaceMask() const { return m_faceMask; }
  glm::ivec2 getFaceSize() const { return {m_faceWidth, m_faceHeight}; }
  float getFieldOfView() const { return m_fieldOfView; }
  float getAspectRatio() const { return m_aspectRatio; }
  CubeFaceTarget& getBeautyTarget() { return m_beautyTarget; }
  CubeFaceTarget& getDebugTarget() { return m_debugTarget; }
  // Null for a type without an entry.
  CubeFaceTarget* findPassTarget(const shared::RenderTargetId& target);
  const std::vector<std::pair<shared::RenderTargetId, std::unique_ptr<CubeFaceTarget>>>& getObjectIdTargets() const {
    return m_objectIdTargets;
  }
  const quillo::gl::Shader* getCubeToEquirectShader() const { return m_cubeToEquirectShader.get(); }
  const quillo::gl::Shader* getSliceToEquirectShader() const { return m_sliceToEquirectShader.get(); }

private:
  struct Frame;

  Frame frame(RenderOutputComposer& composer) const;
  void allocate(CubeFaceTarget& target, const Frame& frame,
                const quillo::gl::TextureFormat& format = defaultFormat()) const;
  void updatePassTargets(const Frame& frame);
  void composeFace(RenderOutputComposer& composer, const quillo::gl::Texture* texture, CubeFaceTarget& target,
                   std::int32_t face);
  void convertCubeToEquirect(const Frame& frame, CubeFaceTarget& target);
  void setClipUniforms(quillo::gl::Shader& shader, const shared::CameraSettings& camera) const;
  static quillo::gl::TextureFormat defaultFormat();

  ICompositionRenderer* m_renderer;
  std::uint32_t m_faceMask = 63;
  std::shared_ptr<quillo::gl::DebugGroup> m_faceDebugGroup;
  CubeFaceTarget m_beautyTarget{"rgba"};
  CubeFaceTarget m_debugTarget{"fbo-debug"};
  std::unordered_map<shared::RenderTargetId, std::unique_ptr<CubeFaceTarget>, CubicTargetHash> m_passTargets;
  std::vector<std::pair<shared::RenderTargetId, std::unique_ptr<CubeFaceTarget>>> m_objectIdTargets;
  const quillo::gl::SamplerState* m_sampler = nullptr;
  std::unique_ptr<quillo::gl::Shader> m_cubeToEquirectShader;
  std::unique_ptr<quillo::gl::Shader> m_sliceToEquirectShader;
  std::int32_t m_faceWidth = 0;
  std::int32_t m_faceHeight = 0;
  std::unique_ptr<quillo::gl::Texture> m_callbackCopy;
  quillo::gl::Framebuffer m_copyFramebuffer;
  float m_fieldOfView = 1.5707964f;
  float m_aspectRatio = 1.0f;
};

}  // namespace pryden
