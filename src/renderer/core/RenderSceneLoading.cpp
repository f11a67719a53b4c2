/*
 * Turns a scene folder into a render scene and brings textures back to the CPU. Loading goes
 * through a repository that lives only for the call: the description is added, the optional edits
 * are written into it, and an update description made from the result supplies the parts of the
 * PrydenScene. The byte reader is the float reader followed by encodeRgba8, which itself makes no
 * GL calls.
 */
#include "renderer/core/RenderSceneLoading.h"

#include <algorithm>
#include <cmath>

#include "base/data/Uuid.h"
#include "gl/Texture.h"
#include "logging/Log.h"
#include "renderer/scene/PrydenScene.h"
#include "scenemodel/ApplicationRepository.h"
#include "scenemodel/JsonSceneLoader.h"
#include "scenemodel/Light.h"
#include "scenemodel/RenderOutputDescription.h"
#include "scenemodel/RenderSettings.h"
#include "scenemodel/SceneRepository.h"
#include "scenemodel/SceneUpdateDescription.h"

namespace pryden {

// Also returns null when the repository does not take the description. A refused edit is only
// logged, and the scene is still built.
std::shared_ptr<PrydenScene> loadRenderScene(const std::string& folder,
                                             const std::function<void(shared::RenderSettings&)>& edit,
                                             const std::function<void(shared::Light&)>& lightEdit) {
  shared::JsonSceneLoader loader;
  // A fresh id per call keeps two loads of the same folder apart.
  const auto description = loader.load(folder, quillo::data::randomUuid());
  if (!description) {
    LOG(WARNING) << "[RenderSceneLoading] the scene folder " << folder << " did not load";
    return nullptr;
  }
  shared::ApplicationRepository repository;
  const auto scene = repository.addScene(*description);
  if (!scene) {
    return nullptr;
  }
  // Without render settings in the folder, edit is not called at all.
  if (edit && scene->getDescription().getRenderSettings()) {
    // The edit works on a copy, so the stored settings change only through the upsert.
    auto settings = std::make_shared<shared::RenderSettings>(*scene->getDescription().getRenderSettings());
    edit(*settings);
    if (!scene->upsertRenderSettings(settings)) {
      LOG(WARNING) << "[RenderSceneLoading] the edited render settings were refused";
    }
  }
  if (lightEdit) {
    // Copies are collected first, so that no upsert happens while the scene's light map is being
    // iterated.
    std::vector<std::shared_ptr<shared::Light>> lights;
    for (const auto& [id, light] : scene->getDescription().getLights()) {
      lights.push_back(std::make_shared<shared::Light>(*light));
    }
    for (auto& light : lights) {
      lightEdit(*light);
      if (!scene->upsertLight(light)) {
        LOG(WARNING) << "[RenderSceneLoading] the edited light " << light->name << " was refused";
      }
    }
  }
  // Has to come after the upserts, since it takes its content from the edited scene.
  const shared::SceneUpdateDescription update(*scene, nullptr);
  return std::make_shared<PrydenScene>(update.getScene(), update.getFrameClock(), update.getOutput());
}

// On the early return width and height stay untouched, so callers should initialize them. Channels
// the texture lacks read as 0, a missing alpha as 1.
std::vector<float> readTextureRgbaFloat(const quillo::gl::Texture* texture, int* width, int* height) {
  if (texture == nullptr || texture->getTextureId() == 0) {
    return {};
  }
  GLint w = 0;
  GLint h = 0;
  glGetTextureLevelParameteriv(texture->getTextureId(), 0, GL_TEXTURE_WIDTH, &w);
  glGetTextureLevelParameteriv(texture->getTextureId(), 0, GL_TEXTURE_HEIGHT, &h);
  // The casts come before the product, so it is not computed in int. A 1920 x 1080 texture needs
  // 8294400 floats.
  std::vector<float> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  glGetTextureImage(texture->getTextureId(), 0, GL_RGBA, GL_FLOAT, static_cast<GLsizei>(pixels.size() * sizeof(float)),
                    pixels.data());
  if (width != nullptr) {
    *width = w;
  }
  if (height != nullptr) {
    *height = h;
  }
  return pixels;
}

std::vector<std::uint8_t> readTextureRgba8(const quillo::gl::Texture* texture, bool encodeSrgb, int* width,
                                           int* height) {
  return encodeRgba8(readTextureRgbaFloat(texture, width, height), encodeSrgb);
}

// Expects whole RGBA groups: the index modulo 4 tells alpha (3) from colour.
std::vector<std::uint8_t> encodeRgba8(const std::vector<float>& pixels, bool encodeSrgb) {
  std::vector<std::uint8_t> bytes(pixels.size());
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    // The finite test has to come first, because std::clamp passes NaN through. Infinity becomes 0
    // as well, not 1.
    float value = std::clamp(std::isfinite(pixels[i]) ? pixels[i] : 0.0f, 0.0f, 1.0f);
    if (encodeSrgb && i % 4 != 3) {
      // Linear 0.5 becomes about 0.735 and is stored as 188; without encoding it is stored as 128.
      value = value <= 0.0031308f ? value * 12.92f : 1.055f * std::pow(value, 1.0f / 2.4f) - 0.055f;
    }
    // Rounds to nearest; the clamp above guarantees that the result fits in 0 to 255.
    bytes[i] = static_cast<std::uint8_t>(std::lround(value * 255.0f));
  }
  return bytes;
}

}  // namespace pryden
