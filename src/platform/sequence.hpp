#pragma once
// Timed sequences: C++20 coroutines bound to a host object. Inside a Sequence:
//   co_await WaitSeconds(0.5);   // game time; a wait started on frame F ends on the first later
//                                // frame whose game time has reached the end
//   co_await NextFrame();        // the next frame's sequence phase
//   co_await OtherSequence();    // runs it inline to its end
//   co_await runningRef;         // the end of a sequence started elsewhere (or its stop)
//   co_await someFuture;         // a task or asset load; yields the Future back
//   co_await tweenHandle;        // a tween's completion (or its kill)
// Destroying the host destroys the coroutine frames: the sequence simply stops.
//
// g++ 12 miscompiles `co_await (c ? f() : g())`, `co_await` inside aggregate initialisers and
// `for (auto& x : co_await f())`: store the awaited value in a named local first. A capturing
// lambda coroutine must not outlive its first suspension: pass values as parameters.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/tasks.hpp"

namespace Orvanel::Platform {

class Object;
class Scheduler;

struct SequenceContext {
  Scheduler* scheduler = nullptr;
  std::uint64_t id = 0; // the root sequence's id
};

class Sequence {
public:
  struct promise_type {
    SequenceContext* context = nullptr;
    std::coroutine_handle<> continuation;

    Sequence get_return_object() {
      return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Sequence() = default;
  explicit Sequence(Handle h) : handle(h) {}
  Sequence(Sequence&& other) noexcept : handle(std::exchange(other.handle, {})) {}
  Sequence& operator=(Sequence&& other) noexcept {
    if (this != &other) {
      Reset();
      handle = std::exchange(other.handle, {});
    }
    return *this;
  }
  ~Sequence() { Reset(); }

  // Awaiting a Sequence runs it inline, as part of the awaiting one.
  bool await_ready() const noexcept { return !handle || handle.done(); }
  template <class P> std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) {
    handle.promise().context = parent.promise().context;
    handle.promise().continuation = parent;
    return handle;
  }
  void await_resume() const noexcept {}

  Handle Release() { return std::exchange(handle, {}); }
  bool Valid() const { return static_cast<bool>(handle); }

private:
  void Reset() {
    if (handle) {
      handle.destroy();
      handle = {};
    }
  }
  Handle handle;
};

// Names a sequence started with Object::StartSequence; awaiting it waits for its end.
class SequenceRef {
public:
  SequenceRef() = default;
  SequenceRef(Scheduler* scheduler, std::uint64_t id) : scheduler(scheduler), id(id) {}
  bool Running() const;
  void Stop() const;
  std::uint64_t Id() const { return id; }

  bool await_ready() const { return !Running(); }
  template <class P> void await_suspend(std::coroutine_handle<P> h);
  void await_resume() const {}

private:
  Scheduler* scheduler = nullptr;
  std::uint64_t id = 0;
};

class Scheduler {
public:
  explicit Scheduler(std::function<std::int64_t()> clock);
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Runs `sequence` at once up to its first wait. `host` may be null (unbound sequence).
  SequenceRef Start(Object* host, Sequence sequence);
  void Stop(std::uint64_t id);
  void StopAll(const Object* host);
  bool Running(std::uint64_t id) const;
  std::size_t RunningCount() const { return records.size(); }

  // Frame phase: resumes waits that are over (registered on an earlier frame).
  void BeginFrame(std::uint64_t frame);
  void ResumeDue();
  void RunReady();

  // Used by the awaitables.
  void ResumeAt(std::int64_t delay, std::uint64_t id, std::coroutine_handle<> h);
  void ResumeNextFrame(std::uint64_t id, std::coroutine_handle<> h);
  void Wake(std::uint64_t id, std::coroutine_handle<> h); // resumes in the next RunReady
  void Join(std::uint64_t target, std::uint64_t waiter, std::coroutine_handle<> h);
  void Finished(std::uint64_t id);
  std::weak_ptr<Scheduler*> Token() const { return token; }

private:
  struct Record {
    Object* host;
    Sequence::Handle root;
    SequenceContext context;
    bool finished = false;
    std::vector<std::pair<std::uint64_t, std::coroutine_handle<>>> joiners;
  };
  struct Wait {
    std::int64_t due;
    std::uint64_t frame;
    std::uint64_t id;
    std::coroutine_handle<> handle;
  };
  void Resume(std::uint64_t id, std::coroutine_handle<> h);
  void Collect();
  void WakeJoiners(Record& record);

  std::function<std::int64_t()> clock;
  std::map<std::uint64_t, std::unique_ptr<Record>> records;
  std::vector<Wait> waits;
  std::vector<std::pair<std::uint64_t, std::coroutine_handle<>>> ready;
  std::vector<std::uint64_t> finishedIds;
  std::uint64_t nextId = 1;
  std::uint64_t currentFrame = 0;
  int depth = 0;
  std::shared_ptr<Scheduler*> token;
};

template <class P> void SequenceRef::await_suspend(std::coroutine_handle<P> h) {
  scheduler->Join(id, h.promise().context->id, h);
}

struct WaitSeconds {
  explicit WaitSeconds(double seconds) : seconds(seconds) {}
  double seconds;
  bool await_ready() const noexcept { return false; }
  template <class P> void await_suspend(std::coroutine_handle<P> h) const {
    Suspend(*h.promise().context, h);
  }
  void await_resume() const noexcept {}
  void Suspend(SequenceContext& context, std::coroutine_handle<> h) const;
};

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  template <class P> void await_suspend(std::coroutine_handle<P> h) const {
    h.promise().context->scheduler->ResumeNextFrame(h.promise().context->id, h);
  }
  void await_resume() const noexcept {}
};

// co_await on a Future: resumes on the main thread once it has completed.
template <class T> struct FutureAwaiter {
  Future<T> future;
  bool await_ready() const { return future.IsCompleted(); }
  template <class P> void await_suspend(std::coroutine_handle<P> h) const {
    SequenceContext& context = *h.promise().context;
    std::weak_ptr<Scheduler*> token = context.scheduler->Token();
    std::uint64_t id = context.id;
    TaskSystem* tasks = &TaskSystem::Current();
    future.OnComplete([token, id, h, tasks]() {
      tasks->PostToMain([token, id, h]() {
        if (auto alive = token.lock()) {
          (*alive)->Wake(id, h);
        }
      });
    });
  }
  Future<T> await_resume() const { return future; }
};

template <class T> FutureAwaiter<T> operator co_await(Future<T> future) {
  return FutureAwaiter<T>{std::move(future)};
}

} // namespace Orvanel::Platform
