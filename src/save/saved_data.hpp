#pragma once
// The saved-state store and the in-memory passage table.
//
// Each persisted property is a pair of member functions named after it: `Money()` reads,
// `Money(value)` writes. A read asks the preferences store for the key with the property's default
// at that moment (nothing is cached); a write stores the value under the key at once, with no range
// check and no conversion. Outside a Group every write is its own durable transaction; inside one,
// the writes land together when the outermost group commits, or not at all.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "platform/engine.hpp"
#include "platform/prefs.hpp"
#include "story/level_type.hpp"

namespace Orvanel::Story::JSON {

// One persisted property: its key in the preferences store, the store's value type and the value a
// key that was never written reads as.
struct SavedKey {
  enum class Type { Integer, Float, Text };
  std::string_view property;
  std::string_view key;
  Type type;
  std::int32_t integerDefault = 0;
  float floatDefault = 0;
  std::u16string_view textDefault;
  // What the resets do to the key: Keep it, write it on Restart (RemoveData and RemoveAllData),
  // or only when all progress is Erased (RemoveAllData). Reset keys are written in resetOrder,
  // numbers and counters as 0, texts as resetText.
  enum class Reset { Keep, Restart, Erase };
  Reset reset = Reset::Keep;
  int resetOrder = 0;
  std::u16string_view resetText;
};

using SavedValue = std::variant<std::int32_t, float, std::u16string>;

class SavedData : public Platform::Object {
public:
  // The one object; every user reaches the table and the saved state through it.
  static inline SavedData* instance = nullptr;

  // Without a store (tests of the passage table): reads give the defaults, writes are dropped.
  SavedData();
  explicit SavedData(std::shared_ptr<Platform::IPreferences> prefs);
  ~SavedData() override;

  // The passage table, absent until the first parse. A parse installs a whole new table at once.
  std::shared_ptr<const LevelTable> levels;

  // The persisted properties in declaration order, with their keys, types and defaults.
  static const std::array<SavedKey, 21>& Keys();

  std::u16string Level() const;
  void Level(std::u16string_view value);
  std::u16string Name() const;
  void Name(std::u16string_view value);
  std::int32_t Money() const;
  void Money(std::int32_t value);
  float Rating() const;
  void Rating(float value);
  std::int32_t Audience() const;
  void Audience(std::int32_t value);
  std::int32_t Subscribers() const;
  void Subscribers(std::int32_t value);
  std::u16string Background() const;
  void Background(std::u16string_view value);
  std::u16string Type() const;
  void Type(std::u16string_view value);
  std::u16string Character() const;
  void Character(std::u16string_view value);
  std::u16string ChoosingClothes() const;
  void ChoosingClothes(std::u16string_view value);
  std::u16string Clothes() const;
  void Clothes(std::u16string_view value);
  std::u16string SpeakingCharacter() const;
  void SpeakingCharacter(std::u16string_view value);
  std::u16string Developer() const;
  void Developer(std::u16string_view value);
  std::u16string Designer() const;
  void Designer(std::u16string_view value);
  std::u16string Product() const;
  void Product(std::u16string_view value);
  std::u16string Office() const;
  void Office(std::u16string_view value);
  std::u16string Assistant() const;
  void Assistant(std::u16string_view value);
  std::u16string Lawyer() const;
  void Lawyer(std::u16string_view value);
  std::int32_t Diamonds() const;
  void Diamonds(std::int32_t value);
  std::int32_t LaunchFirstTime() const;
  void LaunchFirstTime(std::int32_t value);
  std::int32_t Review() const;
  void Review(std::int32_t value);

  // Any property by its entry of Keys() (the save tools print them all). Write ignores a value
  // whose type is not the key's.
  SavedValue Read(const SavedKey& key) const;
  void Write(const SavedKey& key, const SavedValue& value);

  // Restart: position, cast, hires and statistics back to the start; diamonds and the one-time
  // flags stay. One group: a crash in the middle leaves the old progress, not half a reset.
  // Both resets are false when the store could not save them (nothing of the reset is kept).
  bool RemoveData();
  // Wipes all progress, diamonds and the one-time flags included; only `ChoosingClothes` stays.
  bool RemoveAllData();

  // All-or-nothing writes: every write between construction and Commit() lands in one
  // transaction. Leaving the scope without Commit() drops them. Groups nest; the outermost commits.
  class Group {
  public:
    explicit Group(SavedData& data);
    ~Group();
    Group(const Group&) = delete;
    Group& operator=(const Group&) = delete;
    // False when the store could not save the group; then none of its writes are kept.
    bool Commit();

  private:
    std::shared_ptr<Platform::IPreferences> prefs; // null once committed, and without a store
  };

  bool HasStore() const { return prefs != nullptr; }
  // Why the last write or group that failed did so ("the disk is full"), or empty.
  std::string LastFailure() const { return prefs != nullptr ? prefs->LastFailure() : ""; }

private:
  std::int32_t ReadInteger(const SavedKey& key) const;
  float ReadFloat(const SavedKey& key) const;
  std::u16string ReadText(const SavedKey& key) const;
  void WriteInteger(const SavedKey& key, std::int32_t value);
  void WriteFloat(const SavedKey& key, float value);
  void WriteText(const SavedKey& key, std::u16string_view value);
  // Both resets: the Restart keys, and the Erase keys too when `erase`.
  bool Reset(bool erase);

  std::shared_ptr<Platform::IPreferences> prefs;
};

} // namespace Orvanel::Story::JSON
