#pragma once
// Awaitable tasks: a Future completes once, with a value or an error text. Continuations run on
// a worker (ContinueWith: on the program's one pool of threads, at most `workers` of a task
// system's jobs at the same time) or on the main thread (ContinueWithOnMainThread: queued and run
// when the engine drains the main-thread queue, once per frame).
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace Orvanel::Platform {

struct Done {}; // the value of a task that yields nothing

class TaskSystem {
public:
  explicit TaskSystem(unsigned workers = 2);
  ~TaskSystem();
  TaskSystem(const TaskSystem&) = delete;
  TaskSystem& operator=(const TaskSystem&) = delete;

  // The task system of the running game (set by the engine that owns it).
  static TaskSystem& Current();
  static void SetCurrent(TaskSystem* system);

  void RunOnWorker(std::function<void()> job);
  void PostToMain(std::function<void()> job);
  // Runs every job queued for the main thread (also the ones queued by those jobs). Returns count.
  std::size_t DrainMain();
  // Blocks until the workers are idle and their queue is empty (tests).
  void WaitIdle();
  // True while no worker job runs or waits.
  bool Idle();
  bool IsMainThread() const;

private:
  // Runs queued worker jobs until none is left (on a thread of the program's pool).
  void WorkerLoop();

  std::mutex mutex;
  std::condition_variable idle;
  std::deque<std::function<void()>> workQueue;
  std::deque<std::function<void()>> mainQueue;
  std::thread::id mainThread;
  unsigned workers = 0; // the most worker jobs of this system that run at the same time
  unsigned loops = 0;   // WorkerLoops running
  unsigned busy = 0;
  bool stopping = false;
};

template <class T> class Future;

namespace Detail {

template <class T> struct FutureState {
  std::mutex mutex;
  bool completed = false;
  std::optional<T> value;
  std::string error;
  std::vector<std::function<void()>> continuations;

  void Finish() {
    std::vector<std::function<void()>> run;
    {
      std::lock_guard lock(mutex);
      run.swap(continuations);
    }
    for (auto& c : run) {
      c();
    }
  }
};

template <class T> struct Unwrap { using type = T; };
template <class T> struct Unwrap<Future<T>> { using type = T; };

} // namespace Detail

template <class T> class Promise;

template <class T> class Future {
public:
  Future() : state(std::make_shared<Detail::FutureState<T>>()) {}

  static Future FromValue(T value) {
    Promise<T> p;
    p.SetResult(std::move(value));
    return p.GetFuture();
  }
  static Future FromError(std::string error) {
    Promise<T> p;
    p.SetError(std::move(error));
    return p.GetFuture();
  }

  bool IsCompleted() const {
    std::lock_guard lock(state->mutex);
    return state->completed;
  }
  bool IsFaulted() const {
    std::lock_guard lock(state->mutex);
    return state->completed && !state->value.has_value();
  }
  // Valid once completed without fault.
  const T& Result() const { return *state->value; }
  std::string Error() const {
    std::lock_guard lock(state->mutex);
    return state->error;
  }

  // Calls `callback` once the future completes: at once (on this thread) when it already has.
  void OnComplete(std::function<void()> callback) const {
    {
      std::lock_guard lock(state->mutex);
      if (!state->completed) {
        state->continuations.push_back(std::move(callback));
        return;
      }
    }
    callback();
  }

  // f(Future<T>) on a worker; its result (a value, or a Future that is then followed) completes
  // the returned future.
  template <class F> auto ContinueWith(F f) const { return Continue(std::move(f), false); }
  template <class F> auto ContinueWithOnMainThread(F f) const {
    return Continue(std::move(f), true);
  }

private:
  friend class Promise<T>;

  template <class F> auto Continue(F f, bool onMain) const {
    using Raw = std::invoke_result_t<F, Future<T>>;
    using R = std::conditional_t<std::is_void_v<Raw>, Done, typename Detail::Unwrap<Raw>::type>;
    Promise<R> next;
    Future<T> self = *this;
    OnComplete([self, f = std::move(f), next, onMain]() mutable {
      auto job = [self, f = std::move(f), next]() mutable {
        if constexpr (std::is_void_v<Raw>) {
          f(self);
          next.SetResult(Done{});
        } else if constexpr (std::is_same_v<Raw, Future<R>>) {
          Future<R> inner = f(self);
          inner.OnComplete([inner, next]() mutable { next.CompleteFrom(inner); });
        } else {
          next.SetResult(f(self));
        }
      };
      auto& tasks = TaskSystem::Current();
      if (onMain) {
        tasks.PostToMain(std::move(job));
      } else {
        tasks.RunOnWorker(std::move(job));
      }
    });
    return next.GetFuture();
  }

  std::shared_ptr<Detail::FutureState<T>> state;
};

template <class T> class Promise {
public:
  Future<T> GetFuture() const { return future; }
  void SetResult(T value) const {
    {
      std::lock_guard lock(future.state->mutex);
      if (future.state->completed) {
        return;
      }
      future.state->value = std::move(value);
      future.state->completed = true;
    }
    future.state->Finish();
  }
  void SetError(std::string error) const {
    {
      std::lock_guard lock(future.state->mutex);
      if (future.state->completed) {
        return;
      }
      future.state->error = std::move(error);
      future.state->completed = true;
    }
    future.state->Finish();
  }
  void CompleteFrom(const Future<T>& other) const {
    if (other.IsFaulted()) {
      SetError(other.Error());
    } else {
      SetResult(other.Result());
    }
  }

private:
  Future<T> future;
};

// Runs `f` on a worker; the future carries its result.
template <class F> auto RunTask(F f) {
  using Raw = std::invoke_result_t<F>;
  using R = std::conditional_t<std::is_void_v<Raw>, Done, Raw>;
  Promise<R> promise;
  TaskSystem::Current().RunOnWorker([promise, f = std::move(f)]() mutable {
    if constexpr (std::is_void_v<Raw>) {
      f();
      promise.SetResult(Done{});
    } else {
      promise.SetResult(f());
    }
  });
  return promise.GetFuture();
}

} // namespace Orvanel::Platform
