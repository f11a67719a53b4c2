#pragma once

// The shading library's passes in the renderer's frame: creates the deferred light pass, the light
// composition, the skybox, multi-frame blending, the post effects and the debug shapes, and fills
// the frame's step slots with them. The renderer must outlive the steps; `install` after the
// renderer's initialisation, `release` before its clean-up. Engine thread only, with the context
// current.

#include <memory>
#include <vector>

namespace quillo::gl {
class Shader;
}

namespace pryden {

class DeferredLightPass;
class IDebugLineDrawer;
class LightCompositionPass;
class MultiFrameBlendPass;
class PostEffectsPass;
class PrydenRenderer;
class SkyboxPass;

class ShadingSteps {
public:
  ShadingSteps();
  ~ShadingSteps();
  ShadingSteps(const ShadingSteps&) = delete;
  ShadingSteps& operator=(const ShadingSteps&) = delete;

  void install(PrydenRenderer& renderer);
  void reloadShaders();
  // Empties the slots and deletes the passes' GL objects.
  void release();

  DeferredLightPass* getLightPass() const { return m_lights.get(); }
  LightCompositionPass* getCompositionPass() const { return m_composition.get(); }
  PostEffectsPass* getPostEffectsPass() const { return m_post.get(); }

private:
  // The passes' shaders that follow the renderer's shadow debug switches.
  std::vector<quillo::gl::Shader*> debugDefineShaders() const;

  PrydenRenderer* m_renderer = nullptr;
  std::unique_ptr<DeferredLightPass> m_lights;
  std::unique_ptr<LightCompositionPass> m_composition;
  std::unique_ptr<SkyboxPass> m_skybox;
  std::unique_ptr<MultiFrameBlendPass> m_blend;
  std::unique_ptr<PostEffectsPass> m_post;
  std::unique_ptr<IDebugLineDrawer> m_lineDrawer;
};

}  // namespace pryden
