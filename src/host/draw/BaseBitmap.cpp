#include "host/draw/BaseBitmap.h"

namespace kvhost {

BaseBitmap* BaseBitmap::Alloc() { return new BaseBitmap(); }

void BaseBitmap::Free(BaseBitmap*& bitmap) {
  delete bitmap;
  bitmap = nullptr;
}

}  // namespace kvhost
