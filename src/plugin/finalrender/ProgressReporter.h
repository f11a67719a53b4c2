#pragma once

#include <cstdint>
#include <string>

#include "host/values/String.h"

namespace kvhost {
class VolumeData;
}

namespace pryden {

// Lets a long step (parsing and sending a scene, a live sync, a material preview, a final render's
// scene preparation) report a text and a percentage without knowing where they go: to the host's
// progress handle of a render when it has one (the volume data the host hands the render step), else
// to the host's status bar. The handle is not owned and must outlive the reporter; copies report to
// the same place. The handle takes text and fraction together, so the reporter keeps what it last
// handed over and sends the other half again. Called on the thread of the step it reports on.
class ProgressReporter {
public:
  explicit ProgressReporter(kvhost::VolumeData* handle = nullptr) : m_handle(handle) {}

  // The handle's text becomes the empty text; without a handle the status bar is cleared.
  void clear();
  // `percent` (0 to 100): the fraction percent / 100 to the handle, else the status bar's progress.
  void setProgress(std::int32_t percent);
  // UTF-8 text, all of it and also when empty, to the handle or the status bar.
  void setText(const std::string& text);

  kvhost::VolumeData* handle() const { return m_handle; }

private:
  kvhost::VolumeData* m_handle;
  kvhost::String m_text;
  float m_fraction = 0.0f;
};

}  // namespace pryden
