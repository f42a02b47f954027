#include "app/save_commands.hpp"

#include <nlohmann/json.hpp>

#include <istream>
#include <ostream>

#include "platform/sqlite/sqlite_backlog_store.hpp"
#include "platform/sqlite/sqlite_endings_store.hpp"
#include "platform/text.hpp"
#include "save/saved_data.hpp"

namespace Orvanel::App {
namespace {

using Story::JSON::SavedData;
using Story::JSON::SavedKey;
using Story::JSON::SavedValue;

// Floats printed as floats: the shortest text that reads back as the same 32-bit value.
using SaveJson = nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool,
                                      std::int64_t, std::uint64_t, float>;

SaveJson ToJson(const SavedValue& value) {
  if (const auto* whole = std::get_if<std::int32_t>(&value)) {
    return *whole;
  }
  if (const auto* real = std::get_if<float>(&value)) {
    return *real; // NaN and infinities have no JSON form and print as null
  }
  return Platform::ToUtf8(std::get<std::u16string>(value));
}

bool Confirmed(const std::filesystem::path& dataDir, std::istream& in, std::ostream& out) {
  out << "Erase all saved progress in " << dataDir.string()
      << " (position, statistics, hires, diamonds, endings found)? This cannot be undone. Type "
         "\"yes\" to erase: "
      << std::flush;
  std::string answer;
  if (!std::getline(in, answer)) {
    out << "\n";
    return false;
  }
  while (!answer.empty() && (answer.back() == '\r' || answer.back() == ' ')) {
    answer.pop_back();
  }
  return answer == "yes";
}

} // namespace

std::optional<SaveStore> OpenSaveStore(const std::filesystem::path& dataDir, std::string& error) {
  SaveStore store;
  store.folder = Platform::DataFolder::Open(dataDir, error);
  if (store.folder == nullptr) {
    return std::nullopt;
  }
  store.prefs = Platform::SqlitePreferences::Open(
      store.folder->File(Platform::SqlitePreferences::FileName), error);
  if (store.prefs == nullptr) {
    return std::nullopt;
  }
  return store;
}

int ShowSave(const std::filesystem::path& dataDir, std::ostream& out, std::ostream& err) {
  std::string error;
  auto store = OpenSaveStore(dataDir, error);
  if (!store) {
    err << "orvanel: " << error << "\n";
    return 2;
  }
  SavedData saved(store->prefs);
  SaveJson shown = SaveJson::object();
  for (const SavedKey& key : SavedData::Keys()) {
    shown[std::string(key.key)] = ToJson(saved.Read(key));
  }
  out << shown.dump(2, ' ', false, nlohmann::detail::error_handler_t::replace) << "\n";
  return 0;
}

int EraseProgress(const std::filesystem::path& dataDir, bool yes, std::istream& in,
                  std::ostream& out, std::ostream& err) {
  std::string error;
  auto store = OpenSaveStore(dataDir, error);
  if (!store) {
    err << "orvanel: " << error << "\n";
    return 2;
  }
  if (!yes && !Confirmed(store->folder->Path(), in, out)) {
    out << "Nothing erased (answer \"yes\", or pass --yes, to erase).\n";
    return 1;
  }
  SavedData saved(store->prefs);
  Platform::SqliteEndingsStore endings(store->prefs);
  Platform::SqliteBacklogStore backlog(store->prefs);
  SavedData::Group group(saved);
  bool erased = saved.RemoveAllData();
  erased = endings.Clear() && erased;
  erased = backlog.Clear() && erased;
  if (!erased || !group.Commit()) {
    err << "orvanel: could not erase the saved progress in " << store->folder->Path().string()
        << "; it is unchanged\n";
    return 2;
  }
  out << "Erased all saved progress in " << store->folder->Path().string() << ".\n";
  return 0;
}

} // namespace Orvanel::App
