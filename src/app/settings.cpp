/*
 * Holds the table of declared settings and works out the value of each from several sources,
 * remembering where it came from. Load starts from the defaults and lays the settings file, the
 * settings panel's file, the environment and the --set assignments over them in that order, so a
 * later source wins. Texts go through ParseText and TOML values through FromToml, and both end in
 * Fit, which checks type and bounds before anything is stored. Faults are gathered instead of
 * ending the load, and the setting concerned keeps its earlier value. Override and OverrideValue
 * change a setting afterwards under the same checks.
 */
#include "app/settings.hpp"

#include <toml++/toml.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/settings_file_check.hpp"
#include "platform/log.hpp"
#include "platform/redact.hpp"

extern char** environ; // POSIX: the process environment

namespace Orvanel::App {
namespace {

// The length is fixed, so the mask does not tell how long the secret is.
constexpr std::string_view Masked = "********";

// The type comes from what the default value holds: 1.0 declares a Double, std::int64_t{20} an
// Int. The default must therefore be written in the type the getter asks for, because GetDouble on
// an Int setting logs an error and returns 0.
SettingDeclaration Declare(std::string_view name, SettingValue value, std::string_view meaning) {
  SettingType type = std::visit(
      [](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, bool>) {
          return SettingType::Bool;
        } else if constexpr (std::is_same_v<V, std::int64_t>) {
          return SettingType::Int;
        } else if constexpr (std::is_same_v<V, double>) {
          return SettingType::Double;
        } else {
          return SettingType::String;
        }
      },
      value);
  return {.name = name, .type = type, .defaultValue = std::move(value), .meaning = meaning};
}

// Both bounds are inclusive, and an empty one leaves that side open. The default itself is not
// checked against them, so it has to be chosen within them.
SettingDeclaration Bounded(SettingDeclaration d, std::optional<double> min,
                           std::optional<double> max) {
  d.min = min;
  d.max = max;
  return d;
}

// Keeps the value out of Display and out of the messages of Malformed. Display reads a secret as a
// string, so only String settings may be wrapped in this.
SettingDeclaration Secret(SettingDeclaration d) {
  d.secret = true;
  return d;
}

// One row makes a setting known to the files, the environment and --set alike. The order here is
// the order in which Describe and Names list them. Names must differ even after EnvironmentName
// has turned dots into underscores: "a.b_c" and "a_b.c" would share one variable.
std::vector<SettingDeclaration> MakeDeclarations() {
  using S = std::string;
  return {
      Bounded(Declare("ads.load_delay", 1.0, "seconds the house ad provider takes to load an ad"),
              0.0, 600.0),
      Bounded(Declare("ads.fill_rate", 1.0, "share of ad requests that get an ad, 0 to 1"), 0.0,
              1.0),
      Bounded(Declare("ads.seed", std::int64_t{0},
                      "seed of the ad provider's chance, 0 = from the clock"),
              -9007199254740991.0, 9007199254740991.0), // the whole numbers a double holds exactly
      Bounded(Declare("ads.duration", 5.0, "seconds a house ad runs"), 0.0, 600.0),
      Declare("ads.diamond_unit", S("house-diamond-1"), "ad unit of the free-diamond ad"),
      Declare("remote_config.url", S(""),
              "address of the remote configuration, empty = bundled assets/remote_config.json"),
      Bounded(Declare("remote_config.timeout", 3.0,
                      "seconds the remote configuration fetch may take in all, slow answers too"),
              0.1, 60.0),
      Declare("analytics.endpoint", S(""), "address analytics batches go to, empty = kept locally"),
      Secret(Declare("analytics.api_key", S(""), "key sent with analytics batches")),
      Bounded(Declare("analytics.batch_size", std::int64_t{20}, "events per analytics upload"), 1.0,
              100000.0),
      Declare("analytics.enabled", true,
              "record usage events at all (the menu's \"Share anonymous usage data\" too)"),
      Declare("analytics.upload_backlog", false,
              "also upload events recorded while no endpoint was set"),
      Declare("analytics.allow_insecure", false,
              "accept an http:// endpoint that is not on this machine (the API key goes in clear)"),
      Bounded(Declare("analytics.max_events", std::int64_t{10000}, "most events kept for upload"),
              1.0, 10000000.0),
      Bounded(Declare("analytics.max_age_days", std::int64_t{30}, "days an event is kept at most"),
              1.0, 3650.0),
      Declare("review.available", true, "whether the in-game rating dialog can be shown"),
      Declare("pages.terms", S(""),
              "terms of use address, empty = bundled assets/pages/terms.html"),
      Declare("pages.privacy", S(""),
              "privacy policy address, empty = bundled assets/pages/privacy.html"),
      Declare("locale", S(""),
              "culture of numbers shown to the player, empty = from the environment"),
      Declare("game.dev", false, "developer aids (auto-play, debug text)"),
      Bounded(Declare("ui.text_scale", 1.0, "size of passage and caption text: 0.9, 1 or 1.25"),
              0.9, 1.25),
      Declare("ui.fast_transitions", false, "passage changes play three times as fast"),
      Declare("ui.key_hints", true, "buttons show their keys (hidden after a touch)"),
      Declare("ui.fullscreen", false, "the window covers the whole screen (F11 toggles it)"),
      Declare("ui.show_costs", true, "the price chips on the choice buttons"),
      Bounded(Declare("assets.picture_cache_mib", std::int64_t{96},
                      "MiB of decoded pictures kept for reuse; pictures on screen always stay"),
              0.0, 65536.0),
      Declare("ui.high_contrast", false,
              "text and buttons at a contrast of 7:1 or more on opaque panels"),
      Bounded(Declare("ui.line_spacing", 1.0, "space between lines of text: 1, 1.25 or 1.5"), 1.0,
              1.5),
      Declare("ui.font", S("bundled"), "the font of the window: bundled or opendyslexic"),
      Declare("ui.reduce_motion", false, "the sway and the slides become short cross-fades"),
      Declare("ui.voice", false, "the story and the focused button read aloud (key V)"),
      Bounded(Declare("sound.music_volume", std::int64_t{60}, "percent of full volume for music"),
              0.0, 100.0),
      Bounded(Declare("sound.sounds_volume", std::int64_t{80},
                      "percent of full volume for the sounds of what the player does"),
              0.0, 100.0),
      Declare("sound.mute", false, "no music and no sounds, whatever the volumes"),
      Declare("sound.output", S("auto"),
              "where sound is heard: auto (the window), device (any front end) or none"),
      Bounded(Declare("story.max_mib", std::int64_t{1024},
                      "MiB a story or info book file may have at most; a larger one is refused"),
              1.0, 1048576.0),
  };
}

// The words follow "must be" in the messages, and Value uses them too when a setting is asked for
// by the wrong type.
std::string_view TypeWord(SettingType type) {
  switch (type) {
  case SettingType::Bool:
    return "true or false";
  case SettingType::Int:
    return "a whole number";
  case SettingType::Double:
    return "a number";
  case SettingType::String:
    break;
  }
  return "a text";
}

std::string NumberText(double value) {
  // Below 1e15 the cast to a 64-bit integer cannot overflow. NaN and infinity fail this test and
  // go on to to_chars.
  if (std::fabs(value) < 1e15 && value == std::floor(value)) {
    return std::to_string(static_cast<std::int64_t>(value)); // 100000, not 1e+05
  }
  // to_chars writes the shortest text that reads back as the same double, with a point in any
  // locale: 0.9 gives "0.9". Such a text is far shorter than 64 characters.
  std::array<char, 64> text{};
  auto result = std::to_chars(text.data(), text.data() + text.size(), value);
  return std::string(text.data(), result.ptr);
}

// Words the rule for a message, bounds included: ui.text_scale gives "a number from 0.9 to 1.25"
// and analytics.batch_size "a whole number from 1 to 100000".
std::string Expectation(const SettingDeclaration& d) {
  std::string text(TypeWord(d.type));
  if (d.min && d.max) {
    text += " from " + NumberText(*d.min) + " to " + NumberText(*d.max);
  } else if (d.min) {
    text += " of at least " + NumberText(*d.min);
  } else if (d.max) {
    text += " of at most " + NumberText(*d.max);
  }
  return text;
}

// Without bounds every number passes, NaN too, which is why the Double case of Fit tests for a
// finite number itself.
bool InRange(const SettingDeclaration& d, double number) {
  return (!d.min || number >= *d.min) && (!d.max || number <= *d.max);
}

// The value if it fits the declaration (type and bounds); an int is taken for a double.
std::optional<SettingValue> Fit(const SettingDeclaration& d, const SettingValue& value) {
  // A number or a truth value in quotes is still a text here, so batch_size = "20" in a TOML file
  // is refused. The one conversion is from a whole number to a double.
  switch (d.type) {
  case SettingType::Bool:
    if (std::holds_alternative<bool>(value)) {
      return value;
    }
    return std::nullopt;
  case SettingType::Int:
    if (const auto* whole = std::get_if<std::int64_t>(&value)) {
      // The bounds are doubles, so the number is compared as one. For ads.seed, 9007199254740993
      // rounds to 9007199254740992, which is still above the bound and refused.
      if (InRange(d, static_cast<double>(*whole))) {
        return value;
      }
    }
    return std::nullopt;
  case SettingType::Double: {
    double number = 0;
    if (const auto* real = std::get_if<double>(&value)) {
      number = *real;
    } else if (const auto* whole = std::get_if<std::int64_t>(&value)) {
      // TOML reads fill_rate = 1 as an integer, and this lets it count as 1.0.
      number = static_cast<double>(*whole);
    } else {
      return std::nullopt;
    }
    if (std::isfinite(number) && InRange(d, number)) {
      // Stored as a double even when an integer came in, since GetDouble takes exactly that
      // alternative out of the variant.
      return SettingValue{number};
    }
    return std::nullopt;
  }
  case SettingType::String:
    if (std::holds_alternative<std::string>(value)) {
      return value;
    }
    return std::nullopt;
  }
  return std::nullopt;
}

// Takes the text only if all of it is one number: "20ms" and "20 " leave characters over, and an
// Int stops at the point of "3.5". A number too large for the type comes back as an error code and
// is refused as well.
template <class Number> std::optional<Number> ParseNumber(std::string_view text) {
  // from_chars knows no leading plus sign, so it is dropped here. A lone "+" leaves an empty text,
  // which is refused below.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
  }
  Number number{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
    return std::nullopt;
  }
  return number;
}

// Text from the environment, the command line or an override, read without the locale.
std::optional<SettingValue> ParseText(const SettingDeclaration& d, std::string_view text) {
  std::optional<SettingValue> read;
  switch (d.type) {
  case SettingType::Bool:
    // Only these exact spellings count; "True" or "yes" leave the result empty, which the callers
    // report as malformed.
    if (text == "true" || text == "1") {
      read = true;
    } else if (text == "false" || text == "0") {
      read = false;
    }
    break;
  case SettingType::Int:
    if (auto whole = ParseNumber<std::int64_t>(text)) {
      read = *whole;
    }
    break;
  case SettingType::Double:
    if (auto real = ParseNumber<double>(text)) {
      read = *real;
    }
    break;
  case SettingType::String:
    // A text is taken as it stands, the empty one included, so an override can also clear a String
    // setting.
    read = std::string(text);
    break;
  }
  // The bounds are checked here as for file values. This also stops "inf" and "nan", which
  // from_chars reads as doubles.
  return read ? Fit(d, *read) : std::nullopt;
}

// `shown` is the value as its source wrote it; TOML values come with their own quotes.
std::string Malformed(const SettingDeclaration& d, std::string_view shown, bool quote = true) {
  // Value 2 for ads.fill_rate gives: setting 'ads.fill_rate' must be a number from 0 to 1, not
  // '2'. For a secret the last part is left out, so that the key does not end up in a log.
  std::string text = "setting '" + std::string(d.name) + "' must be " + Expectation(d);
  if (!d.secret) {
    text += quote ? ", not '" + std::string(shown) + "'" : ", not " + std::string(shown);
  }
  return text;
}

// Gives file:line:column, as in orvanel.toml:3:1.
std::string Where(const std::string& file, const toml::source_region& region) {
  return file + ":" + std::to_string(region.begin.line) + ":" + std::to_string(region.begin.column);
}

// value_exact does not convert between types, so the integer 1 stays an integer and is not taken
// for true. Whether it suits the setting is left to Fit.
std::optional<SettingValue> FromToml(const toml::node& node) {
  if (auto b = node.value_exact<bool>()) {
    return SettingValue{*b};
  }
  if (auto i = node.value_exact<std::int64_t>()) {
    return SettingValue{*i};
  }
  if (auto f = node.value_exact<double>()) {
    return SettingValue{*f};
  }
  if (auto s = node.value_exact<std::string>()) {
    return SettingValue{*s};
  }
  return std::nullopt; // dates, arrays: no setting takes them
}

// Writes the node back as TOML, so a string already has its quotes; the callers pass false for
// Malformed's quote.
std::string TomlShown(const toml::node& node) {
  std::ostringstream text;
  node.visit([&text](const auto& n) { text << n; });
  return text.str();
}

// Load uses two of these: one for faults that reach its caller, and one for the settings panel's
// file, whose faults are only logged.
struct Collector {
  std::vector<std::string> errors;
  void Add(std::string line) { errors.push_back(std::move(line)); }
};

} // namespace

const std::vector<SettingDeclaration>& DeclaredSettings() {
  // Built once, at the first call. Each Settings object keeps pointers to these elements, so the
  // list must not change afterwards.
  static const std::vector<SettingDeclaration> declarations = MakeDeclarations();
  return declarations;
}

// "ads.fill_rate" becomes ORVANEL_ADS_FILL_RATE. The cast to unsigned char matters because toupper
// is undefined for negative values.
std::string EnvironmentName(std::string_view name) {
  std::string text = "ORVANEL_";
  for (char c : name) {
    text += c == '.' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return text;
}

std::map<std::string, std::string> SettingsSources::ProcessEnvironment() {
  std::map<std::string, std::string> found;
  // environ itself may be null, as after clearenv, so it is tested along with the end of the list.
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string_view text = *entry;
    auto equals = text.find('=');
    if (equals != std::string_view::npos && text.substr(0, equals).starts_with("ORVANEL_")) {
      // Split at the first equals sign, so a value may contain more of them. If a variable occurs
      // twice, emplace keeps the first.
      found.emplace(text.substr(0, equals), text.substr(equals + 1));
    }
  }
  return found;
}

// Every declared setting has an entry from the start, so the getters work without Load, and an
// unset value shows the origin "default".
Settings::Settings() {
  for (const SettingDeclaration& d : DeclaredSettings()) {
    entries.push_back({&d, d.defaultValue, "default"});
  }
}

// Gives null for an unknown name, which the callers test. The names are compared exactly, upper
// and lower case included.
const Settings::Entry* Settings::Find(std::string_view name) const {
  auto found = std::find_if(entries.begin(), entries.end(),
                            [name](const Entry& e) { return e.declaration->name == name; });
  return found != entries.end() ? &*found : nullptr;
}

Settings::Entry* Settings::Find(std::string_view name) {
  // Casting const away is sound here, because this overload is called on an object that is not
  // const.
  return const_cast<Entry*>(static_cast<const Settings&>(*this).Find(name));
}

namespace {

// Loads one TOML document into `settings` through `apply`; faults go to `collector`.
template <class Apply>
void LoadFile(const std::filesystem::path& path, bool required, Collector& collector,
              Apply&& apply) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    // A missing file counts as a fault only when it was asked for by name; the default files may
    // be absent.
    if (required) {
      collector.Add("cannot read settings file " + path.string() + ": no such file");
    }
    return;
  }
  std::string problem;
  std::optional<std::string> read = ReadSettingsFile(path, problem);
  if (!read) {
    collector.Add(problem);
    return;
  }
  const std::string& content = *read;
  const std::string file = path.string();
  // This runs before the parser: a text it objects to is reported and never parsed.
  if (std::string tooMuch = CheckSettingsText(content, file); !tooMuch.empty()) {
    collector.Add(tooMuch);
    return;
  }
  toml::table document;
  try { // the library reports syntax errors by exception; they end here
    document = toml::parse(content, file);
  } catch (const toml::parse_error& fault) {
    // A syntax fault drops the whole file, while a fault in a single setting, found later by
    // apply, drops only that setting.
    collector.Add(Where(file, fault.source()) +
                  ": malformed TOML: " + std::string(fault.description()));
    return;
  }
  // Tables nest by the dotted name's parts: [ads] fill_rate is ads.fill_rate.
  auto walk = [&](auto&& self, const toml::table& table, const std::string& prefix) -> void {
    // The lambda gets itself as self, since it has no name to call itself by. The prefix grows
    // with each table, and only nodes that are not tables reach apply.
    for (const auto& [key, node] : table) {
      std::string name =
          prefix.empty() ? std::string(key.str()) : prefix + "." + std::string(key.str());
      if (const toml::table* inner = node.as_table()) {
        self(self, *inner, name);
        continue;
      }
      apply(name, node, Where(file, key.source()));
    }
  };
  walk(walk, document, "");
}

} // namespace

// Returns usable settings even when error is not empty: the faulty ones keep what an earlier
// source or the default gave them. Whether to go on is up to the caller.
Settings Settings::Load(const SettingsSources& sources, std::string& error) {
  Settings settings;
  Collector collector;

  // A given configFile replaces orvanel.toml in the data folder instead of adding to it, and then
  // it must exist.
  std::filesystem::path file =
      sources.configFile ? *sources.configFile : sources.dataDir / "orvanel.toml";
  bool fileRequired = sources.configFile.has_value();
  if (fileRequired || !sources.dataDir.empty()) {
    std::string origin = "file " + file.string();
    LoadFile(file, fileRequired, collector,
             [&](const std::string& name, const toml::node& node, const std::string& where) {
               Entry* entry = settings.Find(name);
               // An unknown name in the file is a fault, so a misspelt setting does not pass
               // unnoticed.
               if (entry == nullptr) {
                 collector.Add(where + ": unknown setting '" + name + "'");
                 return;
               }
               const SettingDeclaration& d = *entry->declaration;
               std::optional<SettingValue> read = FromToml(node);
               std::optional<SettingValue> fitted = read ? Fit(d, *read) : std::nullopt;
               if (!fitted) {
                 collector.Add(where + ": " + Malformed(d, TomlShown(node), false));
                 return;
               }
               entry->value = *fitted;
               entry->origin = origin;
             });
  }

  // What the player chose in the settings panel: over the file, under the environment and the
  // command line. The game writes this file; a fault in it is said, and the rest still counts.
  if (!sources.dataDir.empty()) {
    // A collector of its own keeps these faults out of error, so a damaged panel file cannot make
    // the load count as failed.
    Collector choices;
    std::filesystem::path chosen = sources.dataDir / ReaderChoicesFile;
    std::string origin = "settings panel " + chosen.string();
    LoadFile(chosen, false, choices,
             [&](const std::string& name, const toml::node& node, const std::string& where) {
               Entry* entry = settings.Find(name);
               std::optional<SettingValue> read = FromToml(node);
               // Only the settings of IsReaderChoice are taken, so this file cannot change others,
               // such as ads.fill_rate, even with a fitting value.
               if (entry == nullptr || !IsReaderChoice(name) || !read) {
                 choices.Add(where + ": not a choice of the settings panel: '" + name + "'");
                 return;
               }
               std::optional<SettingValue> fitted = Fit(*entry->declaration, *read);
               if (!fitted) {
                 choices.Add(where + ": " + Malformed(*entry->declaration, TomlShown(node), false));
                 return;
               }
               entry->value = *fitted;
               entry->origin = origin;
             });
    for (const std::string& line : choices.errors) {
      Platform::Log::Error(line + "; ignored");
    }
  }

  for (const auto& variableAndText : sources.environment) {
    const std::string& variable = variableAndText.first; // named: clang 14 cannot capture bindings
    const std::string& text = variableAndText.second;
    // The environment is handed in and need not come from ProcessEnvironment, so the prefix is
    // tested here as well.
    if (!variable.starts_with("ORVANEL_")) {
      continue;
    }
    auto entry =
        std::find_if(settings.entries.begin(), settings.entries.end(), [&](const Entry& e) {
          // The declared names are translated, not the variable: in ORVANEL_ADS_FILL_RATE one
          // cannot tell which underscore was a dot.
          return EnvironmentName(e.declaration->name) == variable;
        });
    if (entry == settings.entries.end()) {
      // Unlike an unknown name in the file or after --set, this is no fault; the variable is only
      // noted in the log.
      Platform::Log::Info("environment " + variable + " names no setting; ignored");
      continue;
    }
    std::optional<SettingValue> read = ParseText(*entry->declaration, text);
    if (!read) {
      collector.Add("environment " + variable + ": " + Malformed(*entry->declaration, text));
      continue;
    }
    entry->value = *read;
    entry->origin = "environment " + variable;
  }

  // Taken in the order given, so the last assignment to a name wins.
  for (const std::string& assignment : sources.assignments) {
    auto equals = assignment.find('=');
    // Without an equals sign the whole text counts as the name, so a misspelt name is reported as
    // unknown before the missing value is.
    std::string name = assignment.substr(0, equals);
    Entry* entry = settings.Find(name);
    if (entry == nullptr) {
      std::string line = "--set " + name;
      line += ": unknown setting '" + name + "'";
      collector.Add(std::move(line));
      continue;
    }
    if (equals == std::string::npos) {
      collector.Add("--set " + name + ": expected name=value");
      continue;
    }
    // Everything after the first equals sign is the value, so an address with a query stays whole.
    // "locale=" gives an empty text, which a String setting accepts and the other types refuse.
    std::string_view text = std::string_view(assignment).substr(equals + 1);
    std::optional<SettingValue> read = ParseText(*entry->declaration, text);
    if (!read) {
      collector.Add("--set " + name + ": " + Malformed(*entry->declaration, text));
      continue;
    }
    entry->value = *read;
    entry->origin = "command line";
  }

  // An empty error therefore means that no fault was gathered. The faults are joined one to a
  // line, without a line break at the end.
  error.clear();
  for (const std::string& line : collector.errors) {
    error += (error.empty() ? "" : "\n") + line;
  }
  return settings;
}

// The getters all come through here. A wrong type is treated like an unknown name: it is logged
// and gives null. Since Declare and Fit keep the stored alternative equal to the declared type,
// the std::get in the getters cannot fail once this has passed.
const SettingValue* Settings::Value(std::string_view name, SettingType type) const {
  const Entry* entry = Find(name);
  if (entry == nullptr || entry->declaration->type != type) {
    Platform::Log::Error("settings: no " + std::string(TypeWord(type)) + " setting '" +
                         std::string(name) + "'");
    return nullptr;
  }
  return &entry->value;
}

bool Settings::GetBool(std::string_view name) const {
  const SettingValue* value = Value(name, SettingType::Bool);
  return value != nullptr && std::get<bool>(*value);
}

// Returns 0 for an unknown name or another type, which looks like a real 0; only the log tells
// them apart.
std::int64_t Settings::GetInt(std::string_view name) const {
  const SettingValue* value = Value(name, SettingType::Int);
  return value != nullptr ? std::get<std::int64_t>(*value) : 0;
}

// Does not convert: asked for an Int setting such as sound.music_volume, it logs an error and
// returns 0.0 instead of 60.0.
double Settings::GetDouble(std::string_view name) const {
  const SettingValue* value = Value(name, SettingType::Double);
  return value != nullptr ? std::get<double>(*value) : 0.0;
}

std::string Settings::GetString(std::string_view name) const {
  const SettingValue* value = Value(name, SettingType::String);
  return value != nullptr ? std::get<std::string>(*value) : std::string();
}

// Load asks this for each entry of the settings panel's file. A setting added to the panel must be
// listed here too, or its kept choice is ignored at the next launch.
bool IsReaderChoice(std::string_view name) {
  return name == "ui.text_scale" || name == "ui.fast_transitions" || name == "ui.key_hints" ||
         name == "ui.fullscreen" || name == "ui.show_costs" || name == "ui.high_contrast" ||
         name == "ui.line_spacing" || name == "ui.font" || name == "ui.reduce_motion" ||
         name == "ui.voice" || name == "sound.music_volume" || name == "sound.sounds_volume" ||
         name == "sound.mute";
}

// An empty origin means that there is no such setting, since every entry has one from the
// constructor on. RemoteMayOverride and ShowConfig rely on this.
std::string Settings::Origin(std::string_view name) const {
  const Entry* entry = Find(name);
  return entry != nullptr ? entry->origin : std::string();
}

std::vector<std::string> Settings::Names() const {
  std::vector<std::string> names;
  for (const Entry& entry : entries) {
    names.emplace_back(entry.declaration->name);
  }
  return names;
}

std::string Settings::Display(std::string_view name) const {
  const Entry* entry = Find(name);
  if (entry == nullptr) {
    return {};
  }
  if (entry->declaration->secret) {
    // An unset secret shows as empty and a set one as the mask, so a reader can tell whether a key
    // is there without seeing it.
    return std::get<std::string>(entry->value).empty() ? std::string() : std::string(Masked);
  }
  return std::visit(
      [](const auto& v) -> std::string {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, bool>) {
          return v ? "true" : "false";
        } else if constexpr (std::is_same_v<V, std::int64_t>) {
          return std::to_string(v);
        } else if constexpr (std::is_same_v<V, double>) {
          return NumberText(v);
        } else {
          return Platform::RedactAddresses(
              v); // an address's user information or query may be a secret
        }
      },
      entry->value);
}

// Goes through Display, so secrets stay masked in this text. A line reads: ads.fill_rate = 1
// (default).
std::string Settings::Describe() const {
  std::string text;
  for (const Entry& entry : entries) {
    std::string shown = Display(entry.declaration->name);
    // The quotes make an empty text visible, as in locale = "", and tell the text "true" from a
    // truth value.
    if (entry.declaration->type == SettingType::String) {
      shown.insert(0, 1, '"').push_back('"');
    }
    text.append(entry.declaration->name).append(" = ").append(shown);
    text.append("  (").append(entry.origin).append(")\n");
  }
  return text;
}

// Does not compare sources: it replaces the value whatever set it. A caller that must respect the
// order asks first, as ApplyRemoteValues does with RemoteMayOverride.
bool Settings::Override(std::string_view name, std::string_view valueText, std::string_view origin,
                        std::string& error) {
  Entry* entry = Find(name);
  if (entry == nullptr) {
    error = std::string(origin) + ": unknown setting '" + std::string(name) + "'";
    return false;
  }
  // Parsed and checked before the entry is touched, so after a refusal both the value and its
  // origin are as before. On success error is left alone.
  std::optional<SettingValue> read = ParseText(*entry->declaration, valueText);
  if (!read) {
    error = std::string(origin) + ": " + Malformed(*entry->declaration, valueText);
    return false;
  }
  entry->value = *read;
  // Value and origin change together; otherwise Describe would name the wrong source and a later
  // remote value could be let in or kept out wrongly.
  entry->origin = origin;
  return true;
}

// The same for a value that already has a type, so no text is parsed: the string "true" does not
// fit a Bool here, though Override would read it as one.
bool Settings::OverrideValue(std::string_view name, const SettingValue& value,
                             std::string_view origin, std::string& error) {
  Entry* entry = Find(name);
  if (entry == nullptr) {
    error = std::string(origin) + ": unknown setting '" + std::string(name) + "'";
    return false;
  }
  std::optional<SettingValue> fitted = Fit(*entry->declaration, value);
  if (!fitted) {
    // States only what was expected and leaves out the refused value, so there is no secret to
    // hide.
    error = std::string(origin) + ": setting '" + std::string(name) + "' must be " +
            Expectation(*entry->declaration);
    return false;
  }
  entry->value = *fitted;
  entry->origin = origin;
  return true;
}

} // namespace Orvanel::App
