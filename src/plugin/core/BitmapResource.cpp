/*
 * Loads an image from the plug-in's resource folder on demand and caches it in an atomic pointer.
 * Callers first try the pointer without a lock; only when it is empty do they queue on the mutex
 * and load. A failure leaves the pointer empty, so a later call starts over.
 */
#include "plugin/core/BitmapResource.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "host/draw/BaseBitmap.h"
#include "host/plugins/kit/PluginResourceAccess.h"
#include "logging/Log.h"
#include "plugin/core/StringHelper.h"

namespace pryden {

BitmapResource::BitmapResource(std::string fileName) : m_fileName(std::move(fileName)) {}

BitmapResource::~BitmapResource() {
  kvhost::BaseBitmap* bitmap = m_bitmap.exchange(nullptr);
  kvhost::BaseBitmap::Free(bitmap);
}

kvhost::BaseBitmap* BitmapResource::get() {
  if (kvhost::BaseBitmap* held = m_bitmap.load(std::memory_order_acquire)) {
    return held;
  }
  std::lock_guard lock(m_loading);
  // Another thread may have finished loading while this one waited for the lock; without this
  // second look its bitmap would be overwritten and leaked.
  if (kvhost::BaseBitmap* held = m_bitmap.load(std::memory_order_acquire)) {
    return held;
  }
  const kvhost::Filename path = kvhost::GetPluginFolder() + kvhost::Filename("res") + kvhost::Filename(m_fileName.c_str());
  const std::string pathText = StringHelper::toStdString(path);
  std::error_code error;
  // The `error_code` overload reports a failed query as "does not exist" and throws nothing for
  // it.
  if (!std::filesystem::exists(pathText, error)) {
    LOG(WARNING) << "Could not locate BitmapResource: " << pathText;
    return nullptr;
  }
  kvhost::BaseBitmap* bitmap = kvhost::BaseBitmap::Alloc();
  if (bitmap == nullptr) {
    LOG(WARNING) << "Error while loading BitmapResource: " << pathText << " (no bitmap)";
    return nullptr;
  }
  const kvhost::Int32 result = bitmap->Init(path, 0);
  if (result != kvhost::kImageResultOk) {
    LOG(WARNING) << "Error while loading BitmapResource: " << pathText << " (" << result << ")";
    kvhost::BaseBitmap::Free(bitmap);
    return nullptr;
  }
  // Published only after a successful load. The release store pairs with the acquire loads above,
  // so a thread that sees the pointer also sees the loaded bitmap.
  m_bitmap.store(bitmap, std::memory_order_release);
  return bitmap;
}

}  // namespace pryden
