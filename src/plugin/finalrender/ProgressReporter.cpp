/*
 * Sends progress to a render's handle or to the host's status bar, chosen on each call by whether
 * a handle is set.
 */
#include "plugin/finalrender/ProgressReporter.h"

#include "host/render/VolumeData.h"
#include "host/services/HostInteractions.h"

namespace pryden {

void ProgressReporter::clear() {
  if (m_handle == nullptr) {
    kvhost::StatusClear();
    return;
  }
  // The fraction is kept: clearing after setProgress(50) sends an empty text with 0.5.
  m_text = kvhost::String();
  m_handle->SetRenderProgress(m_text, m_fraction);
}

void ProgressReporter::setProgress(std::int32_t percent) {
  if (m_handle == nullptr) {
    kvhost::StatusSetBar(percent);
    return;
  }
  // Dividing by a float avoids integer division, which would turn 50 into 0.
  m_fraction = static_cast<float>(percent) / 100.0f;
  m_handle->SetRenderProgress(m_text, m_fraction);
}

void ProgressReporter::setText(const std::string& text) {
  const kvhost::String hostText(text);
  if (m_handle == nullptr) {
    kvhost::StatusSetText(hostText);
    return;
  }
  m_text = hostText;
  m_handle->SetRenderProgress(m_text, m_fraction);
}

}  // namespace pryden
