/*
 * Renders a scene folder to float pixels through the renderer's normal frame path. Each call
 * builds its own buffer pool and renderer, loads the folder with the request's edits, renders the
 * same view several times and reads the last output back. Material ids are exported from that view
 * while scene and renderer still exist. All of it uses the OpenGL context current on the calling
 * thread, which makeHiddenGlContext can provide.
 */
#include "engine/OfflineFrame.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include "base/cg/Camera.h"
#include "settings/FrameInfo.h"
#include "logging/Log.h"
#include "renderer/core/PrydenRenderer.h"
#include "renderer/core/RenderSceneLoading.h"
#include "renderer/core/RenderSceneView.h"
#include "renderer/output/MultiPassRenderExporter.h"
#include "renderer/output/RenderOperationContext.h"
#include "renderer/scene/Material.h"
#include "renderer/scene/PrydenScene.h"
#include "renderer/targets/RenderBufferHandle.h"
#include "renderer/targets/RenderBufferPool.h"
#include "scenemodel/RenderSettings.h"

namespace pryden {

namespace {

constexpr const char* kTag = "OfflineFrame";

// The "Material Id" export of the scene's objects through the camera, as a render request gets it.
void exportMaterialIds(PrydenRenderer& renderer, RenderBufferPool& pool, const std::shared_ptr<PrydenScene>& scene,
                       const quillo::cg::Camera& camera, OfflineFrame& frame) {
  constexpr std::int32_t kMaterialIdTarget = 512;
  MultiPassRenderExporter exporter(pool);
  exporter.initialize(renderer.getSamplerCache());
  // The export shaders have to match the renderer's depth direction and normal encoding, so both
  // are asked of the renderer.
  exporter.reloadShaders(renderer.isReverseZ(), renderer.isCompressedNormals());
  {
    // This block drops the view and the exported buffer's handle before the exporter releases its
    // shaders.
    const RenderSceneView view(scene, &renderer.getSamplerCache());
    const auto ids = exporter.exportTarget(renderer, view, camera, {frame.width, frame.height}, {kMaterialIdTarget, 0});
    int width = 0;
    int height = 0;
    frame.materialIds = readTextureRgbaFloat(ids ? ids->getTexture() : nullptr, &width, &height);
    // Both sizes start at 0, so a read that sets neither is refused too. Clearing keeps
    // materialIds either frame-sized or empty.
    if (width != frame.width || height != frame.height) {
      LOG(WARNING) << "[" << kTag << "] the material-id export is " << width << " x " << height << ", not "
                   << frame.width << " x " << frame.height;
      frame.materialIds.clear();
    }
  }
  exporter.releaseShaders();
  // Colours come from the settings, not the pixels, so materials hidden in this view are listed
  // too, even after a failed export.
  for (const auto& [id, material] : scene->getMaterials()) {
    if (material) {
      const shared::MaterialSettings& settings = material->getSettings();
      frame.materialColours.push_back(
          {settings.Name, {settings.MatIdColor.r, settings.MatIdColor.g, settings.MatIdColor.b}});
    }
  }
}

}  // namespace

std::optional<OfflineFrame> renderOfflineFrame(const OfflineFrameRequest& request) {
  if (request.width <= 0 || request.height <= 0 || request.frames <= 0) {
    LOG(WARNING) << "[" << kTag << "] refused a frame of " << request.width << " x " << request.height << " in "
                 << request.frames << " frames";
    return std::nullopt;
  }
  // Declared before the renderer, which holds a pointer to it: locals are destroyed in reverse
  // order, so the pool outlives the renderer.
  RenderBufferPool pool;
  PrydenRenderer renderer(&pool);
  renderer.setReverseZ(request.isReverseDepth);
  if (!renderer.initialize(request.width, request.height)) {
    LOG(WARNING) << "[" << kTag << "] the renderer could not be set up at " << request.width << " x " << request.height;
    return std::nullopt;
  }
  std::optional<OfflineFrame> frame;
  {
    auto scene = loadRenderScene(
        request.sceneFolder,
        [&](shared::RenderSettings& settings) {
          // Samples of 4 turn super-sampling on with 4 passes; 1 turns it off.
          if (request.samples) {
            settings.superSamplingEnabled = *request.samples > 1;
            settings.superSamplingPasses = *request.samples;
          }
          if (request.isLinear) {
            settings.tonemappingEnabled = false;
          }
          if (request.editSettings) {
            request.editSettings(settings);
          }
        },
        request.editLight);
    if (scene) {
      quillo::cg::Camera camera{"CameraEntity"};
      scene->updateCamera(camera, true);
      FrameInfo frameInfo;
      RenderOperationContext operation;
      operation.kind = 1;
      operation.camera = &camera;
      operation.viewCamera = &camera;
      operation.frameInfo = &frameInfo;
      operation.renderWidth = request.width;
      operation.renderHeight = request.height;
      renderer.updateAmbientOcclusionPass(scene.get());
      // The camera stays fixed, so the temporal history builds up for one view; with frames at 2,
      // the second is read back.
      for (int i = 0; i < request.frames; ++i) {
        renderer.prepareScene(*scene, camera);
        renderer.renderFrame(operation, scene.get(), camera);
        renderer.updateDepthPeel();
      }
      const auto output = renderer.getOutput();
      OfflineFrame result;
      result.rgba = readTextureRgbaFloat(output ? output->getTexture() : nullptr, &result.width, &result.height);
      result.unavailableSteps = renderer.getUnavailableSteps();
      if (result.rgba.empty()) {
        LOG(WARNING) << "[" << kTag << "] the frame of " << request.sceneFolder << " has no output";
      } else {
        // Follows the read-back because the export takes its size from result, which
        // readTextureRgbaFloat has filled in.
        if (request.withMaterialIds) {
          exportMaterialIds(renderer, pool, scene, camera, result);
        }
        frame = std::move(result);
      }
    }
  }
  // Reached with or without a frame, after the block above has let go of its scene and output
  // handles.
  renderer.cleanup();
  return frame;
}

bool makeHiddenGlContext(const char* title) {
  static GLFWwindow* window = nullptr;
  if (window != nullptr) {
    return true;
  }
  if (!glfwInit()) {
    return false;
  }
  // GLFW applies hints only to windows created afterwards.
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 5);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  window = glfwCreateWindow(64, 64, title, nullptr, nullptr);
  if (window == nullptr) {
    return false;
  }
  glfwMakeContextCurrent(window);
  // Lets GLEW load entry points in a core profile even where its extension check would skip them.
  glewExperimental = GL_TRUE;
  if (glewInit() != GLEW_OK) {
    return false;
  }
  // glewInit can itself leave an error in a core context; draining it keeps later checks from
  // reporting it as their own.
  while (glGetError() != GL_NO_ERROR) {
  }
  return true;
}

}  // namespace pryden
