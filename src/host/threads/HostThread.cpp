/*
 * Runs a given function as a host thread, started once its name and body are stored.
 */
#include "host/threads/HostThread.h"

namespace kvhost {

HostThread::HostThread(std::string name, std::function<void(BaseThread&)> body)
    : m_name(std::move(name)), m_body(std::move(body)) {
  Start();
}

// Joins while the members Main uses still exist.
HostThread::~HostThread() { Wait(); }

void HostThread::run(std::string name, std::function<void(BaseThread&)> body) {
  HostThread thread(std::move(name), std::move(body));
  thread.Wait();
}

void HostThread::Main() {
  if (m_body) {
    m_body(*Get());
  }
}

}  // namespace kvhost
