#pragma once
// The game's settings: each declared once with a dotted name, a type and a default, then taken
// from, in rising precedence: the built-in default < `orvanel.toml` (the data folder's, or the file
// `--config FILE` names) < the settings panel's choices (reader_settings.toml in the data
// folder) < the environment (`ORVANEL_ADS_FILL_RATE` for `ads.fill_rate`) < the command line
// (`--set ads.fill_rate=0`). An activated remote configuration ranks between the panel's choices
// and the environment (see ApplyRemoteValues).
//
// In the file a setting is `[ads] fill_rate = 0.5` (or `ads.fill_rate = 0.5`); a double setting
// takes an integer too. From the environment and the command line values are text: bools are
// true/false (or 1/0), numbers are read without the locale. An unknown name or a malformed value
// in the file or on the command line is an error naming the key and its source. In the
// environment, ORVANEL_* variables that name no setting are only logged: the environment is shared
// with everything else the player runs.
//
// `analytics.api_key` is a secret: nothing here prints its value (Display and Describe mask it,
// error messages never quote it). Addresses are shown without user information and query.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Orvanel::App {

enum class SettingType { Bool, Int, Double, String };

using SettingValue = std::variant<bool, std::int64_t, double, std::string>;

struct SettingDeclaration {
  std::string_view name; // dotted: "ads.fill_rate"
  SettingType type;
  SettingValue defaultValue;
  std::string_view meaning;
  bool secret = false;
  std::optional<double> min; // inclusive bounds for numbers
  std::optional<double> max;
};

// Every setting the game has, in a stable order.
const std::vector<SettingDeclaration>& DeclaredSettings();

// The settings panel keeps the player's choices (the ui.* settings it shows) in this file of the
// data folder; they count over orvanel.toml and under the environment and the command line.
inline constexpr std::string_view ReaderChoicesFile = "reader_settings.toml";
bool IsReaderChoice(std::string_view name);

// "ads.fill_rate" -> "ORVANEL_ADS_FILL_RATE".
std::string EnvironmentName(std::string_view name);

struct SettingsSources {
  std::filesystem::path dataDir; // where orvanel.toml is looked for (optional file)
  std::optional<std::filesystem::path> configFile; // --config FILE: must exist
  std::map<std::string, std::string> environment;  // only ORVANEL_* entries matter
  std::vector<std::string> assignments;            // --set values, "name=value"

  // The ORVANEL_* variables of this process.
  static std::map<std::string, std::string> ProcessEnvironment();
};

class Settings {
public:
  // Every setting at its default.
  Settings();

  // The settings from all sources. On any error `error` holds one line per fault (each naming the
  // key and where it came from) and the result holds the defaults with whatever was valid.
  static Settings Load(const SettingsSources& sources, std::string& error);

  // Reading a name that is not declared is a programming fault: it logs and gives false/0/"".
  bool GetBool(std::string_view name) const;
  std::int64_t GetInt(std::string_view name) const;
  double GetDouble(std::string_view name) const;
  std::string GetString(std::string_view name) const;

  // Where the value came from: "default", "file /path/orvanel.toml", "environment ORVANEL_...",
  // "command line", or the origin given to Override.
  std::string Origin(std::string_view name) const;
  std::vector<std::string> Names() const;

  // The value as the player would write it; a secret shows as "********" (or "" when empty), an
  // address without its user information and query.
  std::string Display(std::string_view name) const;
  // "name = value  (origin)" for every setting, one a line, secrets masked.
  std::string Describe() const;

  // A later source (remote configuration) replaces a value. The text is read as the environment's
  // is; false with `error` naming the key when the name is unknown or the value malformed, and
  // then the setting keeps its value.
  bool Override(std::string_view name, std::string_view valueText, std::string_view origin,
                std::string& error);
  // The same with a typed value (an integer is taken for a number setting). Named apart so that
  // a string literal never turns into a bool.
  bool OverrideValue(std::string_view name, const SettingValue& value, std::string_view origin,
                     std::string& error);

private:
  struct Entry {
    const SettingDeclaration* declaration;
    SettingValue value;
    std::string origin;
  };
  const Entry* Find(std::string_view name) const;
  Entry* Find(std::string_view name);
  const SettingValue* Value(std::string_view name, SettingType type) const;

  std::vector<Entry> entries; // in declaration order
};

} // namespace Orvanel::App
