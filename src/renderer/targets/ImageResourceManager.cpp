/*
 * Finds, loads and caches images by name and hands out the texture handles made from them. Loading
 * reads a file and stamps it with its write time, but storing the result is a separate addImage
 * call. That stamp is what the image cache and the handle cache compare to tell a changed image
 * from a known one. Paths from outside enter through loadHostImage, which lets the texture roots
 * resolve them before the common loading path runs. The manager adds no lock of its own; image
 * lookups rely on the one inside ImageCache.
 */
#include "renderer/targets/ImageResourceManager.h"

#include <system_error>

#include "base/cg/Image.h"
#include "base/data/Folders.h"
#include "base/data/Text.h"
#include "base/data/qRuntimeLogger.h"
#include "base/imageio/OpenImageLoader.h"
#include "gl/FormatHelper.h"
#include "logging/Log.h"
#include "renderer/targets/TextureHandle.h"
#include "renderer/targets/detail/Utf8.h"

namespace pryden {

namespace fs = std::filesystem;
using quillo::cg::Image;

ImageResourceManager& ImageResourceManager::getInstance() {
  // A function-local static is initialised once even when several threads make the first call
  // together.
  static ImageResourceManager manager;
  return manager;
}

bool ImageResourceManager::isFile(const std::string& name) {
  if (name.empty()) {
    return false;
  }
  if (name.find("://") != std::string::npos) {
    return quillo::data::startsWith(name, "file://");
  }
  const fs::path path(detail::dropInvalidUtf8(name));
  // The error_code overloads report failures through the variable instead of throwing, so an
  // unreadable folder gives a warning and not an exception.
  std::error_code error;
  const bool exists = fs::exists(path, error);
  if (error) {
    LOG(WARNING) << "[ImageResourceManager] Encountered filesystem IO error: " << error.value() << " -> "
                 << error.message() << "(category: " << error.category().name()
                 << ") while checking for existence of file: " << detail::printableForLog(name);
    return false;
  }
  return exists;
}

bool ImageResourceManager::isInternalResource(const std::string& name) {
  return quillo::data::startsWith(name, "shader://") || quillo::data::startsWith(name, "preset://");
}

std::uint64_t ImageResourceManager::getFileModificationTime(const std::string& name) {
  if (!isFile(name)) {
    return 0;
  }
  const fs::path path(detail::dropInvalidUtf8(name));
  std::error_code error;
  if (!fs::is_regular_file(path, error) || error) {
    return 0;
  }
  const auto time = fs::last_write_time(path, error);
  if (error) {
    return 0;
  }
  // The tick count has the file clock's own epoch and unit, so compare it for equality and do not
  // read it as a calendar time.
  return static_cast<std::uint64_t>(time.time_since_epoch().count());
}

std::shared_ptr<Image> ImageResourceManager::loadImage(const fs::path& path, bool forceReload) {
  // The path is resolved before anything else, so the existence check, the loader, the time stamp
  // and the log lines all work on the same name.
  const fs::path resolved = quillo::data::makeAbsoluteDataPath(path);
  const std::string name = resolved.string();
  if (!isFile(name)) {
    LOG(WARNING) << "[ImageResourceManager] Image name is not a filename or could not be located at: "
                 << detail::printableForLog(name);
    return nullptr;
  }
  // Folders, FIFOs and devices exist too, but a reader would fail on them or wait forever.
  std::error_code error;
  if (!fs::is_regular_file(resolved, error)) {
    LOG(WARNING) << "[ImageResourceManager] Loading image failed! " << detail::printableForLog(name)
                 << " (not a regular file)";
    return nullptr;
  }
  quillo::imageio::OpenImageLoader loader;
  LOG(DEBUG) << "[ImageResourceManager] Loading image: " << detail::printableForLog(name);
  auto image = std::make_shared<Image>();
  if (!loader.loadImage(name, *image, quillo::imageio::loadFlipVertically, forceReload)) {
    LOG(WARNING) << "[ImageResourceManager] Loading image failed! " << detail::printableForLog(name);
    return nullptr;
  }
  // A file written again gets another time and so another hash, which makes ImageCache::addImage
  // replace the held image instead of refusing it as a duplicate.
  image->modificationHash = getFileModificationTime(name);
  return image;
}

// A name the roots do not resolve ends here with an empty result. A resolved one still passes the
// regular-file check in loadImage.
std::shared_ptr<Image> ImageResourceManager::loadHostImage(const std::string& name, bool forceReload) {
  const auto resolved = m_textureRoots.resolve(name);
  return resolved ? loadImage(*resolved, forceReload) : nullptr;
}

std::shared_ptr<Image> ImageResourceManager::decodeImage(const std::shared_ptr<Image>& image) {
  return quillo::imageio::OpenImageLoader::decodeWithEmbeddedProfile(image);
}

bool ImageResourceManager::addImage(const std::shared_ptr<Image>& image) {
  // The null test comes first, so an empty pointer gives false without taking the cache's lock.
  return image && m_imageCache.addImage(image);
}

std::shared_ptr<Image> ImageResourceManager::getImage(const std::string& name) const {
  return name.empty() ? nullptr : m_imageCache.getImage(name);
}

std::shared_ptr<Image> ImageResourceManager::getDecodedImage(const std::string& name) {
  return name.empty() ? nullptr : m_imageCache.getDecodedImage(name);
}

bool ImageResourceManager::removeImage(const std::string& name) { return m_imageCache.removeImage(name); }

std::shared_ptr<TextureHandle> ImageResourceManager::fetchTexture(const TextureKey& key) const {
  auto& tracer = pryden::shared::qRuntimeLogger::getInstance();
  // The name is only assembled while a trace records.
  const auto scope = tracer.isTracing() ? tracer.beginTrace("Fetch Texture: " + key.name) : nullptr;
  return m_textureHandles.fetch(key);
}

std::shared_ptr<TextureHandle> ImageResourceManager::getTextureHandle(const TextureKey& key,
                                                                      const std::shared_ptr<Image>& image,
                                                                      const quillo::gl::TextureFormat& format) {
  return m_textureHandles.getOrCreate(key, image, format);
}

std::shared_ptr<TextureHandle> ImageResourceManager::createTextureHandle(const std::shared_ptr<Image>& image) {
  if (!image) {
    return nullptr;
  }
  // Key and format both come from the image itself, so repeated calls for an unchanged image lead
  // to the same handle while it is alive.
  return getTextureHandle(TextureKey::fromImage(*image), image,
                          quillo::gl::FormatHelper::createTextureFormat(*image, true));
}

// Only the caches' entries go; handles and images that others share stay valid for them.
void ImageResourceManager::clear() {
  m_textureHandles.clear();
  m_imageCache.clear();
}

void ImageResourceManager::collectGarbage() {
  m_textureHandles.purgeExpired();
  m_imageCache.collectGarbage();
}

}  // namespace pryden
