#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "host/values/BaseLink.h"
#include "host/values/Matrix.h"
#include "host/values/String.h"

namespace kvhost {

class BaseObject;
class BaseTag;
class BaseThread;

// The part of the image a render computes, in the output buffers' pixels: columns left .. right and
// rows top .. bottom, both inclusive (the whole image is 0, 0, width - 1, height - 1).
struct RenderRegion {
  Int32 left = 0;
  Int32 top = 0;
  Int32 right = 0;
  Int32 bottom = 0;
  bool operator==(const RenderRegion&) const = default;
};

// The parameters of the render a volume data belongs to (names ours): the image size and the region.
struct RenderParameters {
  Int32 width = 0;
  Int32 height = 0;
  RenderRegion region;
};

// One report of the render's progress handle: its text and the fraction done (0 .. 1).
struct RenderProgress {
  String text;
  Float fraction = 0.0;
};

// One object of a frame as the host's renderer holds it (name ours): the object it was made from,
// the instance object that produced it when it is an instance's copy, its motion matrix and its
// texture entries (the texture tags that put materials on it, in the order the host applies them).
// Objects and tags are held by link, so an entry whose node was freed answers none.
class FrameObject {
public:
  FrameObject() = default;
  FrameObject(BaseObject* source, BaseObject* instance, const Matrix& motionMatrix);

  BaseObject* GetSourceObject() const;
  // The instance object that produced this one; none when it was not made by an instance.
  BaseObject* GetInstanceObject() const;
  const Matrix& GetMotionMatrix() const { return m_motionMatrix; }
  Int32 GetTextureCount() const { return static_cast<Int32>(m_textures.size()); }
  // The texture tag of entry `index`; none outside the entries or once the tag was freed.
  BaseTag* GetTextureTag(Int32 index) const;

  // Ours.
  void addTextureTag(BaseTag* tag);

private:
  BaseLink m_source;
  BaseLink m_instance;
  Matrix m_motionMatrix;
  std::vector<BaseLink> m_textures;
};

// The host's render data of a frame being rendered: the frame's objects and the sample being
// shaded, the render's parameters, its progress handle, its user-break test and the switch that
// skips the host's own render. The render driver (or a fixture) fills it.
// A shading sample's texture coordinates come in as `uvw`; a material's CalcSurface writes the
// sample's colour into `col`.
// The progress reports, the break and the skip count are safe from any thread; the objects and the
// parameters are set before the render starts.
class VolumeData {
public:
  Vector uvw;
  Vector col;

  VolumeData() = default;
  VolumeData(const VolumeData&) = delete;
  VolumeData& operator=(const VolumeData&) = delete;

  const RenderParameters& GetRenderParameters() const { return m_parameters; }
  const RenderRegion& GetRenderRegion() const { return m_parameters.region; }
  // The progress handle: each report is recorded, its fraction clamped to 0 .. 1.
  void SetRenderProgress(const String& text, Float fraction);
  // The user-break test: true when the render thread was asked to break or a test raised the break.
  Bool TestBreak() const;
  // Tells the host not to run its own render for the current frame; counted.
  void SkipRenderProcess() { ++m_skipCount; }

  Int32 GetObjCount() const { return static_cast<Int32>(m_objects.size()); }
  // Object `index`; none outside the frame.
  const FrameObject* GetObj(Int32 index) const;

  // Ours.
  void addObject(const FrameObject& object) { m_objects.push_back(object); }
  void clearObjects() { m_objects.clear(); }
  // The parameters; a region left empty (all zeros on a larger image) is not filled in here.
  void setRenderParameters(const RenderParameters& parameters) { m_parameters = parameters; }
  void setRenderThread(BaseThread* thread) { m_thread = thread; }
  BaseThread* renderThread() const { return m_thread; }
  void requestBreak() { m_break = true; }
  std::vector<RenderProgress> progress() const;
  Int32 skipCount() const { return m_skipCount; }
  // Marks the start of a frame: skippedThisFrame answers whether a skip came after it.
  void startFrame() { m_skipsAtFrameStart = m_skipCount.load(); }
  bool skippedThisFrame() const { return m_skipCount > m_skipsAtFrameStart; }

private:
  std::vector<FrameObject> m_objects;
  RenderParameters m_parameters;
  BaseThread* m_thread = nullptr;
  std::atomic<bool> m_break{false};
  std::atomic<Int32> m_skipCount{0};
  std::atomic<Int32> m_skipsAtFrameStart{0};
  mutable std::mutex m_progressMutex;
  std::vector<RenderProgress> m_progress;
};

}  // namespace kvhost
