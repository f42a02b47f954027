/*
 * Checks how settings are put together from declared defaults, a TOML file, the settings panel's
 * choices, environment variables and command-line assignments. A test fills the sources, calls
 * Load, and then looks at the values, the origin recorded for each one, and the error text. Faults
 * in the file, the environment or the assignments are gathered in that text rather than thrown,
 * and the setting concerned keeps a usable value. Milder problems, such as a bad panel choice, go
 * to the log instead, which tests read through a LogCapture opened before the load.
 */
#include <gtest/gtest.h>

#include <functional>

#include "../platform_prefs/temp_folder.hpp"
#include "app/settings.hpp"
#include "platform/log.hpp"

namespace Orvanel::App {
namespace {

using Platform::LogCapture;
using Testing::TempFolder;
using Testing::WriteWhole;

// Sources and error outlive a single Load, so a test that loads several times must reset whatever
// the previous round set. Each Load is expected to leave only its own faults in error.
class SettingsTest : public ::testing::Test {
protected:
  SettingsSources sources;
  TempFolder folder;
  std::string error;

  // Points the sources at a new, empty folder. Without a file in it, a load gives the defaults and
  // no error.
  SettingsTest() { sources.dataDir = folder.Path(); }
  std::filesystem::path DataFile() const { return folder / "orvanel.toml"; }
  Settings Load() { return Settings::Load(sources, error); }
};

TEST_F(SettingsTest, DefaultsWithoutAnySource) {
  Settings settings = Load();
  EXPECT_EQ(error, "");
  EXPECT_EQ(settings.GetDouble("ads.load_delay"), 1.0);
  EXPECT_EQ(settings.GetDouble("ads.fill_rate"), 1.0);
  EXPECT_EQ(settings.GetInt("ads.seed"), 0);
  EXPECT_EQ(settings.GetDouble("ads.duration"), 5.0);
  EXPECT_EQ(settings.GetString("ads.diamond_unit"), "house-diamond-1");
  EXPECT_EQ(settings.GetString("remote_config.url"), "");
  EXPECT_EQ(settings.GetDouble("remote_config.timeout"), 3.0);
  EXPECT_EQ(settings.GetString("analytics.endpoint"), "");
  EXPECT_EQ(settings.GetString("analytics.api_key"), "");
  EXPECT_EQ(settings.GetInt("analytics.batch_size"), 20);
  EXPECT_TRUE(settings.GetBool("analytics.enabled"));
  EXPECT_FALSE(settings.GetBool("analytics.upload_backlog"));
  EXPECT_FALSE(settings.GetBool("analytics.allow_insecure"));
  EXPECT_EQ(settings.GetInt("analytics.max_events"), 10000);
  EXPECT_EQ(settings.GetInt("analytics.max_age_days"), 30);
  EXPECT_TRUE(settings.GetBool("review.available"));
  EXPECT_EQ(settings.GetString("pages.terms"), "");
  EXPECT_EQ(settings.GetString("pages.privacy"), "");
  EXPECT_EQ(settings.GetString("locale"), "");
  EXPECT_FALSE(settings.GetBool("game.dev"));
  EXPECT_EQ(settings.GetInt("assets.picture_cache_mib"), 96);
  EXPECT_TRUE(settings.GetBool("ui.show_costs"));
  EXPECT_EQ(settings.GetDouble("ui.text_scale"), 1.0);
  EXPECT_FALSE(settings.GetBool("ui.fast_transitions"));
  EXPECT_TRUE(settings.GetBool("ui.key_hints"));
  EXPECT_FALSE(settings.GetBool("ui.fullscreen"));
  // These checks cover settings that the list above does not name: each declared setting must be
  // present and, with no source set, come from its default.
  EXPECT_EQ(settings.Names().size(), DeclaredSettings().size());
  for (const std::string& name : settings.Names()) {
    EXPECT_EQ(settings.Origin(name), "default") << name;
  }
}

// Each source above the last sets the same setting; the highest present wins.
TEST_F(SettingsTest, PrecedenceIsDefaultThenFileThenEnvironmentThenCommandLine) {
  struct Case {
    const char* name;
    bool file;
    bool environment;
    bool commandLine;
    double expected;
    std::string origin;
  };
  // The value tells which source won, as each gives fill_rate a different one: 1.0 by default,
  // 0.25 in the file, 0.5 in the environment and 0 on the command line.
  const std::vector<Case> cases = {
      {"default", false, false, false, 1.0, "default"},
      {"file", true, false, false, 0.25, "file " + DataFile().string()},
      {"environment over file", true, true, false, 0.5, "environment ORVANEL_ADS_FILL_RATE"},
      {"environment alone", false, true, false, 0.5, "environment ORVANEL_ADS_FILL_RATE"},
      {"command line over all", true, true, true, 0.0, "command line"},
      {"command line over file", true, false, true, 0.0, "command line"},
  };
  for (const Case& c : cases) {
    // The folder is shared by all cases, so the file of the previous one must go. Removing a file
    // that is not there is no error.
    std::filesystem::remove(DataFile());
    if (c.file) {
      // The seed is set in the file and nowhere else, which lets the last check of the loop see
      // whether the file still counts when another source wins fill_rate.
      WriteWhole(DataFile(), "[ads]\nfill_rate = 0.25\nseed = 7\n");
    }
    sources.environment.clear();
    if (c.environment) {
      sources.environment["ORVANEL_ADS_FILL_RATE"] = "0.5";
    }
    sources.assignments.clear();
    if (c.commandLine) {
      sources.assignments.push_back("ads.fill_rate=0");
    }
    Settings settings = Load();
    EXPECT_EQ(error, "") << c.name;
    EXPECT_EQ(settings.GetDouble("ads.fill_rate"), c.expected) << c.name;
    EXPECT_EQ(settings.Origin("ads.fill_rate"), c.origin) << c.name;
    // Precedence works per setting, not per source. In "environment over file", fill_rate is 0.5
    // from the environment while seed is still 7 from the file.
    EXPECT_EQ(settings.GetInt("ads.seed"), c.file ? 7 : 0)
        << c.name << ": others keep their source";
  }
}

// The settings panel's choices count over the file and under the environment and command line;
// the file is the game's own, so a fault in it is logged and the rest of it still counts.
TEST_F(SettingsTest, ThePanelsChoicesSitBetweenTheFileAndTheEnvironment) {
  WriteWhole(DataFile(), "[ui]\ntext_scale = 0.9\nkey_hints = false\nfast_transitions = true\n");
  const auto chosen = folder / std::string(ReaderChoicesFile);
  // Of these choices only text_scale takes effect: 1.25 replaces the file's 0.9. key_hints loses
  // to the environment, fullscreen = 7 has the wrong type, and fill_rate does not belong to the
  // panel, so it stays at its default of 1.0.
  WriteWhole(chosen, "[ui]\ntext_scale = 1.25\nkey_hints = true\nfullscreen = 7\n"
                     "[ads]\nfill_rate = 0\n");
  sources.environment["ORVANEL_UI_KEY_HINTS"] = "false";
  LogCapture log;
  Settings settings = Load();
  EXPECT_EQ(error, "");
  EXPECT_EQ(settings.GetDouble("ui.text_scale"), 1.25);
  EXPECT_EQ(settings.Origin("ui.text_scale"), "settings panel " + chosen.string());
  EXPECT_FALSE(settings.GetBool("ui.key_hints")) << "the environment is over the panel";
  EXPECT_TRUE(settings.GetBool("ui.fast_transitions")) << "the file's, the panel has none";
  EXPECT_FALSE(settings.GetBool("ui.fullscreen")) << "a malformed choice is not taken";
  EXPECT_EQ(settings.GetDouble("ads.fill_rate"), 1.0) << "only the panel's own settings";
  EXPECT_TRUE(log.Contains("'ui.fullscreen' must be true or false"));
  EXPECT_TRUE(log.Contains("not a choice of the settings panel: 'ads.fill_rate'"));
}

TEST_F(SettingsTest, TheFileTakesTablesDottedKeysAndEveryType) {
  // The top-level keys come first because in TOML a key after a [table] header belongs to that
  // table. game.dev shows that a dotted key means the same as a key inside [game].
  WriteWhole(DataFile(), "locale = \"de-DE\"\n"
                         "game.dev = true\n"
                         "[ads]\nload_delay = 2\nduration = 0.5\ndiamond_unit = \"unit-2\"\n"
                         "[analytics]\nbatch_size = 50\n"
                         "[review]\navailable = false\n");
  Settings settings = Load();
  EXPECT_EQ(error, "");
  EXPECT_EQ(settings.GetString("locale"), "de-DE");
  EXPECT_TRUE(settings.GetBool("game.dev"));
  EXPECT_EQ(settings.GetDouble("ads.load_delay"), 2.0) << "an integer is fine for a number";
  EXPECT_EQ(settings.GetDouble("ads.duration"), 0.5);
  EXPECT_EQ(settings.GetString("ads.diamond_unit"), "unit-2");
  EXPECT_EQ(settings.GetInt("analytics.batch_size"), 50);
  EXPECT_FALSE(settings.GetBool("review.available"));
}

TEST_F(SettingsTest, ConfigFileReplacesTheDataFoldersFile) {
  WriteWhole(DataFile(), "locale = \"fr\"\n");
  WriteWhole(folder / "other.toml", "locale = \"it\"\n");
  // Both files exist and set locale. Getting "it" shows that the named file is read instead of the
  // data folder's own.
  sources.configFile = folder / "other.toml";
  EXPECT_EQ(Load().GetString("locale"), "it");

  // A file named explicitly must exist, while a missing orvanel.toml in the data folder is simply
  // no source.
  sources.configFile = folder / "missing.toml";
  Load();
  EXPECT_NE(error.find((folder / "missing.toml").string()), std::string::npos) << error;
}

// None of these may crash or hang the game: each is one error naming the file and the problem.
TEST_F(SettingsTest, AFileThatIsNoSettingsFileIsAnErrorNamingItAndTheProblem) {
  // make puts the faulty file, or folder, at the path it is given; problem is a fragment the error
  // must contain next to that path.
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    const char* problem;
  };
  // Grows to 100,001 characters: one "a" and 50,000 times ".a". Such a key would build a table
  // inside a table for each part, so it has to be refused by its number of parts.
  std::string deepKey = "a";
  for (int i = 0; i < 50'000; ++i) {
    deepKey += ".a";
  }
  const Case cases[] = {
      {"folder", [](const auto& p) { std::filesystem::create_directory(p); }, "is a folder"},
      {"dotted key of 50,000 parts", [&](const auto& p) { WriteWhole(p, deepKey + " = 1\n"); },
       ":1: a key of more than 32 dotted parts"},
      {"nested arrays",
       [](const auto& p) { WriteWhole(p, "locale = " + std::string(100'000, '[') + "\n"); },
       ":1: more than 32 nested"},
      {"a huge line",
       [](const auto& p) {
         WriteWhole(p, "# fine\nlocale = \"" + std::string(10'000, 'x') + "\"");
       },
       ":2: a line longer than"},
      {"too large", [](const auto& p) { WriteWhole(p, std::string(2 * 1024 * 1024, '\n')); },
       "bytes long"},
  };
  for (const Case& c : cases) {
    // Each case gets its own path, case-0, case-1 and so on, since the first one leaves a folder
    // behind that could not be written as a file. The index is a pointer difference, so c must
    // stay a reference into the array.
    std::filesystem::path file = folder / (std::string("case-") + std::to_string(&c - cases));
    c.make(file);
    sources.configFile = file;
    Load();
    EXPECT_NE(error.find(file.string()), std::string::npos) << c.name << ": " << error;
    EXPECT_NE(error.find(c.problem), std::string::npos) << c.name << ": " << error;
  }
  // Strings may hold dots and brackets freely.
  WriteWhole(folder / "fine.toml", "locale = \"" + std::string(40, '.') + std::string(40, '[') +
                                       "\" # " + std::string(40, '{') + "\n");
  // Its 40 dots, 40 brackets and 40 braces each exceed the limit of 32, but they stand in a string
  // or a comment and must not be counted.
  sources.configFile = folder / "fine.toml";
  // This load follows failed ones, so an empty error also shows that the earlier text was cleared.
  Load();
  EXPECT_TRUE(error.empty()) << error;
}

TEST_F(SettingsTest, UnknownAndMalformedSettingsAreErrorsNamingKeyAndSource) {
  // An empty file text means that no file is written. The environment and the assignments replace
  // those of the previous case entirely.
  struct Case {
    const char* name;
    std::string file;
    std::map<std::string, std::string> environment;
    std::vector<std::string> assignments;
    std::vector<std::string> fragments; // all must be in the error
  };
  // Errors about the file begin with its path followed by line and column: a key at the start of
  // the second line gives ":2:1".
  const std::string f = (std::filesystem::path(folder.Path()) / "orvanel.toml").string();
  // The fragments ask for the setting's name and, in many cases, the source, the offending value
  // or the allowed range. "nan" needs its own case because every ordered comparison with it is
  // false, so a check for "below the minimum or above the maximum" would let it through. The huge
  // seed, 9007199254740993, is just two above the limit, which a conversion through double could
  // blur.
  const std::vector<Case> cases = {
      {"unknown in file",
       "[ads]\nfil_rate = 1\n",
       {},
       {},
       {f + ":2:1", "unknown setting 'ads.fil_rate'"}},
      {"unknown table in file",
       "[sound]\nvolume = 1\n",
       {},
       {},
       {"unknown setting 'sound.volume'"}},
      {"wrong type in file",
       "[ads]\nfill_rate = \"half\"\n",
       {},
       {},
       {f + ":2:1", "'ads.fill_rate'", "from 0 to 1"}},
      {"out of range in file", "[ads]\nfill_rate = 1.5\n", {}, {}, {"'ads.fill_rate'", "1.5"}},
      {"bool as int in file", "game.dev = 1\n", {}, {}, {"'game.dev'", "true or false"}},
      {"array in file", "locale = [\"a\"]\n", {}, {}, {"'locale'"}},
      {"malformed TOML", "[ads\nfill_rate = 1\n", {}, {}, {f + ":1:", "malformed TOML"}},
      {"malformed environment",
       "",
       {{"ORVANEL_ANALYTICS_BATCH_SIZE", "many"}},
       {},
       {"ORVANEL_ANALYTICS_BATCH_SIZE", "'analytics.batch_size'", "'many'"}},
      {"zero batch", "", {{"ORVANEL_ANALYTICS_BATCH_SIZE", "0"}}, {}, {"from 1 to 100000"}},
      {"unknown --set",
       "",
       {},
       {"ads.speed=3"},
       {"--set ads.speed", "unknown setting 'ads.speed'"}},
      {"--set without value", "", {}, {"ads.seed"}, {"--set ads.seed", "name=value"}},
      {"malformed --set", "", {}, {"ads.seed=1.5"}, {"'ads.seed'", "whole number", "'1.5'"}},
      {"bool --set", "", {}, {"game.dev=yes"}, {"'game.dev'", "true or false"}},
      {"nan --set", "", {}, {"ads.duration=nan"}, {"'ads.duration'"}},
      {"huge --set", "", {}, {"ads.duration=1e300"}, {"'ads.duration'", "from 0 to 600"}},
      {"huge in file", "[ads]\nload_delay = 1e300\n", {}, {}, {"'ads.load_delay'", "1e+300"}},
      {"huge environment",
       "",
       {{"ORVANEL_ADS_SEED", "9007199254740993"}},
       {},
       {"'ads.seed'", "to 9007199254740991"}},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(DataFile());
    if (!c.file.empty()) {
      WriteWhole(DataFile(), c.file);
    }
    sources.environment = c.environment;
    sources.assignments = c.assignments;
    Settings settings = Load();
    EXPECT_FALSE(error.empty()) << c.name;
    for (const std::string& fragment : c.fragments) {
      EXPECT_NE(error.find(fragment), std::string::npos) << c.name << ": " << error;
    }
    // This holds for the cases that set fill_rate wrongly, "half" and 1.5, and for those that
    // spoil another setting: a fault leaves the default in place.
    EXPECT_EQ(settings.GetDouble("ads.fill_rate"), 1.0) << c.name << ": a bad value is not taken";
  }
}

// A number without bounds could be anything a file or a server says, even 1e300 seconds.
TEST(SettingDeclarations, EveryNumberHasARange) {
  for (const SettingDeclaration& d : DeclaredSettings()) {
    if (d.type == SettingType::Int || d.type == SettingType::Double) {
      // The bounds are tested for presence, not for their value: fill_rate has a minimum of 0 and
      // must still pass.
      EXPECT_TRUE(d.min && d.max) << d.name;
    }
  }
}

TEST_F(SettingsTest, EveryFaultIsReportedNotOnlyTheFirst) {
  WriteWhole(DataFile(), "[ads]\nfil_rate = 1\nseed = \"x\"\n");
  sources.assignments = {"nothing=1"};
  Load();
  // Three faults, the misspelt fil_rate, the text given for seed and the unknown assignment, are
  // joined by two line breaks, with none after the last.
  EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 2) << error;
}

TEST_F(SettingsTest, EnvironmentVariablesThatNameNoSettingAreOnlyLogged) {
  // An unknown name is an error in the file or in an assignment, but the environment may hold
  // variables meant for something else. One with the ORVANEL_ prefix is mentioned in the log, and
  // others, like HOME, are passed over in silence.
  sources.environment = {{"ORVANEL_LONG_CRASH_TEST", "1"}, {"HOME", "/home/p"}};
  Platform::LogCapture log;
  Settings settings = Load();
  EXPECT_EQ(error, "");
  EXPECT_TRUE(log.Contains("ORVANEL_LONG_CRASH_TEST"));
  EXPECT_FALSE(log.Contains("HOME"));
}

TEST_F(SettingsTest, EnvironmentNamesFollowTheDottedNames) {
  // The name is put in capitals, its dots become underscores and ORVANEL_ goes in front. Dots and
  // underscores end up alike, so a variable cannot be turned back into a setting's name from its
  // text alone.
  EXPECT_EQ(EnvironmentName("ads.fill_rate"), "ORVANEL_ADS_FILL_RATE");
  EXPECT_EQ(EnvironmentName("locale"), "ORVANEL_LOCALE");
  sources.environment = {{"ORVANEL_GAME_DEV", "true"},
                         {"ORVANEL_LOCALE", "sv"},
                         {"ORVANEL_ADS_SEED", "-12"},
                         {"ORVANEL_ADS_LOAD_DELAY", "0.125"}};
  Settings settings = Load();
  EXPECT_EQ(error, "");
  EXPECT_TRUE(settings.GetBool("game.dev"));
  EXPECT_EQ(settings.GetString("locale"), "sv");
  EXPECT_EQ(settings.GetInt("ads.seed"), -12);
  // 0.125 is a power of two and has an exact binary form, so comparing for equality is sound.
  EXPECT_EQ(settings.GetDouble("ads.load_delay"), 0.125);
}

TEST_F(SettingsTest, TheApiKeyIsNeverPrinted) {
  const std::string key = "sk-live-0123456789";
  sources.environment = {{"ORVANEL_ANALYTICS_API_KEY", key}};
  Settings settings = Load();
  // The code that needs the key gets it whole; the masking applies to Display and Describe.
  EXPECT_EQ(settings.GetString("analytics.api_key"), key);
  // The mask is eight asterisks although the key has 18 characters, so it does not give away the
  // length.
  EXPECT_EQ(settings.Display("analytics.api_key"), "********");
  EXPECT_EQ(settings.Origin("analytics.api_key"), "environment ORVANEL_ANALYTICS_API_KEY");
  EXPECT_EQ(settings.Describe().find(key), std::string::npos);
  EXPECT_NE(settings.Describe().find("analytics.api_key = \"********\""), std::string::npos);

  // Nor in an error about it.
  WriteWhole(DataFile(), "[analytics]\napi_key = 12345678\n");
  // Leaves the file as the only source of the key. Its value is a number where text is required,
  // which forces an error about this very setting. Other errors quote the bad value, as with
  // 'many' for the batch size, but this one must leave it out.
  sources.environment.clear();
  Load();
  EXPECT_NE(error.find("'analytics.api_key'"), std::string::npos) << error;
  EXPECT_EQ(error.find("12345678"), std::string::npos) << error;
}

TEST_F(SettingsTest, OverrideReplacesAValueAndRecordsItsOrigin) {
  Settings settings = Load();
  std::string overrideError;
  // Override takes text and parses it, as an assignment would be; OverrideValue takes a value that
  // already has a type.
  EXPECT_TRUE(settings.Override("ads.fill_rate", "0.75", "remote configuration", overrideError));
  EXPECT_EQ(settings.GetDouble("ads.fill_rate"), 0.75);
  EXPECT_EQ(settings.Origin("ads.fill_rate"), "remote configuration");
  EXPECT_TRUE(settings.OverrideValue("analytics.batch_size", SettingValue{std::int64_t{5}},
                                     "remote", overrideError));
  EXPECT_EQ(settings.GetInt("analytics.batch_size"), 5);
  // A whole number is accepted for a setting of type double and converted, so 3 is read back as
  // 3.0.
  EXPECT_TRUE(settings.OverrideValue("ads.duration", SettingValue{std::int64_t{3}}, "remote",
                                     overrideError));
  EXPECT_EQ(settings.GetDouble("ads.duration"), 3.0);

  // Overrides obey the declared range, here 0 to 1, so a remote source cannot push a value past
  // it.
  EXPECT_FALSE(settings.Override("ads.fill_rate", "2", "remote", overrideError));
  EXPECT_NE(overrideError.find("'ads.fill_rate'"), std::string::npos);
  EXPECT_EQ(settings.GetDouble("ads.fill_rate"), 0.75) << "a refused override changes nothing";
  EXPECT_FALSE(settings.Override("nope", "1", "remote", overrideError));
  EXPECT_NE(overrideError.find("'nope'"), std::string::npos);
  // The typed form does not parse text: the string "true" is refused for a boolean, although
  // "true" is valid in the environment.
  EXPECT_FALSE(settings.OverrideValue("game.dev", SettingValue{std::string("true")}, "remote",
                                      overrideError));
}

TEST_F(SettingsTest, ReadingAnUndeclaredOrMistypedNameIsLoggedNotThrown) {
  // Built without Load, so what is read here does not depend on any source.
  Settings settings;
  Platform::LogCapture log;
  // The setting exists with a default of 1.0 but is a double, so reading it as an integer gives 0
  // rather than a converted 1. Each of the two wrong reads logs one error.
  EXPECT_EQ(settings.GetInt("ads.fill_rate"), 0);
  EXPECT_EQ(settings.GetString("no.such"), "");
  EXPECT_EQ(log.Errors().size(), 2U);
}

} // namespace
} // namespace Orvanel::App
