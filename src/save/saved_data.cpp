/*
 * Maps named game properties to typed keys of a preferences store through one table, which gives
 * each key its type, its default and its part in the resets. The property accessors pick a row by
 * index and go through the typed Read and Write helpers, so nothing is cached here and each access
 * reaches the store. Without a store, reads give the defaults and writes do nothing. A reset
 * collects its rows, sorts them by their order number and writes them inside one Group, which
 * rolls back unless it is committed.
 */
#include "save/saved_data.hpp"

#include <algorithm>
#include <vector>

namespace Orvanel::Story::JSON {
namespace {

using Type = SavedKey::Type;

// Positions in the table below, which keeps the declaration order of the properties.
enum Index : std::size_t {
  // Runs from 0 here to 20 at ReviewKey. A row added to or moved in the table needs the same
  // change here, or the accessors after it read and write a neighbour's key; the array size of 21
  // has to follow too.
  LevelKey,
  NameKey,
  MoneyKey,
  RatingKey,
  AudienceKey,
  SubscribersKey,
  BackgroundKey,
  TypeKey,
  CharacterKey,
  ChoosingClothesKey,
  ClothesKey,
  SpeakingCharacterKey,
  DeveloperKey,
  DesignerKey,
  ProductKey,
  OfficeKey,
  AssistantKey,
  LawyerKey,
  DiamondsKey,
  LaunchFirstTimeKey,
  ReviewKey,
};

// The fallback is what a read gives while the key is not stored. It is separate from the text a
// reset writes. A row built without Resets keeps the reset members as SavedKey initialises them.
SavedKey Text(std::string_view property, std::string_view key, std::u16string_view fallback) {
  return {.property = property, .key = key, .type = Type::Text, .textDefault = fallback};
}
// Sets no default of its own, so integerDefault stays as SavedKey initialises it.
SavedKey Integer(std::string_view property, std::string_view key) {
  return {.property = property, .key = key, .type = Type::Integer};
}
SavedKey Float(std::string_view property, std::string_view key) {
  return {.property = property, .key = key, .type = Type::Float};
}

// The key's part in the resets: written `order`-th, texts as `text`.
SavedKey Resets(SavedKey key, SavedKey::Reset scope, int order, std::u16string_view text = {}) {
  // The key came in by value, so this changes a copy that goes into the table. Number rows leave
  // the text empty, as a reset writes 0 for them.
  key.reset = scope;
  key.resetOrder = order;
  key.resetText = text;
  return key;
}

// Restart rows are written by both resets, Erase rows by the full one alone. The order numbers run
// across both scopes: Diamonds has 4, between Money at 3 and Rating at 5, and a plain restart just
// skips that number.
constexpr auto Restart = SavedKey::Reset::Restart;
constexpr auto Erase = SavedKey::Reset::Erase;

// clang-format off
const std::array<SavedKey, 21> TheKeys = {
    Resets(Text("Level", "level", u"Start"),                               Restart, 1, u"Start"),
    Resets(Text("Name", "name", u"Start"),                                 Restart, 2, u"Start"),
    Resets(Integer("Money", "money"),                                      Restart, 3),
    Resets(Float("Rating", "rating"),                                      Restart, 5),
    Resets(Integer("Audience", "audience"),                                Restart, 6),
    Resets(Integer("Subscribers", "subscribers"),                          Restart, 7),
    Resets(Text("Background", "background", u"start_apartment"),           Restart, 8, u"start_apartment"),
    Resets(Text("Type", "type", u"left"),                                  Restart, 9, u"left"),
    Resets(Text("Character", "character", u"you"),                         Restart, 10, u"you"),
    Text("ChoosingClothes", "choosingClothes", u"default"),
    Resets(Text("Clothes", "clothes", u"default"),                         Restart, 11, u"default"),
    Resets(Text("SpeakingCharacter", "speaking_character", u"you"),        Restart, 18, u"you"),
    Resets(Text("Developer", "developer", u"dev_cheap"),                   Restart, 12, u""),
    Resets(Text("Designer", "designer", u"designer_cheap"),                Restart, 13, u""),
    Resets(Text("Product", "product", u"product_cheap"),                   Restart, 14, u""),
    Resets(Text("Office", "office", u""),                                  Restart, 15, u""),
    Resets(Text("Assistant", "assistant", u"assistant_cheap"),             Restart, 16, u""),
    Resets(Text("Lawyer", "lawyer", u"lawyer_cheap"),                      Restart, 17, u""),
    Resets(Integer("Diamonds", "diamonds"),                                Erase, 4),
    Resets(Integer("LaunchFirstTime", "launchFirstTime"),                  Erase, 19),
    Resets(Integer("Review", "review"),                                    Erase, 20),
};
// clang-format on

const SavedKey& At(Index index) {
  // No bounds check: the index has to be one of the enumerators above.
  return TheKeys[index];
}

} // namespace

// Builds an object with no store, on which every property reads as its default.
SavedData::SavedData() : SavedData(nullptr) {}

// The first object becomes the shared instance; a later one asks for its own destruction and
// leaves the instance pointer alone.
SavedData::SavedData(std::shared_ptr<Platform::IPreferences> prefs) : prefs(std::move(prefs)) {
  if (instance == nullptr) {
    instance = this;
  } else {
    Destroy();
  }
  DontDestroyOnLoad();
}

SavedData::~SavedData() {
  // A surplus object must not clear the pointer to the one in use.
  if (instance == this) {
    instance = nullptr;
  }
}

// The table is a static constant, so the reference stays valid after this object is gone.
const std::array<SavedKey, 21>& SavedData::Keys() {
  return TheKeys;
}

std::int32_t SavedData::ReadInteger(const SavedKey& key) const {
  return prefs != nullptr ? prefs->GetInt(key.key, key.integerDefault) : key.integerDefault;
}

float SavedData::ReadFloat(const SavedKey& key) const {
  return prefs != nullptr ? prefs->GetFloat(key.key, key.floatDefault) : key.floatDefault;
}

// The default is copied into a string because the store's GetString takes a string and not a view.
std::u16string SavedData::ReadText(const SavedKey& key) const {
  std::u16string fallback(key.textDefault);
  return prefs != nullptr ? prefs->GetString(key.key, fallback) : fallback;
}

void SavedData::WriteInteger(const SavedKey& key, std::int32_t value) {
  if (prefs != nullptr) {
    prefs->SetInt(key.key, value);
  }
}

void SavedData::WriteFloat(const SavedKey& key, float value) {
  if (prefs != nullptr) {
    prefs->SetFloat(key.key, value);
  }
}

void SavedData::WriteText(const SavedKey& key, std::u16string_view value) {
  if (prefs != nullptr) {
    prefs->SetString(key.key, value);
  }
}

// Chooses the reader by the row's type, for callers that walk the table instead of naming a
// property.
SavedValue SavedData::Read(const SavedKey& key) const {
  switch (key.type) {
  case SavedKey::Type::Integer:
    return ReadInteger(key);
  case SavedKey::Type::Float:
    return ReadFloat(key);
  case SavedKey::Type::Text:
    // Text leaves the switch for the return at the end, so the function returns a value on every
    // path.
    break;
  }
  return ReadText(key);
}

// The value must hold exactly the type of the row. An int32 5 for Rating, a float row, is dropped
// without a conversion or a message.
void SavedData::Write(const SavedKey& key, const SavedValue& value) {
  if (key.type == SavedKey::Type::Integer && std::holds_alternative<std::int32_t>(value)) {
    WriteInteger(key, std::get<std::int32_t>(value));
  } else if (key.type == SavedKey::Type::Float && std::holds_alternative<float>(value)) {
    WriteFloat(key, std::get<float>(value));
  } else if (key.type == SavedKey::Type::Text && std::holds_alternative<std::u16string>(value)) {
    WriteText(key, std::get<std::u16string>(value));
  }
}

// clang-format off
std::u16string SavedData::Level() const { return ReadText(At(LevelKey)); }
// Like the setters below, this is a store write of its own. With the web preferences each one
// outside a group rewrites the whole storage entry, so several related changes are better made
// inside a Group.
void SavedData::Level(std::u16string_view value) { WriteText(At(LevelKey), value); }
std::u16string SavedData::Name() const { return ReadText(At(NameKey)); }
void SavedData::Name(std::u16string_view value) { WriteText(At(NameKey), value); }
std::int32_t SavedData::Money() const { return ReadInteger(At(MoneyKey)); }
void SavedData::Money(std::int32_t value) { WriteInteger(At(MoneyKey), value); }
float SavedData::Rating() const { return ReadFloat(At(RatingKey)); }
void SavedData::Rating(float value) { WriteFloat(At(RatingKey), value); }
std::int32_t SavedData::Audience() const { return ReadInteger(At(AudienceKey)); }
void SavedData::Audience(std::int32_t value) { WriteInteger(At(AudienceKey), value); }
std::int32_t SavedData::Subscribers() const { return ReadInteger(At(SubscribersKey)); }
void SavedData::Subscribers(std::int32_t value) { WriteInteger(At(SubscribersKey), value); }
std::u16string SavedData::Background() const { return ReadText(At(BackgroundKey)); }
void SavedData::Background(std::u16string_view value) { WriteText(At(BackgroundKey), value); }
std::u16string SavedData::Type() const { return ReadText(At(TypeKey)); }
void SavedData::Type(std::u16string_view value) { WriteText(At(TypeKey), value); }
std::u16string SavedData::Character() const { return ReadText(At(CharacterKey)); }
void SavedData::Character(std::u16string_view value) { WriteText(At(CharacterKey), value); }
// This row has no part in the resets, so its value survives both RemoveData and RemoveAllData.
std::u16string SavedData::ChoosingClothes() const { return ReadText(At(ChoosingClothesKey)); }
void SavedData::ChoosingClothes(std::u16string_view value) { WriteText(At(ChoosingClothesKey), value); }
std::u16string SavedData::Clothes() const { return ReadText(At(ClothesKey)); }
void SavedData::Clothes(std::u16string_view value) { WriteText(At(ClothesKey), value); }
std::u16string SavedData::SpeakingCharacter() const { return ReadText(At(SpeakingCharacterKey)); }
void SavedData::SpeakingCharacter(std::u16string_view value) { WriteText(At(SpeakingCharacterKey), value); }
// Reads dev_cheap while nothing is stored, but an empty text after a reset, since the reset stores
// an empty text and a stored value wins over the default. Designer, Product, Assistant and Lawyer
// behave the same way.
std::u16string SavedData::Developer() const { return ReadText(At(DeveloperKey)); }
void SavedData::Developer(std::u16string_view value) { WriteText(At(DeveloperKey), value); }
std::u16string SavedData::Designer() const { return ReadText(At(DesignerKey)); }
void SavedData::Designer(std::u16string_view value) { WriteText(At(DesignerKey), value); }
std::u16string SavedData::Product() const { return ReadText(At(ProductKey)); }
void SavedData::Product(std::u16string_view value) { WriteText(At(ProductKey), value); }
std::u16string SavedData::Office() const { return ReadText(At(OfficeKey)); }
void SavedData::Office(std::u16string_view value) { WriteText(At(OfficeKey), value); }
std::u16string SavedData::Assistant() const { return ReadText(At(AssistantKey)); }
void SavedData::Assistant(std::u16string_view value) { WriteText(At(AssistantKey), value); }
std::u16string SavedData::Lawyer() const { return ReadText(At(LawyerKey)); }
void SavedData::Lawyer(std::u16string_view value) { WriteText(At(LawyerKey), value); }
// Diamonds outlive a restart and go to 0 only in the full reset, as do LaunchFirstTime and Review.
std::int32_t SavedData::Diamonds() const { return ReadInteger(At(DiamondsKey)); }
void SavedData::Diamonds(std::int32_t value) { WriteInteger(At(DiamondsKey), value); }
std::int32_t SavedData::LaunchFirstTime() const { return ReadInteger(At(LaunchFirstTimeKey)); }
void SavedData::LaunchFirstTime(std::int32_t value) { WriteInteger(At(LaunchFirstTimeKey), value); }
std::int32_t SavedData::Review() const { return ReadInteger(At(ReviewKey)); }
void SavedData::Review(std::int32_t value) { WriteInteger(At(ReviewKey), value); }
// clang-format on

bool SavedData::RemoveData() {
  // Covers the 17 Restart rows.
  return Reset(false);
}

bool SavedData::RemoveAllData() {
  // Adds the 3 Erase rows, 20 in all. The keys are overwritten one by one and not deleted, so
  // other keys in the same store are left as they are.
  return Reset(true);
}

// The keys of the reset in their write order, from the table's reset column.
bool SavedData::Reset(bool erase) {
  // Pointers into the static table, so sorting moves no rows and the positions used by At stay
  // true.
  std::vector<const SavedKey*> keys;
  for (const SavedKey& key : TheKeys) {
    if (key.reset == SavedKey::Reset::Restart || (erase && key.reset == SavedKey::Reset::Erase)) {
      keys.push_back(&key);
    }
  }
  // The order numbers are all different, so the sort gives one definite sequence even though
  // std::sort is not stable.
  std::sort(keys.begin(), keys.end(),
            [](const SavedKey* a, const SavedKey* b) { return a->resetOrder < b->resetOrder; });
  // Opened before the first write, so that the store takes the reset as one change. If the
  // function is left before the commit, the destructor undoes what was written.
  Group group(*this);
  for (const SavedKey* key : keys) {
    switch (key->type) {
    case SavedKey::Type::Integer:
      // A plain 0, not the row's integerDefault.
      WriteInteger(*key, 0);
      break;
    case SavedKey::Type::Float:
      WriteFloat(*key, 0);
      break;
    case SavedKey::Type::Text:
      // The reset text and not the default: Level gets Start from both, while Lawyer gets an empty
      // text instead of lawyer_cheap.
      WriteText(*key, key->resetText);
      break;
    }
  }
  // False means the store did not keep the reset.
  return group.Commit();
}

// Groups nest if the store's groups do: in the web preferences an inner one writes nothing until
// the outermost commits.
SavedData::Group::Group(SavedData& data) : prefs(data.prefs) {
  if (prefs != nullptr) {
    prefs->BeginGroup();
  }
}

// Rolls back a group that was not committed. After Commit the pointer is null and nothing happens
// here.
SavedData::Group::~Group() {
  if (prefs != nullptr) {
    prefs->RollbackGroup();
  }
}

bool SavedData::Group::Commit() {
  if (prefs == nullptr) {
    return true; // no store: nothing to save
  }
  bool saved = prefs->CommitGroup();
  // Cleared whether or not the save worked, because the commit has already closed the group. A
  // rollback from the destructor would then hit an enclosing group, or none.
  prefs = nullptr;
  return saved;
}

} // namespace Orvanel::Story::JSON
