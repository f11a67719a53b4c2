#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "host/render/ChannelData.h"

namespace kvhost {

class BaseShader;

// What the test host's shader (kShaderTest) does (ours). A new test shader has a behaviour of its
// own; its clones share it, so one record lists what every clone did. Safe from any thread.
//
// - Sample answers `sample` of the channel data (none set: (p.x, p.y, 0)), after `sampleDelay`
//   (a real pause, for break requests during a bake).
// - InitRender answers `initRenderFailure` when it is set (for every shader, or only for clones
//   with `failOnlyClones`), else kInitRenderResultOk.
// - Every InitRender, Sample and FreeRender is recorded with the shader that made it.
class TestShaderBehaviour {
public:
  enum class Call { InitRender, Sample, FreeRender };
  struct Record {
    const BaseShader* shader = nullptr;
    bool isClone = false;
    Call call = Call::Sample;
    Vector p;    // of a sample
    Int32 result = 0;  // of an InitRender
  };

  void setSample(std::function<Vector(const ChannelData&)> sample);
  void setSampleDelay(std::chrono::microseconds delay);
  // Failing InitRender with `code` (none: never).
  void setInitRenderFailure(std::optional<Int32> code, bool onlyClones = false);

  std::vector<Record> records() const;
  void clearRecords();

  // The shader's side.
  Vector sample(const BaseShader& shader, bool isClone, const ChannelData& data);
  Int32 initRender(const BaseShader& shader, bool isClone);
  void freeRender(const BaseShader& shader, bool isClone);

private:
  mutable std::mutex m_mutex;
  std::function<Vector(const ChannelData&)> m_sample;
  std::chrono::microseconds m_delay{0};
  std::optional<Int32> m_failure;
  bool m_failOnlyClones = false;
  std::vector<Record> m_records;
};

}  // namespace kvhost
