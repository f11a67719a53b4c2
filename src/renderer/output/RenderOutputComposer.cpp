/*
 * Drives the output of one frame, from the operation record to the stored images.
 * beginRenderOperation copies the context into m_operation, which the later steps read until the
 * next operation overwrites it, and picks the planar or cubic handler. The scene calls in between
 * are forwarded to that handler, and completeRenderOperation closes the request and frees the
 * exporter's inputs. Results to be stored are colour-tuned if they are beauty images, read back by
 * TextureDownloader and given to the broker. setupCompositions has to run before the first
 * operation, with the GL context current; without handlers the forwarding calls do nothing.
 */
#include "renderer/output/RenderOutputComposer.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "base/cg/Image.h"
#include "base/data/Folders.h"
#include "base/data/qRuntimeLogger.h"
#include "base/imageio/OpenImageLoader.h"
#include "settings/FrameInfo.h"
#include "settings/RenderDebugSettings.h"
#include "gl/DebugGroup.h"
#include "gl/FormatHelper.h"
#include "gl/GL.h"
#include "gl/Texture.h"
#include "logging/Log.h"
#include "platform/Folders.h"
#include "platform/PrivateFiles.h"
#include "renderer/output/CubicRenderComposition.h"
#include "renderer/output/MultiPassRenderExporter.h"
#include "renderer/output/MultiPassTargetTable.h"
#include "renderer/output/PlanarRenderComposition.h"
#include "renderer/targets/ImageResourceManager.h"
#include "renderer/targets/RenderBufferHandle.h"
#include "renderer/targets/TextureHandle.h"
#include "renderer/targets/TextureKey.h"
#include "scenemodel/RenderComposition.h"
#include "scenemodel/RenderRequestBroker.h"
#include "scenemodel/RenderSettings.h"

namespace pryden {

using quillo::cg::Image;
using quillo::cg::ImageDataType;

namespace {

// blendIndex climbs from -1 to this value; a frame that has reached it counts as finished.
constexpr std::int32_t kBlendIndexLast = 8;
constexpr std::int32_t kRenderDeferred = 2;
constexpr std::int32_t kRenderMultiPassExport = 4;
// Has the same value as kRenderMultiPassExport but is compared with the scene's render target, not
// with the frame's render mode.
constexpr std::int32_t kRenderTargetOutput = 4;
constexpr std::int32_t kBeauty = 1;

// Takes bits per channel, not per pixel. Whatever is neither 32 nor 16 becomes Int8, so the depth
// has to be checked beforehand.
ImageDataType dataTypeForBits(std::uint32_t bits) {
  return bits == 32 ? ImageDataType::Float : (bits == 16 ? ImageDataType::Int16 : ImageDataType::Int8);
}

std::uint32_t effectiveBits(std::uint64_t imageBpp) {
  return imageBpp == 0 ? 32u : static_cast<std::uint32_t>(imageBpp);
}

// A new image with its header filled and room for width x height pixels; null when the metrics are
// out of range or the memory cannot be had.
std::unique_ptr<Image> makeImage(std::int32_t width, std::int32_t height, std::uint32_t bits, std::uint8_t channels) {
  // Also turns away an empty area, such as a clip that lies wholly outside its texture.
  if (width < 1 || height < 1 || width > RenderOutputComposer::kMaxImageSide ||
      height > RenderOutputComposer::kMaxImageSide) {
    return nullptr;
  }
  auto image = std::make_unique<Image>();
  image->width = width;
  image->height = height;
  image->channelCount = channels;
  // Counts all channels together: three channels of 16 bits give 48.
  image->bitsPerPixel = static_cast<std::int32_t>(bits * channels);
  image->imageDataType = dataTypeForBits(bits);
  image->gamma = 1.0f;
  image->isRgbInversed = false;
  // Widened before multiplying: 16384 x 16384 pixels with 4 channels of 4 bytes are 4294967296
  // bytes, one more than an unsigned 32-bit number can hold.
  const std::uint64_t bytes =
      std::uint64_t(width) * std::uint64_t(height) * std::uint64_t(channels) * std::uint64_t(bits / 8);
  if (!image->allocateData(bytes)) {
    return nullptr;
  }
  return image;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

bool RenderOperationContext::canSkipRender() const {
  if (scene == nullptr || frameInfo == nullptr) {
    return true;
  }
  // Tested before the blend state, so a changed scene renders even if blendIndex has already
  // reached its end.
  if (frameInfo->renderMode == kRenderDeferred || scene->isChanged()) {
    return false;
  }
  if (!frameInfo->blendFrames) {
    return true;
  }
  // With blending on, an unchanged scene still renders at -1 to 7 and is skipped from 8.
  return frameInfo->blendIndex >= kBlendIndexLast;
}

// Without a scene or a frame record the matching fields keep the defaults of PresentOperation.
PresentOperation RenderOperationContext::toPresentOperation() const {
  PresentOperation present;
  if (scene != nullptr) {
    present.renderSettings = scene->getRenderSettings();
    present.gradingLut = scene->getGradingLut();
  }
  if (frameInfo != nullptr) {
    present.frameInfo.renderMode = frameInfo->renderMode;
    present.frameInfo.live = frameInfo->live;
    present.frameInfo.blendFrames = frameInfo->blendFrames;
    present.frameInfo.blendIndex = frameInfo->blendIndex;
  }
  present.clip = clip;
  return present;
}

// ---------------------------------------------------------------------------------------------

bool TextureDownloader::isSupportedBitDepth(std::uint64_t bits) {
  // Zero stands for the default depth, which callers turn into 32 before they compute sizes;
  // readPixels itself refuses it.
  return bits == 0 || bits == 8 || bits == 16 || bits == 32;
}

// Reads from the framebuffer and read buffer that the caller has selected. True means that the
// arguments were accepted and the read was issued.
bool TextureDownloader::readPixels(int x, int y, int width, int height, std::uint8_t channels, std::uint32_t bits,
                                   void* destination, std::uint64_t capacity) {
  if (width < 0 || height < 0 || !isSupportedBitDepth(bits) || bits == 0 || channels < 1 || channels > 4) {
    return false;
  }
  const std::uint64_t needed =
      std::uint64_t(width) * std::uint64_t(height) * std::uint64_t(channels) * std::uint64_t(bits / 8);
  // The capacity is handed to GL as a signed 32-bit size, so a larger one is refused even if the
  // pixels would fit. As an example, 1920 x 1080 with 3 channels of 32 bits needs 24883200 bytes.
  if (needed > capacity || capacity > std::uint64_t(INT32_MAX)) {
    return false;
  }
  const GLenum format = channels == 3 ? GL_RGB : (channels == 1 ? GL_RED : GL_RGBA);
  const GLenum type = bits == 32 ? GL_FLOAT : (bits == 16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_BYTE);
  // Rows of the image are packed without padding; the GL's default pack alignment of 4 would write
  // past the buffer for rows whose byte length is not a multiple of 4.
  GLint alignment = 4;
  GLint rowLength = 0;
  GLint skipRows = 0;
  GLint skipPixels = 0;
  GLint packBuffer = 0;
  // The pack settings belong to the whole context, so they are saved here and put back after the
  // read; otherwise later reads elsewhere would inherit them.
  glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  glGetIntegerv(GL_PACK_ROW_LENGTH, &rowLength);
  glGetIntegerv(GL_PACK_SKIP_ROWS, &skipRows);
  glGetIntegerv(GL_PACK_SKIP_PIXELS, &skipPixels);
  glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer);
  // With a pack buffer bound, GL would take the destination as an offset into that buffer instead
  // of a memory address.
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glPixelStorei(GL_PACK_SKIP_ROWS, 0);
  glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
  // This variant is told the buffer size and raises a GL error rather than write beyond it.
  glReadnPixels(x, y, width, height, format, type, static_cast<GLsizei>(capacity), destination);
  glPixelStorei(GL_PACK_ALIGNMENT, alignment);
  glPixelStorei(GL_PACK_ROW_LENGTH, rowLength);
  glPixelStorei(GL_PACK_SKIP_ROWS, skipRows);
  glPixelStorei(GL_PACK_SKIP_PIXELS, skipPixels);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(packBuffer));
  return true;
}

// Attaches the texture to the downloader's own framebuffer and reads the clipped part into a new
// image that the caller owns. Null comes back for a missing texture, an unsupported format, or an
// area that is empty or too large.
std::unique_ptr<Image> TextureDownloader::download(const quillo::gl::Texture* texture, std::uint32_t bits,
                                                   std::uint8_t channels, const OperationClip& clip) {
  if (texture == nullptr) {
    return nullptr;
  }
  if (bits == 0) {
    bits = 32;
  }
  if (!isSupportedBitDepth(bits) || channels < 1 || channels > 4) {
    LOG(WARNING) << "Refused read-back of " << int(channels) << " channels of " << bits << " bits";
    return nullptr;
  }
  const int textureWidth = texture->getWidth();
  const int textureHeight = texture->getHeight();
  const bool clipped = clip.isEnabled;
  // Rounding absorbs the error of the float fractions. A 2200 wide texture with scale 1920/2200
  // and offset 140/2200 gives width 1920 and x 140, where truncation could end up one pixel short.
  int width = static_cast<int>(std::lround(float(textureWidth) * (clipped ? clip.scale[0] : 1.0f)));
  int height = static_cast<int>(std::lround(float(textureHeight) * (clipped ? clip.scale[1] : 1.0f)));
  int x = clipped ? static_cast<int>(std::lround(float(textureWidth) * clip.offset[0])) : 0;
  int y = clipped ? static_cast<int>(std::lround(float(textureHeight) * clip.offset[1])) : 0;
  // A clip reaching past the texture reads only what lies inside it.
  x = std::clamp(x, 0, textureWidth);
  y = std::clamp(y, 0, textureHeight);
  // The size is limited after the origin because it depends on it: in a 1000 wide texture, x 900
  // with width 200 is cut to 100. An x of 1000 leaves width 0, for which makeImage returns null.
  width = std::clamp(width, 0, textureWidth - x);
  height = std::clamp(height, 0, textureHeight - y);
  auto image = makeImage(width, height, bits, channels);
  if (!image) {
    return nullptr;
  }

  m_framebuffer.create();
  m_framebuffer.bind();
  // GL_FRAMEBUFFER addresses the draw binding here, so the texture is attached under bind(). The
  // framebuffer is then bound again for reading, which is where the pixel read looks.
  glFramebufferTexture(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, texture->getTextureId(), 0);
  m_framebuffer.unbind();
  m_framebuffer.bindForReading();
  glBindSampler(0, 0);
  // The read buffer is state of the framebuffer itself, so it is set after that framebuffer has
  // been bound for reading.
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  (void)readPixels(x, y, width, height, channels, bits, image->data(), image->dataSize());
  m_framebuffer.unbind();
  return image;
}

// ---------------------------------------------------------------------------------------------

RenderOutputComposer::RenderOutputComposer(quillo::data::NanosecondClock clock)
    : m_ownDebugSettings(std::make_unique<RenderDebugSettings>()), m_blendTimer(kDefaultGracePeriod, true, std::move(clock)) {
  // Points to the composer's own settings until setupCompositions passes others, so that the
  // pointer can be used without a null test.
  m_debugSettings = m_ownDebugSettings.get();
}

RenderOutputComposer::~RenderOutputComposer() = default;

quillo::gl::Texture* RenderOutputComposer::getTestTexture() const {
  return m_testTexture ? m_testTexture->getTexture() : nullptr;
}

// The arguments are kept as plain pointers and must stay alive while the composer uses them. A
// null debugSettings leaves the present settings in place.
void RenderOutputComposer::setupCompositions(ICompositionRenderer* renderer, shared::RenderRequestBroker* broker,
                                             MultiPassRenderExporter* exporter, OutputPresenter* presenter,
                                             RenderDebugSettings* debugSettings) {
  m_renderer = renderer;
  m_broker = broker;
  m_exporter = exporter;
  m_presenter = presenter;
  if (debugSettings != nullptr) {
    m_debugSettings = debugSettings;
  }
  if (m_renderer != nullptr) {
    m_colorTuner.initialize(m_renderer->getSamplerCache());
  }
  m_downloader.create();
  auto& resources = ImageResourceManager::getInstance();
  // The test image is optional: a failed load or decode does not stop the setup, and
  // getTestTexture returns null while no texture is held.
  if (auto image = resources.loadImage(quillo::data::makeAbsoluteDataPath("data/UV_Grid_Lrg.jpg"), false)) {
    auto decoded = ImageResourceManager::decodeImage(image);
    if (decoded) {
      quillo::gl::TextureFormat format = quillo::gl::FormatHelper::createTextureFormat(*decoded, true);
      // Switched off before the handle is requested, because the format is part of that request.
      format.generateMipmaps = false;
      m_testTexture = resources.getTextureHandle(TextureKey::fromImage(*decoded), decoded, format);
    }
  }
  m_planar = std::make_unique<PlanarRenderComposition>();
  m_cubic = std::make_unique<CubicRenderComposition>(m_renderer);
}

void RenderOutputComposer::reloadShaders() {
  if (m_planar) {
    m_planar->reloadShaders();
  }
  if (m_cubic) {
    m_cubic->reloadShaders();
  }
  m_colorTuner.reloadShaders();
}

void RenderOutputComposer::release() {
  m_testTexture.reset();
  // Cleared before the handlers are destroyed, as it points to one of them. Calls arriving after
  // release then find null and do nothing.
  m_currentHandler = nullptr;
  m_planar.reset();
  m_cubic.reset();
  m_colorTuner.release();
  m_downloader.destroy();
}

std::uint32_t RenderOutputComposer::selectedExportMask() const {
  // Computed from the settings at each call, so a changed selection takes effect with the next
  // operation.
  return selectedPassMask(m_debugSettings->selectedExport);
}

// The grace period is how long the scene has to stay unchanged before updateBlendIndex starts
// counting. Zero is accepted.
bool RenderOutputComposer::setGracePeriod(std::int32_t milliseconds) {
  if (milliseconds < 0) {
    LOG(WARNING) << "[RenderOutputComposer] Ignored negative render-result grace period " << milliseconds << " ms";
    return false;
  }
  m_blendTimer.setInterval(milliseconds);
  return true;
}

// Holds blendIndex at -1 while blending is off, the scene changes or the deferred mode is on.
// Otherwise each call that finds the grace period over raises it by one, so nine such calls lead
// from -1 to 8, where it stays.
void RenderOutputComposer::updateBlendIndex() {
  FrameInfo* frame = m_operation.frameInfo;
  if (frame == nullptr) {
    return;
  }
  if (frame->blendFrames) {
    const bool changed = m_operation.scene != nullptr && m_operation.scene->isChanged();
    if (changed || frame->renderMode == kRenderDeferred) {
      // Each change starts the wait afresh, so blending does not begin while the scene is still
      // being edited.
      m_blendTimer.restart();
    } else {
      if (m_blendTimer.hasElapsed(false)) {
        if (frame->blendIndex < kBlendIndexLast) {
          ++frame->blendIndex;
        }
      }
      // Leaves before the reset below, which would throw away the progress made so far.
      return;
    }
  }
  frame->blendIndex = -1;
}

void RenderOutputComposer::beginRenderOperation(const RenderOperationContext& context) {
  // Copied first, because updateBlendIndex and the handlers read m_operation and not the argument.
  m_operation = context;
  updateBlendIndex();
  IRenderCompositionHandler* wanted = nullptr;
  if (m_operation.kind == 1) {
    wanted = m_planar.get();
  } else if (m_operation.kind == 2) {
    wanted = m_cubic.get();
  }
  // A handler of the same kind stays and keeps its resources from frame to frame; a change of kind
  // makes the old one free them first. A kind other than 1 or 2 leaves the current handler in
  // place.
  if (wanted != nullptr && (m_currentHandler == nullptr || m_currentHandler->getKind() != m_operation.kind)) {
    if (m_currentHandler != nullptr) {
      m_currentHandler->releaseResources();
    }
    m_currentHandler = wanted;
  }
  // Without a frame record the mode becomes 3, which matches neither of the modes tested below.
  const std::int32_t mode = m_operation.frameInfo != nullptr ? m_operation.frameInfo->renderMode : 3;
  if (mode == kRenderMultiPassExport && m_exporter != nullptr && m_renderer != nullptr &&
      m_renderer->getMultiPassRenderer() != nullptr) {
    m_exporter->prepareTarget(*m_renderer->getMultiPassRenderer(), static_cast<std::int32_t>(selectedExportMask()));
  }
  if (mode == kRenderDeferred && m_renderer != nullptr) {
    m_renderer->selectDebugBuffer(m_debugSettings->selectedFramebuffer);
  }
  if (m_renderer != nullptr) {
    // Runs after the export target and the debug buffer have been chosen, and before the handler
    // begins its own work.
    m_renderer->prepareFrame(*this);
  }
  if (m_currentHandler != nullptr) {
    m_currentHandler->beginRenderOperation(*this);
  }
}

void RenderOutputComposer::beginSceneRender(std::int32_t faceIndex) {
  // Stored before forwarding, so that the handler finds the current face in the operation.
  m_operation.faceIndex = faceIndex;
  if (m_currentHandler != nullptr) {
    m_currentHandler->beginSceneRender(*this);
  }
}

void RenderOutputComposer::receiveMultiPassResult(std::shared_ptr<RenderBufferHandle> result,
                                                  const shared::RenderTargetId& target) {
  if (m_currentHandler != nullptr) {
    m_currentHandler->receiveMultiPassResult(*this, std::move(result), target);
  }
}

void RenderOutputComposer::sceneRenderFinished() {
  if (m_currentHandler != nullptr) {
    m_currentHandler->sceneRenderFinished(*this);
  }
}

void RenderOutputComposer::completeRenderOperation(const OutputRectangle& rectangle) {
  // The handler finishes first, so what it stores in this step reaches the broker before the
  // request is reported as finished.
  if (m_currentHandler != nullptr) {
    m_currentHandler->renderOperationComplete(*this, rectangle);
  }
  ICompositionScene* scene = m_operation.scene;
  if (scene != nullptr && scene->hasActiveOutputRequest()) {
    if (m_broker != nullptr) {
      m_broker->finishedRequest(scene->getRenderTicket());
    }
    if (m_renderer != nullptr) {
      m_renderer->requestFinished(*scene);
    }
  }
  if (m_renderer != nullptr) {
    m_renderer->endDebugBufferFrame();
    // Done in every render mode, also when prepareTarget was not called for this frame.
    if (m_exporter != nullptr && m_renderer->getMultiPassRenderer() != nullptr) {
      m_exporter->releaseInputs(*m_renderer->getMultiPassRenderer());
    }
  }
}

// Turns one result into a composition for the broker. An empty result is not an error: a
// zero-filled image of viewport size is stored in its place, so the pass is still delivered.
void RenderOutputComposer::downloadAndStoreRenderComposition(std::shared_ptr<RenderBufferHandle> result,
                                                             const shared::RenderTargetId& target) {
  ICompositionScene* scene = m_operation.scene;
  if (scene == nullptr) {
    LOG(WARNING) << "Requested to store render-result, but there is no current scene available";
    return;
  }
  const shared::RenderSettings* settings = scene->getRenderSettings();
  if (settings == nullptr) {
    LOG(WARNING) << "Requested to store render-result, but the scene has no render settings";
    return;
  }
  // A target type without a known channel count is stored with 3 channels.
  const std::uint8_t channels = multiPassChannelCount(target.type).value_or(3);
  // The bit depth and the viewport come from the client: checked before anything is allocated.
  if (!TextureDownloader::isSupportedBitDepth(settings->imageBpp)) {
    LOG(WARNING) << "Render result not stored: unsupported ImageBpp " << settings->imageBpp
                 << " (0, 8, 16 or 32 are accepted)";
    return;
  }
  const std::uint32_t bits = effectiveBits(settings->imageBpp);
  std::unique_ptr<Image> image;
  const quillo::gl::Texture* texture = result ? result->getTexture() : nullptr;
  if (texture != nullptr) {
    // Other passes skip the tuning and are read back with the values as rendered, since a colour
    // profile or gamma would alter their data.
    if (target.type == kBeauty) {
      OutputProfile profile{settings->outputColorProfile, settings->outputGamma};
      // With preview gamma on, a target other than RenderOutput gets profile 1 whatever the
      // settings name; the output gamma is kept.
      if (scene->getRenderTarget() != kRenderTargetOutput && settings->applyPreviewGamma) {
        profile.colorProfile = 1;
      }
      result = m_colorTuner.apply(std::move(result), profile, ColorCorrection::fromRenderSettings(*settings),
                                  scene->getGradingLut());
      // The tuner may return a different handle and has given up the old one, so the earlier
      // pointer must not be used any more. Holding result until the end keeps the new texture
      // alive during the download.
      texture = result ? result->getTexture() : nullptr;
    }
    image = m_downloader.download(texture, bits, channels, m_operation.clip);
  } else {
    // Uses the viewport without overscan, as there is no rendered image to crop.
    image = makeImage(settings->viewport.width, settings->viewport.height, bits, channels);
    if (image) {
      std::memset(image->data(), 0, image->dataSize());
    } else {
      LOG(WARNING) << "Render result not stored: viewport " << settings->viewport.width << " x "
                   << settings->viewport.height << " is outside 1.." << kMaxImageSide;
    }
  }
  if (!image) {
    return;
  }
  auto& tracer = shared::qRuntimeLogger::getInstance();
  (void)tracer.beginTrace("storeRenderResult");
  // The composition takes over the image, so the pointer is empty from here on.
  auto composition = std::make_shared<shared::RenderComposition>(scene->getUuid(), std::move(image));
  composition->target = target;
  composition->ticket = scene->getRenderTicket();
  if (tracer.isTracing()) {
    std::ostringstream text;
    if (tracer.collectTraceStatistics(shared::qRuntimeLogger::renderTrace, text)) {
      composition->info = text.str();
    }
  }
  // Without a broker the composition is dropped when the function returns.
  if (m_broker != nullptr) {
    m_broker->upsertRenderComposition(std::move(composition));
  }
}

// Wraps the caller's texture in a handle so that it can take the same path as rendered results;
// const is cast away to fit makeBorrowed's parameter. A null texture goes on as an empty handle
// and thus stores the zero-filled image.
void RenderOutputComposer::storeTexture(const quillo::gl::Texture* texture, const shared::RenderTargetId& target) {
  std::shared_ptr<RenderBufferHandle> handle;
  if (texture != nullptr) {
    handle = RenderBufferHandle::makeBorrowed(const_cast<quillo::gl::Texture&>(*texture), RenderBufferType::Color);
  }
  downloadAndStoreRenderComposition(std::move(handle), target);
}

// Writes the clipped texture as a three-channel, 32-bit float image and returns its path. An empty
// string stands for every failure, from a missing texture to a failed save.
std::string RenderOutputComposer::exportTextureToFile(const quillo::gl::Texture* texture, const OperationClip& clip) {
  if (texture == nullptr) {
    return {};
  }
  auto image = m_downloader.download(texture, 32, 3, clip);
  if (!image) {
    return {};
  }
  // Never the working directory: a folder only the user can reach, so nobody can plant a link
  // under the name.
  const std::filesystem::path base = quillo::platform::userTemporaryFolder();
  if (base.empty()) {
    return {};
  }
  const std::filesystem::path folder = base / "debug-export";
  std::string error;
  if (!quillo::platform::ensurePrivateFolder(folder, error)) {
    LOG(WARNING) << "Debug export skipped: " << error;
    return {};
  }
  // The name is fixed, so successive exports aim at the same path.
  const std::filesystem::path file = folder / "test.exr";
  if (!quillo::imageio::OpenImageLoader::saveImage(file.string(), image->data(), image->width, image->height,
                                                   image->channelCount, true, false, true)) {
    return {};
  }
  LOG(INFO) << "Exported Texture to file: " << file.string();
  return file.string();
}

}  // namespace pryden
