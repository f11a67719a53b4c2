/*
 * Runs host threads through start, break, join and refusal. A break request does not stop a
 * thread; Main has to poll TestBreak and return, and only then do Wait and End(true) come back.
 * The thread classes report through atomic members, which the tests read after a wait loop or a
 * join. The main thread's break state and the refusal of starts outlast a single thread object, so
 * the tests that change them put them back.
 */
#include "host/threads/C4DThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "detail/HostTest.h"
#include "host/threads/HostThread.h"
#include "support/LogCapture.h"

namespace kvhost {
namespace {

using C4DThreadTest = test::ScenarioTest;

// Spins until another thread sets the flag, yielding each round. It has no other way out, so call
// it only once the thread that sets the flag has been started.
void waitFor(const std::atomic<bool>& flag) {
  while (!flag) {
    std::this_thread::yield();
  }
}

// Runs until it is asked to break, then takes a while to return.
class Worker : public C4DThread {
public:
  // Joins here, while the members that Main uses still exist; in a base class destructor they
  // would already be gone.
  ~Worker() override { End(true); }
  void Main() override {
    currentIsOwn = GeGetCurrentThread() == Get();
    started = true;
    while (!TestBreak()) {
      std::this_thread::yield();
    }
    sawThroughCurrent = GeGetCurrentThread()->TestBreak();
    // Leaves a gap between the break and the return, so a join that came back early would find
    // returned still false.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    returned = true;
  }
  const char* GetThreadName() override { return "Worker"; }

  std::atomic<bool> started{false}, currentIsOwn{false}, sawThroughCurrent{false}, returned{false};
};

TEST_F(C4DThreadTest, AThreadSeesItsBreakAndEndWithWaitReturnsAfterMain) {
  EXPECT_EQ(GeGetCurrentThread(), &BaseThread::mainThread());
  BaseThread* other = &BaseThread::mainThread();
  std::thread([&] { other = GeGetCurrentThread(); }).join();
  EXPECT_EQ(other, nullptr) << "a thread the host did not start has no host thread";

  // Broken by the scenario, then joined.
  Worker broken;
  ASSERT_TRUE(broken.Start());
  waitFor(broken.started);
  EXPECT_TRUE(broken.IsRunning());
  EXPECT_TRUE(broken.currentIsOwn);
  EXPECT_EQ(broken.Get()->name().utf8(), "Worker");
  // Wait joins without asking the thread to stop, so the break has to come first or Main would
  // loop forever.
  host.requestBreak(broken.Get());
  broken.Wait();
  EXPECT_TRUE(broken.returned);
  EXPECT_TRUE(broken.sawThroughCurrent);
  EXPECT_FALSE(broken.IsRunning());

  // Ended by End(true): it returns only after Main did.
  Worker ended;
  ASSERT_TRUE(ended.Start(THREADMODE_ASYNC, THREADPRIORITY_NORMAL));
  waitFor(ended.started);
  ended.End(true);
  EXPECT_TRUE(ended.returned);

  // A new start clears the old stop request.
  ended.returned = false;
  // Left true from the first run, this flag would let waitFor return before the new Main had
  // begun.
  ended.started = false;
  ASSERT_TRUE(ended.Start());
  waitFor(ended.started);
  EXPECT_FALSE(ended.TestBreak());
  ended.End(true);
  EXPECT_TRUE(ended.returned);
}

// A child thread whose extra break test is its parent's TestBreak.
class Child : public C4DThread {
public:
  explicit Child(BaseThread* parent) : m_parent(parent) {}
  ~Child() override { End(true); }
  // Takes part in TestBreak: the child stops when its parent is asked to, without a request of its
  // own. The parent is not owned and must outlive the child.
  Bool TestDBreak() override { return m_parent != nullptr && m_parent->TestBreak(); }
  void Main() override {
    while (!TestBreak()) {
      std::this_thread::yield();
    }
    sawBreak = true;
  }
  const char* GetThreadName() override { return "Child"; }

  std::atomic<bool> sawBreak{false};

private:
  BaseThread* m_parent;
};

class Parent : public C4DThread {
public:
  ~Parent() override { End(true); }
  void Main() override {
    Child child(GeGetCurrentThread());
    child.Start();
    started = true;
    // The child's final results are settled only after this join, and child is a local, so they
    // are copied to the parent's members before Main returns.
    child.Wait();
    childSawBreak = child.sawBreak.load();
    childWasAsked = child.Get()->isBreakRequested();
  }
  const char* GetThreadName() override { return "Parent"; }

  // childWasAsked starts true, so the test passes only if Main really wrote false.
  std::atomic<bool> started{false}, childSawBreak{false}, childWasAsked{true};
};

TEST_F(C4DThreadTest, AChildThreadThatChecksItsParentSeesTheParentsBreak) {
  Parent parent;
  ASSERT_TRUE(parent.Start());
  waitFor(parent.started);
  host.requestBreak(parent.Get());
  parent.Wait();
  EXPECT_TRUE(parent.childSawBreak);
  EXPECT_FALSE(parent.childWasAsked) << "the child's own stop request was never raised";

  // The main thread as the parent.
  Child child(GeGetCurrentThread());
  ASSERT_TRUE(child.Start());
  EXPECT_FALSE(child.sawBreak);
  host.requestBreak(GeGetCurrentThread());
  child.Wait();
  EXPECT_TRUE(child.sawBreak);
  // Withdraws the request, since the main thread object lives on after this test.
  host.requestBreak(GeGetCurrentThread(), false);
  EXPECT_FALSE(BaseThread::mainThread().TestBreak());
}

class Thrower : public C4DThread {
public:
  ~Thrower() override { End(true); }
  void Main() override {
    ++runs;
    if (fail) {
      throw std::runtime_error("no memory for the tile");
    }
  }
  const char* GetThreadName() override { return "Thrower"; }

  std::atomic<int> runs{0};
  bool fail = false;
};

TEST_F(C4DThreadTest, SynchronousStartsDoubleStartsAndExceptionsFromMain) {
  Thrower thread;
  ASSERT_TRUE(thread.Start(THREADMODE_SYNCHRONOUS));
  EXPECT_EQ(thread.runs, 1) << "a synchronous start returns after Main";

  kalvo::test::LogCapture log;
  thread.fail = true;
  // Start still answers true: the exception from Main is logged and does not reach the caller.
  ASSERT_TRUE(thread.Start(THREADMODE_SYNCHRONOUS));
  EXPECT_EQ(thread.runs, 2);
  EXPECT_TRUE(log.contains("[Host] the thread Thrower ended with an exception: no memory for the tile"));

  Worker running;
  ASSERT_TRUE(running.Start());
  waitFor(running.started);
  EXPECT_FALSE(running.Start());
  EXPECT_TRUE(log.contains("[Host] C4DThread::Start: Worker runs already"));
  running.End(true);
}

TEST_F(C4DThreadTest, HostThreadsAreCurrentInsideTheirBodyAndCanBeBroken) {
  BaseThread* seen = nullptr;
  String name;
  // seen and name are read right after the call, so run has to return only after the body is done.
  HostThread::run("Preview", [&](BaseThread& self) {
    seen = GeGetCurrentThread();
    name = self.name();
    EXPECT_EQ(seen, &self);
  });
  EXPECT_NE(seen, nullptr);
  EXPECT_EQ(name.utf8(), "Preview");

  std::atomic<bool> started{false};
  HostThread render("Render", [&](BaseThread& self) {
    started = true;
    while (!self.TestBreak()) {
      std::this_thread::yield();
    }
  });
  waitFor(started);
  // The body loops until it sees this request; without it the render thread would never finish.
  host.requestBreak(render.Get());
}

class CountingThread : public C4DThread {
public:
  explicit CountingThread(const char* name) : m_name(name) {}
  ~CountingThread() override { End(true); }
  void Main() override { ++runs; }
  const char* GetThreadName() override { return m_name; }
  std::atomic<int> runs{0};

private:
  // Kept as a pointer, so the text has to outlive the thread; the tests pass literals.
  const char* m_name;
};

TEST_F(C4DThreadTest, ARefusedStartAnswersFalseAndMainNeverRuns) {
  struct Case {
    const char* what;
    const char* refusedName;  // nullptr: starts are not refused
    bool started;
  };
  const Case cases[] = {
      {"every start refused", "", false},
      {"this thread's name refused", "Worker", false},
      {"another thread's name refused", "Other", true},
      {"nothing refused", nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    C4DThread::refuseStarts(c.refusedName != nullptr, c.refusedName ? c.refusedName : "");
    CountingThread thread("Worker");
    kalvo::test::LogCapture log;
    EXPECT_EQ(thread.Start(THREADMODE_ASYNC, THREADPRIORITY_NORMAL), c.started);
    // Must also return after a refused start, when there is nothing to join; after an accepted one
    // it makes the run count final.
    thread.Wait();
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.runs.load(), c.started ? 1 : 0);
    EXPECT_EQ(log.contains("could not be started"), !c.started) << log.text();
  }
  // The scenario's reset lifts the refusal.
  C4DThread::refuseStarts(true);
  HostScenario::resetHost();
  CountingThread thread("Worker");
  EXPECT_TRUE(thread.Start(THREADMODE_SYNCHRONOUS));
  EXPECT_EQ(thread.runs.load(), 1);
}

}  // namespace
}  // namespace kvhost
