/*
 * Animates the position, size and scale of rectangles. The starting methods put a shared state on
 * the list and return a handle through which easing, delay and completion action can still be
 * changed; Advance reads the clock, writes the values in between and retires what has reached its
 * end. Completion actions and waiters run last, after the finished tweens have left the list. Kill
 * releases the waiters too, but runs no completion action and leaves the target at its present
 * value.
 */
#include "platform/tween.hpp"

#include <algorithm>
#include <cmath>

namespace Orvanel::Platform {

float Evaluate(Ease ease, float t) {
  t = std::clamp(t, 0.0F, 1.0F);
  constexpr float s = BackOvershoot;
  switch (ease) {
  case Ease::Linear:
    return t;
  case Ease::OutQuad:
    // Fast at first, then slowing: halfway through the time, t = 0.5 already gives 0.75.
    return -t * (t - 2);
  case Ease::InBack:
    // With a positive s the bracket is negative until t reaches s / (s + 1), so the value first
    // backs away from its goal; t = 1 still gives exactly 1.
    return t * t * ((s + 1) * t - s);
  case Ease::OutBack: {
    float u = t - 1;
    // The mirror image of InBack, which overshoots the goal and returns: u runs from -1 to 0,
    // giving 0 at the start and 1 at the end.
    return u * u * ((s + 1) * u + s) + 1;
  }
  }
  return t;
}

TweenHandle& TweenHandle::SetEase(Ease ease) {
  if (state) {
    state->ease = ease;
  }
  return *this;
}

TweenHandle& TweenHandle::SetDelay(double seconds) {
  if (state) {
    state->delay = SecondsToTicks(std::max(0.0, seconds));
  }
  return *this;
}

TweenHandle& TweenHandle::OnComplete(std::function<void()> action) {
  if (state) {
    state->onComplete = std::move(action);
  }
  return *this;
}

TweenRunner::TweenRunner(std::function<Ticks()> clock) : clock(std::move(clock)) {}

TweenHandle TweenRunner::AnchorX(RectTransform& target, float to, double seconds) {
  // The second component is only a filler, since Write copies just x for this property.
  return Add(target, TweenProperty::AnchorX, {to, 0}, seconds);
}
TweenHandle TweenRunner::AnchorY(RectTransform& target, float to, double seconds) {
  return Add(target, TweenProperty::AnchorY, {0, to}, seconds);
}
TweenHandle TweenRunner::SizeDelta(RectTransform& target, Vec2 to, double seconds) {
  return Add(target, TweenProperty::SizeDelta, to, seconds);
}
TweenHandle TweenRunner::Scale(RectTransform& target, float to, double seconds) {
  return Add(target, TweenProperty::Scale, {to, to}, seconds);
}

TweenHandle TweenRunner::Add(RectTransform& target, TweenProperty property, Vec2 to,
                             double seconds) {
  auto state = std::make_shared<TweenState>();
  // Only the address is kept, so the target has to outlive the tween or be passed to Kill first.
  state->target = &target;
  state->property = property;
  state->to = to;
  state->created = clock();
  state->duration = SecondsToTicks(std::max(0.0, seconds));
  tweens.push_back(state);
  return TweenHandle(state);
}

Vec2 TweenRunner::Read(const RectTransform& rect, TweenProperty property) {
  switch (property) {
  case TweenProperty::AnchorX:
  case TweenProperty::AnchorY:
    return rect.anchoredPosition;
  case TweenProperty::SizeDelta:
    return rect.sizeDelta;
  case TweenProperty::Scale:
    return {rect.scale, rect.scale};
  }
  return {};
}

void TweenRunner::Write(RectTransform& rect, TweenProperty property, Vec2 value) {
  switch (property) {
  case TweenProperty::AnchorX:
    rect.anchoredPosition.x = value.x;
    break;
  case TweenProperty::AnchorY:
    rect.anchoredPosition.y = value.y;
    break;
  case TweenProperty::SizeDelta:
    rect.sizeDelta = value;
    break;
  case TweenProperty::Scale:
    rect.scale = value.x;
    break;
  }
}

int TweenRunner::Kill(const RectTransform& target) {
  int killed = 0;
  std::vector<std::shared_ptr<TweenState>> ended;
  for (auto& t : tweens) {
    if (t->target == &target && !t->finished) {
      t->finished = true;
      ended.push_back(t);
      ++killed;
    }
  }
  std::erase_if(tweens, [](const auto& t) { return t->finished; });
  // Waiters run after the list has been cleaned, so they may start or kill tweens without
  // disturbing a loop over it.
  for (auto& t : ended) {
    auto waiters = std::move(t->onEnd);
    for (auto& w : waiters) {
      w();
    }
  }
  return killed;
}

bool TweenRunner::HasTweens(const RectTransform& target) const {
  return std::any_of(tweens.begin(), tweens.end(),
                     [&](const auto& t) { return t->target == &target && !t->finished; });
}

void TweenRunner::Advance() {
  Ticks now = clock();
  // Completion actions may start or kill tweens: work on a snapshot.
  auto running = tweens;
  std::vector<std::shared_ptr<TweenState>> completed;
  for (auto& t : running) {
    if (t->finished) {
      continue;
    }
    // Created at 100 with a delay of 50 and a duration of 200, a tween has 100 elapsed at 250,
    // which is progress 0.5.
    Ticks elapsed = now - t->created - t->delay;
    if (elapsed < 0) {
      continue;
    }
    if (!t->begun) {
      t->begun = true;
      // The start value is read at the first step after the delay, so the movement begins from
      // wherever the target stands by then.
      t->from = Read(*t->target, t->property);
    }
    // A zero duration counts as complete at once, which also avoids dividing by zero.
    float progress =
        t->duration <= 0
            ? 1.0F
            : static_cast<float>(static_cast<double>(elapsed) / static_cast<double>(t->duration));
    if (progress >= 1) {
      // The goal itself is written, so no rounding from the interpolation remains.
      Write(*t->target, t->property, t->to);
      t->finished = true;
      t->completed = true;
      completed.push_back(t);
      continue;
    }
    float k = Evaluate(t->ease, progress);
    Vec2 v{t->from.x + (t->to.x - t->from.x) * k, t->from.y + (t->to.y - t->from.y) * k};
    Write(*t->target, t->property, v);
  }
  std::erase_if(tweens, [](const auto& t) { return t->finished; });
  for (auto& t : completed) {
    if (t->onComplete) {
      auto action = std::move(t->onComplete);
      action();
    }
    auto waiters = std::move(t->onEnd);
    for (auto& w : waiters) {
      w();
    }
  }
}

} // namespace Orvanel::Platform
