#include "platform/local/review_dialog.hpp"

#include <algorithm>
#include <set>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/focus.hpp"
#include "platform/local/overlay_views.hpp"
#include "platform/local/service_files.hpp"
#include "platform/log.hpp"

namespace Orvanel::Platform::Local {

struct LocalReviewApi::Shared {
  Engine* engine = nullptr; // null once the API is gone
  ReviewConfig config;
  std::uint64_t nextInfo = 1;
  bool dialogOpen = false;
};

namespace {

constexpr int Stars = 5;

void KeepAnswer(const std::filesystem::path& dataFolder, int stars) {
  nlohmann::json answer{{"stars", stars == 0 ? nlohmann::json(nullptr) : nlohmann::json(stars)},
                        {"answer", stars == 0 ? "not now" : "rated"},
                        {"time", IsoTimeNow()}};
  std::string error = WriteFileAtomically(dataFolder / ReviewAnswerFileName, answer.dump(2) + "\n");
  if (!error.empty()) {
    Log::Error("Review: the answer could not be kept: " + error);
  }
}

const Color StarColour{255, 200, 60, 255};
const Color FocusedStarColour{255, 128, 0, 255};

// The rating dialog: a dimmed cover over the game with a card of five stars and "Not now".
// It opens while the player may be pressing the game's keys, so it takes none of them: stars
// are given with the pointer, or with the arrow keys and then Enter once a star has focus; N (or
// Esc) is "Not now".
class ReviewDialog : public Image {
public:
  ReviewDialog(std::shared_ptr<LocalReviewApi::Shared> shared, Promise<Done> ended)
      : shared(std::move(shared)), ended(std::move(ended)) {
    keys = engine().AddKeyHandler([this](Key key) { return OnKey(key); });
    name = "ReviewDialog";
    MakeFullScreenCover(*this, Color{0, 0, 0, 170});
    auto& card = AddChild<Image>();
    card.color = Color{250, 248, 244, 255};
    PlaceCentred(card, {0, 0}, {940, 760});
    const Color ink{30, 30, 40, 255};
    AddText(card, u"Enjoying Orvanel?", 64, {0, 260}, {860, 100}, ink, true);
    AddText(card, u"Tap a star to rate the game.", 44, {0, 150}, {860, 80}, ink);
    for (int i = 1; i <= Stars; ++i) {
      std::u16string caption = std::u16string(1, static_cast<char16_t>(u'0' + i)) + u" \u2605";
      auto& star = AddButton(card, caption, {static_cast<float>((i - 3) * 172), 0}, {156, 150},
                             Key::None, StarColour, ink);
      star.AddClickHandler([this, i] { Close(i); });
      stars.push_back(&star);
    }
    auto& later = AddButton(card, u"Not now", {0, -230}, {420, 120}, KeyOf('n'),
                            Color{225, 225, 232, 255}, ink);
    later.AddClickHandler([this] { Close(0); });
    // A ring the player had out in the game would land on a star: Enter or Space pressed out of
    // habit would rate. It shows again with an arrow or Tab.
    engine().Focus().Hide();
  }
  ~ReviewDialog() override { engine().RemoveKeyHandler(keys); }
  ReviewDialog(const ReviewDialog&) = delete;
  ReviewDialog& operator=(const ReviewDialog&) = delete;

  void OnDestroy() override { Finish(); }

private:
  bool OnKey(Key key) {
    if (closed || destroyRequested()) {
      return false;
    }
    if (key == Key::Left || key == Key::Right) {
      int step = key == Key::Right ? 1 : -1;
      Focus(focused == 0 ? (step > 0 ? 1 : Stars) : std::clamp(focused + step, 1, Stars));
      return true;
    }
    if (key == Key::Enter) {
      if (focused != 0) {
        Close(focused);
      }
      return true; // without a focused star Enter does nothing here, nor beneath the cover
    }
    if (key == Key::Escape) {
      Close(0); // "Not now", as its N
      return true;
    }
    return false;
  }

  // The star is lit and the keyboard focus ring goes onto it, so that every front end shows it
  // (the terminal marks the focused button; it has no colours or sizes to show).
  void Focus(int star) {
    focused = star;
    for (int i = 1; i <= Stars; ++i) {
      Button& button = *stars[static_cast<std::size_t>(i - 1)];
      button.color = i == focused ? FocusedStarColour : StarColour;
      button.rectTransform().scale = i == focused ? 1.12F : 1;
    }
    engine().Layout();
    engine().Focus().Set(*stars[static_cast<std::size_t>(focused - 1)]);
  }

  void Close(int stars) {
    if (closed) {
      return;
    }
    closed = true;
    KeepAnswer(shared->config.dataFolder, stars);
    Finish();
    Destroy();
  }
  void Finish() {
    shared->dialogOpen = false;
    ended.SetResult(Done{}); // only the first completion counts
  }

  std::shared_ptr<LocalReviewApi::Shared> shared;
  Promise<Done> ended;
  bool closed = false;
  int keys = 0;
  int focused = 0; // the star an arrow key moved to; 0: none yet
  std::vector<Button*> stars;
};

class LocalReviewManager : public IReviewManager {
public:
  explicit LocalReviewManager(std::shared_ptr<LocalReviewApi::Shared> shared)
      : shared(std::move(shared)) {}

  Future<ReviewRequest> RequestReviewFlow() override {
    Promise<ReviewRequest> promise;
    if (shared->engine == nullptr || !shared->config.available) {
      Post([promise] { promise.SetResult({ReviewErrorCode::ApiNotAvailable, nullptr}); });
      return promise.GetFuture();
    }
    auto info = std::make_shared<ReviewFlowInfo>(ReviewFlowInfo{shared->nextInfo++});
    issued.insert(info->id);
    Post([promise, info] { promise.SetResult({ReviewErrorCode::NoError, info}); });
    return promise.GetFuture();
  }

  Future<Done> LaunchReviewFlow(std::shared_ptr<const ReviewFlowInfo> info) override {
    // An info this manager did not issue, or one already used, shows nothing: like a store that
    // declines, the flow simply ends.
    if (!info || issued.erase(info->id) == 0 || shared->engine == nullptr || shared->dialogOpen) {
      return Future<Done>::FromValue(Done{});
    }
    Promise<Done> ended;
    shared->dialogOpen = true;
    shared->engine->Create<ReviewDialog>(shared, ended); // last root: on top of everything
    return ended.GetFuture();
  }

private:
  void Post(std::function<void()> job) const {
    if (shared->engine != nullptr) {
      shared->engine->Tasks().PostToMain(std::move(job));
    } else {
      job();
    }
  }

  std::shared_ptr<LocalReviewApi::Shared> shared;
  std::set<std::uint64_t> issued;
};

} // namespace

LocalReviewApi::LocalReviewApi(Engine& engine, ReviewConfig config)
    : shared(std::make_shared<Shared>()) {
  shared->engine = &engine;
  shared->config = std::move(config);
}

LocalReviewApi::~LocalReviewApi() {
  shared->engine = nullptr;
}

std::shared_ptr<IReviewManager> LocalReviewApi::CreateManager() {
  return std::make_shared<LocalReviewManager>(shared);
}

} // namespace Orvanel::Platform::Local
