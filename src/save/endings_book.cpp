/*
 * Keeps the endings found and the counts of the current run on top of a store, which is a memory
 * one if none is given. Choices and time grow in memory and reach the store through SaveRun, which
 * runs with each counted passage and each new run. The constructor reads the counters back, so a
 * run can go on from what the store kept. The first object made becomes `instance`, and another
 * made while it lives destroys itself.
 */
#include "save/endings_book.hpp"

#include <algorithm>

#include "platform/log.hpp"
#include "story/story_endings.hpp"

namespace Orvanel::Save {

using Story::JSON::ReachableEndings;

namespace {

constexpr std::string_view PassagesKey = "passages";
constexpr std::string_view ChoicesKey = "choices";
constexpr std::string_view TimeKey = "milliseconds";

std::int64_t Plus(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  // A sum out of range stops at the limit instead of wrapping. Overflow needs two operands of the
  // same sign, so the sign of b tells which limit.
  if (__builtin_add_overflow(a, b, &sum)) {
    return b > 0 ? INT64_MAX : INT64_MIN;
  }
  return sum;
}

} // namespace

EndingsBook::EndingsBook(std::shared_ptr<Platform::IEndingsStore> store)
    : store(store != nullptr ? std::move(store)
                             : std::make_shared<Platform::MemoryEndingsStore>()) {
  if (instance == nullptr) {
    instance = this;
  } else {
    Destroy();
  }
  DontDestroyOnLoad();
  // The parameter may have been moved from, hence `this->store`.
  run.passages = this->store->Counter(PassagesKey).value_or(1);
  run.choices = this->store->Counter(ChoicesKey).value_or(0);
  run.milliseconds = this->store->Counter(TimeKey).value_or(0);
}

EndingsBook::~EndingsBook() {
  if (instance == this) {
    instance = nullptr;
  }
}

// The reader's clock: it stands still while the game is hidden, and a skipped or fast passage
// change does not hurry it, so the time played is the time the player spent.
void EndingsBook::Update() {
  Platform::Ticks now = engine().ReaderNow();
  // The first update just sets the starting point, and a clock that steps back adds nothing.
  if (lastSeen >= 0 && now > lastSeen) {
    run.milliseconds = Plus(run.milliseconds, (now - lastSeen) / (Platform::TicksPerSecond / 1000));
  }
  lastSeen = now;
}

std::vector<std::u16string> EndingsBook::Found() const {
  return store->Found();
}

bool EndingsBook::RecordEnding(const std::u16string& name) {
  if (!store->AddFound(name)) {
    Platform::Log::Error("Endings: the ending found could not be kept");
    return false;
  }
  return true;
}

std::vector<EndingsBook::Entry> EndingsBook::Entries(const LevelTable& table) const {
  std::vector<std::u16string> found = Found();
  std::vector<Entry> entries;
  for (std::u16string& name : ReachableEndings(table)) {
    bool isFound = std::find(found.begin(), found.end(), name) != found.end();
    entries.push_back({std::move(name), isFound});
  }
  return entries;
}

EndingsBook::Run EndingsBook::CurrentRun() const {
  return run;
}

void EndingsBook::CountChoice() {
  run.choices = Plus(run.choices, 1);
}

void EndingsBook::CountPassage() {
  run.passages = Plus(run.passages, 1);
  SaveRun();
}

void EndingsBook::StartRun() {
  // Not Run{}, as in Erase, because that starts with one passage already counted.
  run = Run{0, 0, 0};
  SaveRun();
}

void EndingsBook::SaveRun() {
  bool saved = store->SetCounter(PassagesKey, run.passages) &&
               store->SetCounter(ChoicesKey, run.choices) &&
               store->SetCounter(TimeKey, run.milliseconds);
  if (!saved) {
    Platform::Log::Error("Endings: the record of this run could not be saved");
  }
}

bool EndingsBook::Erase() {
  run = Run{};
  return store->Clear();
}

} // namespace Orvanel::Save
