#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gl/TextureFormat.h"
#include "renderer/targets/ImageCache.h"
#include "renderer/targets/TextureHandleCache.h"
#include "renderer/targets/TextureKey.h"
#include "renderer/targets/TextureRoots.h"

namespace quillo::cg {
class Image;
}

namespace pryden {

class TextureHandle;

// The one place where the renderer gets images and the textures made from them. Image names are
// UTF-8: "shader://" and "preset://" name internal resources that clients upload (found only in
// the image cache); "file://" names and plain paths that exist on disk are files; any other scheme
// is never read from disk.
//
// Threads: the image cache, loadImage, loadHostImage, isFile, isInternalResource and
// getFileModificationTime may be used from any thread; everything about textures (fetchTexture,
// getTextureHandle, createTextureHandle, clear, collectGarbage, getLiveTextureKeys) belongs to
// the render thread.
class ImageResourceManager {
public:
  // The program's manager, made on first use and destroyed at exit. Tests may make their own.
  static ImageResourceManager& getInstance();
  ImageResourceManager() = default;
  ImageResourceManager(const ImageResourceManager&) = delete;
  ImageResourceManager& operator=(const ImageResourceManager&) = delete;

  // Empty: false. A name with "://" is a file exactly when it starts with "file://" (not looked
  // up). Any other name is looked up on disk (a folder counts); invalid UTF-8 bytes are dropped
  // first. File-system errors other than "not found" are logged and answer false.
  static bool isFile(const std::string& name);
  static bool isInternalResource(const std::string& name);
  // The last-write time of a regular file as the file system stores it; 0 otherwise.
  static std::uint64_t getFileModificationTime(const std::string& name);

  // For trusted names (the data folder's lookup images, scene-folder paths the loader confined): a
  // relative path is placed under the data folder. The image is named by the resolved path, rows
  // bottom first, its modification hash the file time. Empty (logged) when it is not a regular
  // file or cannot be read. Not added to the image cache.
  std::shared_ptr<quillo::cg::Image> loadImage(const std::filesystem::path& path, bool forceReload);
  // For names from outside (host paths over REST): loads only regular files below the texture
  // roots, by their canonical path; refusals are logged.
  std::shared_ptr<quillo::cg::Image> loadHostImage(const std::string& name, bool forceReload);
  TextureRoots& getTextureRoots() { return m_textureRoots; }

  // The image in linear colour space (the same image when nothing needs converting).
  static std::shared_ptr<quillo::cg::Image> decodeImage(const std::shared_ptr<quillo::cg::Image>& image);

  [[nodiscard]] bool addImage(const std::shared_ptr<quillo::cg::Image>& image);
  std::shared_ptr<quillo::cg::Image> getImage(const std::string& name) const;
  std::shared_ptr<quillo::cg::Image> getDecodedImage(const std::string& name);
  [[nodiscard]] bool removeImage(const std::string& name);
  ImageCache& getImageCache() { return m_imageCache; }

  // The live handle under the key, or empty (also when it was dropped and not yet purged).
  std::shared_ptr<TextureHandle> fetchTexture(const TextureKey& key) const;
  // The shared handle of key and image; uploads a new texture only when there is no live handle
  // for the key with the image's modification hash. Empty for an image without pixels then.
  std::shared_ptr<TextureHandle> getTextureHandle(const TextureKey& key,
                                                  const std::shared_ptr<quillo::cg::Image>& image,
                                                  const quillo::gl::TextureFormat& format);
  // getTextureHandle with the image's own key and format (sRGB formats allowed); empty for no image.
  std::shared_ptr<TextureHandle> createTextureHandle(const std::shared_ptr<quillo::cg::Image>& image);

  // Drops every texture and image entry (the live lists of the last collection stay).
  void clear();
  // Erases expired texture and image entries and refreshes the live lists.
  void collectGarbage();
  const std::vector<TextureKey>& getLiveTextureKeys() const { return m_textureHandles.getLiveKeys(); }

private:
  TextureHandleCache m_textureHandles;
  ImageCache m_imageCache;
  TextureRoots m_textureRoots;
};

}  // namespace pryden
