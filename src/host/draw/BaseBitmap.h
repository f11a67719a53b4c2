#pragma once

#include "host/values/Filename.h"

namespace kvhost {

// The host's bitmap. This layer gives only what plug-in registration needs of an icon: a bitmap
// that names the image file it was made from. Pixels, sizes and loading an image file come with
// the bitmap layer, which extends this class.
class BaseBitmap {
public:
  static BaseBitmap* Alloc();
  static void Free(BaseBitmap*& bitmap);

  // Ours: the image file the bitmap was made from; empty when none.
  const Filename& sourceFile() const { return m_sourceFile; }
  void setSourceFile(const Filename& file) { m_sourceFile = file; }

private:
  BaseBitmap() = default;

  Filename m_sourceFile;
};

}  // namespace kvhost
