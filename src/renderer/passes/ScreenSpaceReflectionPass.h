#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>

#include "renderer/common/TimedStepRunner.h"
#include "renderer/targets/BufferedRenderTarget.h"
#include "renderer/targets/ColorConsumerHandle.h"
#include "renderer/targets/DepthConsumerHandle.h"
#include "renderer/targets/IRenderBufferConsumer.h"

namespace quillo::cg {
class Camera;
}

namespace quillo::gl {
class Framebuffer;
class SamplerState;
class Shader;
class Texture;
}  // namespace quillo::gl

namespace pryden {

class CompressedNormalsShaderMutator;
class RenderBufferHandle;
class RenderBufferPool;
class ReverseZShaderMutator;
class SamplerCache;
struct ScreenSpaceScene;

// Screen-space reflections in three stages of the frame step "ssr":
// - the ray march builds the sample's depth-range chain ("SSRR Depth Range", RG32F mip-mapped,
//   render size: per cell the nearest surface depth and the farthest depth at which a ray still
//   meets a surface, its thickness included), traces each reflecting pixel's mirror ray over it
//   (climbing to coarse levels over cells the ray passes in front of or behind, descending where a
//   cell's range reaches the ray), refines the hit by bisection and writes "ssrr" (RGBA16F,
//   render size): xy the hit's texture coordinates, z 1 for a hit and 0 for a miss, w the distance
//   travelled over "maxRayDistance";
// - the convolution copies the lit image into level 0 of "ssrr pong" and blurs it level by level
//   (horizontally into "ssrr ping" level d - 1, vertically into "ssrr pong" level d);
// - the compose reads the hit, picks the pong level that the cone of the pixel's roughness covers
//   at the hit, weights it by the split-sum BRDF, and writes it to draw buffer 1 of the output
//   ("IndirectLight": attachment 1 is the indirect specular light) with the confidence (hit times
//   visibility times the screen-edge and travel fades) as alpha, blended over what the
//   environment left there. Attachment 0 (indirect diffuse) is masked and keeps its content.
//
// The G-buffer and back-face depth are read through registrations made at construction (the
// producers must outlive the pass or reset the handles). The samplers belong to the renderer's
// cache, which outlives the pass; the pool too. Render thread only.
class ScreenSpaceReflectionPass : public IRenderBufferConsumer {
public:
  // The constants of the ray march, fixed at construction.
  static constexpr float kMaxRayDistance = 200.0f;
  static constexpr float kPixelStrideZCutoff = 100.0f;
  static constexpr float kPixelZSize = 0.1f;

  ScreenSpaceReflectionPass(int width, int height, IRenderResultProducer& gbuffer,
                            IRenderResultProducer& backfaceDepth, SamplerCache& samplerCache);
  ScreenSpaceReflectionPass(int width, int height, IRenderResultProducer& gbuffer,
                            IRenderResultProducer& backfaceDepth, SamplerCache& samplerCache, RenderBufferPool& pool);
  ~ScreenSpaceReflectionPass() override;
  ScreenSpaceReflectionPass(const ScreenSpaceReflectionPass&) = delete;
  ScreenSpaceReflectionPass& operator=(const ScreenSpaceReflectionPass&) = delete;

  std::string getName() const override { return "ScreenSpaceReflectionPass"; }

  // The ray march into "ssrr". With the frame's Hi-Z pyramid (`hiZPyramid`, built in the frame's
  // first sample) the march is hierarchical, over the depth-range chain the pass builds from this
  // sample's G-buffer depth (the frame's pyramid holds the nearest depth of the first sample only,
  // and no thickness); without one it walks level 0 of that chain pixel by pixel. Drops the held
  // depth inputs after.
  void renderReflectionTexture(const ScreenSpaceScene& scene, const quillo::cg::Camera& camera,
                               const quillo::gl::Texture* hiZPyramid);
  // The convolution of `litImage` and the compose into `output`. `visibility` may be null (then
  // every cell counts as visible); `brdfLut` is the renderer's split-sum table. With `runStep` the
  // two halves run as the nested steps "ssr convolution" and "ssr compose".
  void composeReflections(quillo::gl::Framebuffer& output, const std::shared_ptr<RenderBufferHandle>& litImage,
                          const quillo::gl::Texture* visibility, const quillo::cg::Camera& camera,
                          const quillo::gl::Texture* brdfLut, const ScreenSpaceScene& scene,
                          const TimedStepRunner& runStep = {});
  // "ssrr" to width x height, "ssrr ping" to half of it, "ssrr pong" to width x height; false at the
  // first target that refuses.
  [[nodiscard]] bool resize(int width, int height);
  void reloadShaders(bool reverseZ, bool compressedNormals);
  void releaseInputs();

  BufferedRenderTarget& getRayTarget() { return m_ssrr; }
  BufferedRenderTarget& getPingTarget() { return m_ping; }
  BufferedRenderTarget& getPongTarget() { return m_pong; }
  const quillo::gl::Shader* getMainShader() const { return m_mainShader.get(); }
  const quillo::gl::Shader* getBlurShader() const { return m_blurShader.get(); }
  const quillo::gl::Shader* getComposeShader() const { return m_composeShader.get(); }
  const quillo::gl::Shader* getDepthRangeShader() const { return m_depthRangeShader.get(); }
  const quillo::gl::Shader* getDepthRangeMipShader() const { return m_depthRangeMipShader.get(); }
  // The depth-range chain of the last march (null until the pass has a size).
  const quillo::gl::Texture* getDepthRangeTexture() const { return m_depthRange.get(); }

  // Blur levels of a W x H lit image: floor(log2(max(W / 2, H / 2))) + 1, 0 or less for 1 x 1.
  static int convolutionLevelCount(int width, int height);
  // The viewport of each blur level d = 1 .. M, each int(max(previous / 2, 1)).
  static std::vector<std::pair<int, int>> convolutionLevelSizes(int width, int height);
  // View space to pixel coordinates of a width x height target: S(w, h, 1) T(0.5, 0.5, 0) S(0.5, 0.5, 1) P.
  static glm::mat4 viewToPixelMatrix(const glm::mat4& projection, int width, int height);
  // The viewports the last convolution drew, in order (horizontal then vertical per level).
  const std::vector<std::pair<int, int>>& getLastBlurViewports() const { return m_lastBlurViewports; }

private:
  // Builds the depth-range chain's first `levels` levels from the held G-buffer and back-face
  // depths; the number of levels built (0 when the chain cannot be built).
  int buildDepthRange(const glm::mat4& projection, const quillo::cg::Camera& camera, int levels);
  void createDepthRangeTexture(int width, int height);
  void convolve(const quillo::gl::Texture& litImage);
  void compose(quillo::gl::Framebuffer& output, const quillo::gl::Texture* visibility,
               const quillo::cg::Camera& camera, const quillo::gl::Texture* brdfLut, const ScreenSpaceScene& scene);

  ColorConsumerHandle m_gbufferColors;
  DepthConsumerHandle m_gbufferDepth;
  ColorConsumerHandle m_ssrrColor;
  DepthConsumerHandle m_backfaceDepth;
  BufferedRenderTarget m_ssrr;
  BufferedRenderTarget m_ping;
  BufferedRenderTarget m_pong;
  std::unique_ptr<quillo::gl::Shader> m_mainShader;
  std::unique_ptr<quillo::gl::Shader> m_blurShader;
  std::unique_ptr<quillo::gl::Shader> m_composeShader;
  std::unique_ptr<quillo::gl::Shader> m_depthRangeShader;
  std::unique_ptr<quillo::gl::Shader> m_depthRangeMipShader;
  std::unique_ptr<quillo::gl::Texture> m_depthRange;
  std::unique_ptr<quillo::gl::Framebuffer> m_depthRangeFramebuffer;
  // The march last found no chain to run over and said so.
  bool m_hasWarnedOfNoChain = false;
  std::unique_ptr<ReverseZShaderMutator> m_reverseZMutator;
  std::unique_ptr<CompressedNormalsShaderMutator> m_compressedNormalsMutator;
  // The depth convention the shaders are built for (reverse, as the mutator starts).
  bool m_isReverseZ = true;
  float m_maxRayDistance;
  float m_pixelStrideZCutoff;
  float m_pixelZSize;
  const quillo::gl::SamplerState* m_nearestSampler = nullptr;
  const quillo::gl::SamplerState* m_trilinearSampler = nullptr;
  const quillo::gl::SamplerState* m_brdfSampler = nullptr;
  std::vector<std::pair<int, int>> m_lastBlurViewports;
};

}  // namespace pryden
