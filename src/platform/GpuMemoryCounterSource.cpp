/*
 * Finds the DRM card folders and adds up the memory figures their drivers publish. The cards are
 * listed anew for each sample, and nothing is kept between samples. A missing figure is kept apart
 * from a zero one all the way: readByteCount returns nothing instead of 0, and sample an empty
 * vector instead of two zeros.
 */
#include "platform/GpuMemoryCounterSource.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

namespace quillo::platform {

namespace {

bool isCardName(const std::string& name) {
  // The length test is needed because all_of is true for an empty range, so a bare "card" would
  // pass. Connectors such as "card0-DP-1" fail at the dash.
  if (name.size() <= 4 || name.compare(0, 4, "card") != 0) {
    return false;
  }
  return std::all_of(name.begin() + 4, name.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

std::optional<double> readByteCount(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string text;
  if (!in || !std::getline(in, text)) {
    return std::nullopt;
  }
  unsigned long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data()) {
    return std::nullopt;
  }
  return static_cast<double>(value);
}

}  // namespace

std::vector<std::filesystem::path> drmCardFolders(const std::filesystem::path& drmClassFolder) {
  std::vector<std::filesystem::path> cards;
  std::error_code error;
  // With the error_code overloads a missing folder ends the loop with no cards instead of
  // throwing.
  for (std::filesystem::directory_iterator it(drmClassFolder, error), end; !error && it != end; it.increment(error)) {
    if (isCardName(it->path().filename().string())) {
      cards.push_back(it->path());
    }
  }
  // Names compare as text, so "card10" comes before "card2".
  std::sort(cards.begin(), cards.end());
  return cards;
}

DrmGpuMemoryCounterSource::DrmGpuMemoryCounterSource(std::filesystem::path drmClassFolder)
    : m_folder(std::move(drmClassFolder)) {}

std::vector<double> DrmGpuMemoryCounterSource::sample() {
  bool known = false;
  double dedicated = 0.0;
  double shared = 0.0;
  for (const auto& card : drmCardFolders(m_folder)) {
    // The video memory figure decides whether a card counts at all; without a shared figure the
    // card adds 0 there.
    const auto vram = readByteCount(card / "device" / "mem_info_vram_used");
    if (!vram) {
      continue;
    }
    known = true;
    dedicated += *vram;
    shared += readByteCount(card / "device" / "mem_info_gtt_used").value_or(0.0);
  }
  if (!known) {
    return {};
  }
  return {dedicated, shared};
}

std::unique_ptr<IGpuMemoryCounterSource> createDefaultGpuMemoryCounterSource() {
  return std::make_unique<DrmGpuMemoryCounterSource>();
}

}  // namespace quillo::platform
