#pragma once
// Tweens of a rectangle's anchored X or Y, its size delta, or its uniform scale, on game time.
// A tween takes its start value when its delay is over, advances in the tween phase of each
// frame, lands exactly on its target, then runs its completion action. Killing a target's tweens
// leaves the rectangle where it is and runs no completion action.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/engine.hpp"

namespace Orvanel::Platform {

enum class Ease { Linear, OutQuad, InBack, OutBack };
inline constexpr Ease DefaultEase = Ease::OutQuad; // the ease of every tween that names none
inline constexpr float BackOvershoot = 1.70158F;
float Evaluate(Ease ease, float t);

enum class TweenProperty { AnchorX, AnchorY, SizeDelta, Scale };

struct TweenState {
  RectTransform* target = nullptr;
  TweenProperty property = TweenProperty::AnchorX;
  Vec2 from{};
  Vec2 to{};
  Ticks created = 0;
  Ticks delay = 0;
  Ticks duration = 0;
  Ease ease = DefaultEase;
  bool begun = false;
  bool finished = false; // completed or killed
  bool completed = false;
  std::function<void()> onComplete;
  std::vector<std::function<void()>> onEnd; // awaiting sequences
};

class TweenHandle {
public:
  TweenHandle() = default;
  explicit TweenHandle(std::shared_ptr<TweenState> state) : state(std::move(state)) {}

  TweenHandle& SetEase(Ease ease);
  TweenHandle& SetDelay(double seconds);
  TweenHandle& OnComplete(std::function<void()> action);
  bool IsActive() const { return state && !state->finished; }
  bool IsComplete() const { return state && state->completed; }

  bool await_ready() const { return !IsActive(); }
  template <class P> void await_suspend(std::coroutine_handle<P> h) {
    SequenceContext& context = *h.promise().context;
    std::weak_ptr<Scheduler*> token = context.scheduler->Token();
    std::uint64_t id = context.id;
    state->onEnd.push_back([token, id, h]() {
      if (auto alive = token.lock()) {
        (*alive)->Wake(id, h);
      }
    });
  }
  void await_resume() const {}

private:
  std::shared_ptr<TweenState> state;
};

class TweenRunner {
public:
  explicit TweenRunner(std::function<Ticks()> clock);

  TweenHandle AnchorX(RectTransform& target, float to, double seconds);
  TweenHandle AnchorY(RectTransform& target, float to, double seconds);
  TweenHandle SizeDelta(RectTransform& target, Vec2 to, double seconds);
  TweenHandle Scale(RectTransform& target, float to, double seconds);

  // Stops every tween of `target` without completing it. Returns how many were stopped.
  int Kill(const RectTransform& target);
  void Advance();
  std::size_t ActiveCount() const { return tweens.size(); }
  bool HasTweens(const RectTransform& target) const;

private:
  TweenHandle Add(RectTransform& target, TweenProperty property, Vec2 to, double seconds);
  static Vec2 Read(const RectTransform& rect, TweenProperty property);
  static void Write(RectTransform& rect, TweenProperty property, Vec2 value);

  std::function<Ticks()> clock;
  std::vector<std::shared_ptr<TweenState>> tweens;
};

} // namespace Orvanel::Platform
