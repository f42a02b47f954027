/*
 * Runs coroutines cooperatively, each started one under its own id, and resumes them when a wait
 * falls due, when they are woken or when a sequence they joined ends. The scheduler resumes
 * handles through Resume, which looks up the id first, so a queue entry left behind by a stopped
 * sequence is skipped. Ending a sequence only marks it and queues its id; Collect destroys the
 * frame later, when no resumption is on the stack.
 */
#include "platform/sequence.hpp"

#include <algorithm>

#include "platform/engine.hpp"

namespace Orvanel::Platform {

// A sequence with a continuation passes control straight to it. One without reports itself
// finished, and the no-op handle returns control to whoever called resume(); its frame stays
// suspended until Collect destroys it.
std::coroutine_handle<> Sequence::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
  auto& promise = h.promise();
  if (promise.continuation) {
    return promise.continuation;
  }
  if (promise.context != nullptr && promise.context->scheduler != nullptr) {
    promise.context->scheduler->Finished(promise.context->id);
  }
  return std::noop_coroutine();
}

bool SequenceRef::Running() const {
  return scheduler != nullptr && scheduler->Running(id);
}

void SequenceRef::Stop() const {
  if (scheduler != nullptr) {
    scheduler->Stop(id);
  }
}

void WaitSeconds::Suspend(SequenceContext& context, std::coroutine_handle<> h) const {
  context.scheduler->ResumeAt(SecondsToTicks(seconds), context.id, h);
}

Scheduler::Scheduler(std::function<std::int64_t()> clock)
    : clock(std::move(clock)), token(std::make_shared<Scheduler*>(this)) {}

Scheduler::~Scheduler() {
  token.reset();
  for (auto& [id, record] : records) {
    if (record->root) {
      record->root.destroy();
    }
  }
}

// The sequence runs up to its first suspension before this returns, so the reference handed back
// may already belong to a finished one.
SequenceRef Scheduler::Start(Object* host, Sequence sequence) {
  if (!sequence.Valid()) {
    return {};
  }
  std::uint64_t id = nextId++;
  auto record = std::make_unique<Record>();
  record->host = host;
  record->root = sequence.Release();
  record->context = {this, id};
  // The context lives in the heap-allocated record, so this pointer stays valid when the record's
  // owner moves into the map.
  record->root.promise().context = &record->context;
  auto root = record->root;
  records.emplace(id, std::move(record));
  Resume(id, root);
  return {this, id};
}

bool Scheduler::Running(std::uint64_t id) const {
  auto it = records.find(id);
  return it != records.end() && !it->second->finished;
}

void Scheduler::Stop(std::uint64_t id) {
  Finished(id);
  if (depth == 0) {
    Collect(); // not inside a resumption: the frames can go now
  }
}

void Scheduler::StopAll(const Object* host) {
  // Ids are gathered first because Stop can erase records, which would upset a loop over the map.
  std::vector<std::uint64_t> ids;
  for (auto& [id, record] : records) {
    if (record->host == host && !record->finished) {
      ids.push_back(id);
    }
  }
  for (auto id : ids) {
    Stop(id);
  }
}

void Scheduler::BeginFrame(std::uint64_t frame) {
  currentFrame = frame;
}

void Scheduler::ResumeDue() {
  std::int64_t now = clock();
  std::vector<Wait> pending;
  // Resumed code may register new waits, so the list is emptied before the loop and the new
  // entries are joined to the kept ones afterwards.
  pending.swap(waits);
  std::vector<Wait> kept;
  for (auto& wait : pending) {
    // A wait never ends in the frame that registered it, even with no delay: one made in frame 7
    // is resumed in frame 8 at the earliest.
    if (wait.frame < currentFrame && wait.due <= now) {
      Resume(wait.id, wait.handle);
    } else {
      kept.push_back(wait);
    }
  }
  kept.insert(kept.end(), waits.begin(), waits.end()); // registered while resuming
  waits.swap(kept);
}

void Scheduler::RunReady() {
  while (!ready.empty()) {
    std::vector<std::pair<std::uint64_t, std::coroutine_handle<>>> now;
    now.swap(ready);
    for (auto& [id, h] : now) {
      Resume(id, h);
    }
  }
}

void Scheduler::ResumeAt(std::int64_t delay, std::uint64_t id, std::coroutine_handle<> h) {
  waits.push_back({clock() + delay, currentFrame, id, h});
}

void Scheduler::ResumeNextFrame(std::uint64_t id, std::coroutine_handle<> h) {
  waits.push_back({clock(), currentFrame, id, h});
}

void Scheduler::Wake(std::uint64_t id, std::coroutine_handle<> h) {
  ready.emplace_back(id, h);
}

void Scheduler::Join(std::uint64_t target, std::uint64_t waiter, std::coroutine_handle<> h) {
  auto it = records.find(target);
  // A target that is gone or finished would never wake anybody, so the waiter goes to the ready
  // queue at once.
  if (it == records.end() || it->second->finished) {
    Wake(waiter, h);
    return;
  }
  it->second->joiners.emplace_back(waiter, h);
}

void Scheduler::Finished(std::uint64_t id) {
  auto it = records.find(id);
  if (it == records.end() || it->second->finished) {
    return;
  }
  it->second->finished = true;
  WakeJoiners(*it->second);
  finishedIds.push_back(id);
}

void Scheduler::Resume(std::uint64_t id, std::coroutine_handle<> h) {
  auto it = records.find(id);
  if (it == records.end() || it->second->finished) {
    return;
  }
  // A running sequence can start another, which nests resumptions. Only the outermost one
  // collects, because a frame must not be destroyed while its code is still on the stack.
  ++depth;
  h.resume();
  --depth;
  if (depth == 0) {
    Collect();
  }
}

void Scheduler::Collect() {
  while (!finishedIds.empty()) {
    std::vector<std::uint64_t> ids;
    ids.swap(finishedIds);
    for (auto id : ids) {
      auto it = records.find(id);
      if (it == records.end()) {
        continue;
      }
      // The record leaves the map before its frame is destroyed, so destructors that ask about
      // this id no longer find it.
      auto record = std::move(it->second);
      records.erase(it);
      if (record->root) {
        record->root.destroy(); // may destroy inline children and stop nothing else
      }
    }
  }
  std::erase_if(waits, [this](const Wait& w) { return !records.contains(w.id); });
}

void Scheduler::WakeJoiners(Record& record) {
  for (auto& [waiter, h] : record.joiners) {
    Wake(waiter, h);
  }
  record.joiners.clear();
}

} // namespace Orvanel::Platform
