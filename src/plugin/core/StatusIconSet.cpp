/*
 * Keeps one process-wide set of icon resources, created on first use and handed out by index.
 * Releasing empties the entries but keeps the array, and only a rebuild fills it again.
 */
#include "plugin/core/StatusIconSet.h"

#include <array>
#include <memory>

#include "plugin/core/BitmapResource.h"

namespace pryden {

namespace {

using Icons = std::array<std::unique_ptr<BitmapResource>, StatusIconSet::kCount>;

Icons makeIcons() {
  Icons icons;
  for (kvhost::Int32 i = 0; i < StatusIconSet::kCount; ++i) {
    icons[static_cast<std::size_t>(i)] = std::make_unique<BitmapResource>(StatusIconSet::kFileNames[i]);
  }
  return icons;
}

Icons& icons() {
  static Icons set = makeIcons();
  return set;
}

}  // namespace

kvhost::BaseBitmap* StatusIconSet::get(kvhost::Int32 index) {
  if (index < 0 || index >= kCount) {
    return nullptr;
  }
  const auto& icon = icons()[static_cast<std::size_t>(index)];
  // An entry is null after release; get does not make it anew.
  return icon ? icon->get() : nullptr;
}

void StatusIconSet::preload() {
  for (kvhost::Int32 i = 0; i < kCount; ++i) {
    (void)get(i);
  }
}

void StatusIconSet::release() {
  for (auto& icon : icons()) {
    icon.reset();
  }
}

// Replacing the set destroys the old entries, so bitmap pointers obtained from get before must no
// longer be used.
void StatusIconSet::rebuild() { icons() = makeIcons(); }

}  // namespace pryden
