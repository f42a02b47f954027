#pragma once
// The story controller: one object for the whole run of the app that moves the player through the
// story. It keeps the statistics in memory, knows the passage on screen and what is on stage,
// shows passages through the game screen's Mediator, applies the costs and effects of choices and
// saves after every passage.
//
// Its operations live in four files by concern: lifecycle (creation, first frame, Init, the
// start-up display, Restart), transition and statistics, cast and scenery, developer aids.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "flow/choice_rules.hpp"
#include "platform/assets.hpp"
#include "platform/engine.hpp"
#include "platform/sequence.hpp"
#include "story/level_type.hpp"

namespace Orvanel::UI {
class Mediator;
enum class Counter;
} // namespace Orvanel::UI

namespace Orvanel::Story::ViewController::MainVC {

class MainViewController : public Platform::Object {
public:
  static inline MainViewController* instance = nullptr;

  // Set by the game screen's Mediator when it is created, just before it calls Init.
  UI::Mediator* mediator = nullptr;
  // The passage of the last completed transition: what SaveLevel writes.
  JSON::LevelType level;
  // The passage on screen, or the one being moved to once a choice has been accepted.
  std::u16string currentLevel;
  // The last pictures that loaded; shown again when a later load fails.
  std::shared_ptr<const Platform::Picture> background;
  std::shared_ptr<const Platform::Picture> character;
  // The keys on stage.
  std::u16string backgroundName;
  std::u16string characterName;
  // The working copy of the statistics; the store gets them from SaveLevel.
  std::int32_t money = 0;
  std::int32_t diamonds = 0;
  std::int32_t audience = 0;
  std::int32_t subscribers = 0; // never below 0 once shown
  float rating = 0;             // within 0 to 100 once shown
  // Transitions completed since the first frame; the fourth asks for a review.
  std::int32_t scenesCount = 0;
  bool isReview = false;

  MainViewController();
  ~MainViewController() override;
  void Start() override; // parses the story and reads the saved position and statistics

  // Lifecycle.
  void Init();
  Platform::Sequence LoadLevel();
  void Restart();
  // Live reload for authors: reads the story again (its text already replaced in the Loader) and
  // shows the passage on screen again from the new text, applying nothing; a passage the story no
  // longer has goes back to "Start", a story that no longer loads shows its error until it does.
  // False while a transition runs: it is not interrupted, so ask again after it.
  bool ReloadStory();

  // Transition and statistics.
  void SetLevel(const std::u16string& levelName);
  void AddMoney(std::int32_t count);
  void AddDiamonds(std::int32_t count);
  void AddAudience(std::int32_t count);
  void AddSubscribers(std::int32_t count);
  void AddRating(float count);
  void AdDiamondPaid();
  void ButtonTap();
  // The player hurries the passage change under way: every wait and tween of it ends at once,
  // and the same steps run in the same order to the same save. False when none runs.
  bool SkipTransition();
  // Passage changes play at this many times their speed (the reader's setting); 1 as written.
  double transitionSpeed = 1;
  // The story is read again when its file changes (--watch): a story that does not load says so
  // on a card over the game until it loads.
  bool storyWatched = false;

  // Cast and scenery. SaveLevel is false when the save did not land (the banner then says so).
  bool SaveLevel();

  // Developer aids.
  void StartDebug();
  void AddMoney_1000000();
  void AddDiamonds_10000();
  Platform::Sequence GameDebug();
  void DebugSetLevel(const std::u16string& level);

  // A transition (or the start-up display) is under way: choices are not taken until it has
  // saved, so that every step of it reads the passage it started with.
  bool TransitionRunning() const { return transitionRunning; }
  // Runs `action` now when no passage change runs, else once the one under way has saved (a
  // restart or an erase confirmed mid-change must not cut it short after its costs were paid).
  void AfterTransition(std::function<void()> action);
  bool Loaded() const { return loaded; }
  bool WalkRunning() const { return walk.Running(); }
  // Set when the story could not be used (not loaded, or no "Start"): the screen shows it and
  // nothing is saved.
  const std::optional<std::string>& StoryError() const { return storyError; }

  // Empty while progress is being saved; else why the last save failed ("the disk is full"). The
  // screen shows a banner until a save lands again; each passage tries again.
  const std::optional<std::string>& SaveProblem() const { return saveProblem; }
  // The store was found unwritable when it opened: the banner shows from the start.
  void StoreNotWritable(const std::string& reason);
  // A message for the player, shown once on the game screen (kept until the screen exists).
  void Tell(const std::u16string& notice);

  // Who wants to know when the story moves (scripted play, tests). Each may be empty.
  struct Observer {
    std::function<void()> loaded;                                // LoadLevel has ended
    std::function<void()> saved;                                 // a transition has saved
    std::function<void(const std::string&)> saveFailed;          // a transition's save did not land
    std::function<void(Refusal, const std::u16string&)> refused; // a choice was not taken
    std::function<void()> rewarded;                              // AdDiamondPaid
    // The story was read again and is on screen (or its error is); the notice says what became
    // of the passage on screen, empty when it is still there.
    std::function<void(const std::string& notice)> reloaded;
  };
  Observer observer;

private:
  // Lifecycle.
  void ParseStory();
  void ReadSavedPosition();
  // The background and portrait keys LoadLevel shows for the saved position.
  std::pair<std::u16string, std::u16string> StartPictureKeys() const;
  void AskForStartPictures();
  void FirstStart();
  void ShowStoryError();
  Platform::Sequence ShowAgain(std::string notice);
  Platform::Sequence ShowFirstTime(std::string notice);
  void Reloaded(const std::string& notice);

  // Transition.
  bool TrySetMoney(const std::u16string& levelName);
  bool TrySetDiamonds(const std::u16string& levelName);
  Platform::Sequence SetLevel();
  void BeginTransition();
  void EndTransition();
  void SetChoicesEnabled(bool enabled);
  void SetMainText();
  void SetCells();
  void SetAudience();
  void SetSubscribers();
  void SetRating();
  void CountScene();
  void RunAfterTransition();
  void Refuse(Refusal refusal, const std::u16string& levelName);
  const JSON::LevelType* Current() const;
  std::u16string CaptionTo(const std::u16string& levelName) const;
  bool HasScreen() const;

  // What choices cost and did, and the ending card (main_view_controller_consequences.cpp).
  void ShowCosts();
  void ShowPurse();
  void ShowChange(UI::Counter counter, double change);
  void ShowRefusal(Refusal refusal, const std::u16string& levelName);
  void ChoiceAccepted();
  void ReachPassage(bool afterTransition);
  void RestartRun();

  // Cast and scenery.
  std::u16string GetBackgroundKey(const std::u16string& backgroundKey) const;
  Platform::Sequence SettingBackground(std::u16string backgroundKey);
  std::u16string GetCharacterKey(const std::u16string& characterKey) const;
  Platform::Sequence SettingCharacter(std::u16string characterKey);
  // Whether any passage of the story names a speaker, clothes, a background or an office. A
  // story that names none gets no portrait and the bare stage, not the store's first-run cast,
  // which belongs to the story the game comes with.
  bool StoryNamesCast() const;
  // The picture for the stage: the load asked for on the first frame when it is for this key
  // (a missing picture is then asked for, and reported, once), else a new request.
  Platform::Future<Platform::PictureLoad> LoadStagePicture(const std::u16string& key);
  void SetNameText();
  void NoteCastWrites(const JSON::LevelType& passage);

  // Saving.
  void SaveFailed(const std::string& reason);
  void SaveLanded();
  void ShowSaveProblem();
  void ShowNotices();

  bool firstFrameDone = false;
  bool transitionRunning = false;
  bool loaded = false;
  Platform::SequenceRef running; // the transition or start-up display under way
  Platform::SequenceRef walk;    // the developer walk
  std::optional<std::string> storyError;
  // The passage a reload lost (the saved one, shown until then), while the player has not chosen
  // in the story that lost it: a later reload that brings it back returns to it.
  std::optional<std::u16string> lostOnReload;
  std::vector<std::function<void()>> afterTransition;
  bool restartQueued = false;
  std::optional<std::string> saveProblem;
  std::vector<std::u16string> pendingNotices;
  // Cast keys named by passages whose save has not landed yet (the latest of each).
  struct CastWrites {
    std::optional<std::u16string> background;
    std::optional<std::u16string> office;
    std::optional<std::u16string> character;
    std::optional<std::u16string> clothes;
    std::array<std::optional<std::u16string>, 5> hires;
  };
  CastWrites pendingCast;
  bool firstLaunchPending = false; // the first-launch flag's save was lost
  // The start-up display's pictures, asked for on the first frame so that they decode while the
  // splash shows; held until LoadLevel has put them on stage, so the cache cannot let them go.
  std::vector<std::pair<std::u16string, Platform::Future<Platform::PictureLoad>>> startPictures;
  // StoryNamesCast of this table, read once per table (a reload brings a new one).
  mutable std::shared_ptr<const JSON::LevelTable> castTable;
  mutable bool tableNamesCast = true;
};

} // namespace Orvanel::Story::ViewController::MainVC
