/*
 * Supplies a shader's configured answers and logs the calls made on it. The setters, the shader's
 * calls and the record readers all take one mutex, so settings may change while other threads
 * sample. Readers get a copy of the records, which later calls cannot alter.
 */
#include "host/nodes/TestShaderBehaviour.h"

#include <thread>

#include "host/render/InitRenderStruct.h"

namespace kvhost {

void TestShaderBehaviour::setSample(std::function<Vector(const ChannelData&)> sample) {
  std::lock_guard lock(m_mutex);
  m_sample = std::move(sample);
}

void TestShaderBehaviour::setSampleDelay(std::chrono::microseconds delay) {
  std::lock_guard lock(m_mutex);
  m_delay = delay;
}

void TestShaderBehaviour::setInitRenderFailure(std::optional<Int32> code, bool onlyClones) {
  std::lock_guard lock(m_mutex);
  m_failure = code;
  m_failOnlyClones = onlyClones;
}

std::vector<TestShaderBehaviour::Record> TestShaderBehaviour::records() const {
  std::lock_guard lock(m_mutex);
  return m_records;
}

void TestShaderBehaviour::clearRecords() {
  std::lock_guard lock(m_mutex);
  m_records.clear();
}

Vector TestShaderBehaviour::sample(const BaseShader& shader, bool isClone, const ChannelData& data) {
  std::function<Vector(const ChannelData&)> sample;
  std::chrono::microseconds delay{0};
  {
    // Function and delay are copied under the lock so that the pause and the callback run without
    // it. Holding it would make other threads wait out each pause, and a callback that used this
    // object would deadlock. Records therefore follow the order in which samples start, not
    // finish.
    std::lock_guard lock(m_mutex);
    sample = m_sample;
    delay = m_delay;
    m_records.push_back({&shader, isClone, Call::Sample, data.p, 0});
  }
  if (delay.count() > 0) {
    std::this_thread::sleep_for(delay);
  }
  return sample ? sample(data) : Vector(data.p.x, data.p.y, 0.0);
}

Int32 TestShaderBehaviour::initRender(const BaseShader& shader, bool isClone) {
  std::lock_guard lock(m_mutex);
  // With code 7 and onlyClones set, a clone answers 7 and the original kInitRenderResultOk; with
  // no code set, neither fails.
  const bool fails = m_failure && (!m_failOnlyClones || isClone);
  const Int32 result = fails ? *m_failure : kInitRenderResultOk;
  m_records.push_back({&shader, isClone, Call::InitRender, Vector(), result});
  return result;
}

void TestShaderBehaviour::freeRender(const BaseShader& shader, bool isClone) {
  std::lock_guard lock(m_mutex);
  m_records.push_back({&shader, isClone, Call::FreeRender, Vector(), 0});
}

}  // namespace kvhost
