#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gl/GL.h"

namespace quillo::gl {

// The driver's video-memory queries, behind an interface because the vendor extensions are missing on
// the software rasteriser; tests pass a fake.
class IVideoMemorySource {
public:
  virtual ~IVideoMemorySource() = default;
  virtual bool hasNvxMemoryInfo() const = 0;
  // Total available memory in KiB; empty when the query raised a GL error.
  virtual std::optional<std::int64_t> getNvxTotalAvailableKb() const = 0;
  // The AMD association extension and its entry points are present.
  virtual bool hasAmdGpuAssociation() const = 0;
  // RAM of the first GPU in MiB; empty when the driver reports no GPU.
  virtual std::optional<std::uint64_t> getAmdFirstGpuRamMb() const = 0;
};

struct GlVersion {
  std::int32_t major = 0;
  std::int32_t minor = 0;
  std::int32_t revision = 0;  // always 0

  bool operator==(const GlVersion&) const = default;
};

enum class GpuVendor : int { Unknown = 0, Nvidia = 1, Amd = 2, Intel = 3 };

// What the GL driver reports about itself. The constant answers are cached for the process, filled by
// the first context that asks; call only on the thread that owns the current context.
class Info {
public:
  static std::string getVendorName();
  static std::string getRenderer();
  static std::string getVersion();
  static std::string getShadingLanguageVersion();
  static std::vector<std::string> getSupportedShadingLanguageVersions();
  static std::vector<std::string> getExtensions();
  // Exact, case-sensitive match of a whole extension name.
  static bool isExtensionSupported(std::string_view name);
  // -1 when the query failed.
  static int getMaxTessellationLevel();
  static int getMaxTextureSize();
  static void getTextureImageUnits(int& vertex, int& geometry, int& tessControl, int& tessEvaluation,
                                   int& fragment, int& compute, int& total);
  // (0, 0, 0) with a warning when the version text does not start with "<major>.<minor>".
  static GlVersion getGlVersion();
  static GlVersion parseGlVersion(std::string_view versionText);

  static GpuVendor getVendor();
  // Whole-word match of the vendor names, so "Corporation" does not read as "ati".
  static GpuVendor detectVendor(std::string_view vendorText);

  // KiB; -1 when unknown (always on drivers without a vendor memory extension).
  static std::int64_t getVideoMemoryKb();
  static std::int64_t getVideoMemoryKb(GpuVendor vendor, const IVideoMemorySource& source);
  // KiB × 1024, so unknown reads -1024.
  static std::int64_t getVideoMemoryBytes();

  // The driver report, one text per line.
  static std::vector<std::string> getInfos();
  static std::vector<std::string> getInfos(std::int64_t videoMemoryKb);
  static void logInfos();
};

}  // namespace quillo::gl
