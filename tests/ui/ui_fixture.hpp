#pragma once
// Shared pieces of the presentation tests: a story controller that records what the screen asks
// of it, and pictures whose loads the test completes by hand, in the order it wants.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets.hpp"
#include "platform/engine.hpp"
#include "platform/text.hpp"
#include "ui/mediator.hpp"
#include "ui/story_controller_link.hpp"

namespace Orvanel::UI::Testing {

class FakeController : public IStoryController {
public:
  FakeController() { SetStoryControllerOverride(this); }
  ~FakeController() override { SetStoryControllerOverride(nullptr); }
  FakeController(const FakeController&) = delete;
  FakeController& operator=(const FakeController&) = delete;

  void Attach(Mediator& mediator) override {
    attached = &mediator;
    calls.push_back("Init");
  }
  void Restart() override { calls.push_back("Restart"); }
  void SetLevel(const std::u16string& levelName) override {
    calls.push_back("SetLevel " + Platform::ToUtf8(levelName));
  }

  Mediator* attached = nullptr;
  std::vector<std::string> calls;
};

class ManualAssets : public Platform::IAssets {
public:
  Platform::Future<Platform::PictureLoad> LoadPicture(std::u16string_view key) override {
    std::u16string k(key);
    requested.push_back(Platform::ToUtf8(k));
    pending.emplace_back(k, Platform::Promise<Platform::PictureLoad>());
    return pending.back().second.GetFuture();
  }
  std::filesystem::path Root() const override { return "."; }

  // The picture object of a key (the same object every time, as the real loader caches).
  std::shared_ptr<const Platform::Picture> Picture(const std::u16string& key) {
    auto& p = pictures[key];
    if (!p) {
      auto made = std::make_shared<Platform::Picture>();
      made->key = Platform::ToUtf8(key);
      made->width = 4;
      made->height = 4;
      made->rgba.assign(4 * 4 * 4, 200);
      p = made;
    }
    return p;
  }

  // Completes the oldest pending load of `key`.
  void Complete(const std::u16string& key, bool ok) {
    for (auto it = pending.begin(); it != pending.end(); ++it) {
      if (it->first == key) {
        Platform::PictureLoad load;
        load.ok = ok;
        if (ok) {
          load.picture = Picture(key);
        } else {
          load.error = "no picture " + Platform::ToUtf8(key);
        }
        auto promise = it->second;
        pending.erase(it);
        promise.SetResult(load);
        return;
      }
    }
  }

  std::vector<std::string> requested;

private:
  std::vector<std::pair<std::u16string, Platform::Promise<Platform::PictureLoad>>> pending;
  std::map<std::u16string, std::shared_ptr<const Platform::Picture>> pictures;
};

} // namespace Orvanel::UI::Testing
