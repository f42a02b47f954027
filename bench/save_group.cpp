// The save after a passage, on the durable setting the game uses (WAL, synchronous=FULL): the
// keys SaveLevel writes (position, cast, hires, office, the five statistics) as one group, against
// the same writes key by key, each its own transaction. Prints both and the ratio.
//
// The database lives in ORVANEL_BENCH_DIR when set, else in a fresh folder under the working
// directory: a tmpfs /tmp would make every sync free and the comparison meaningless.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "platform/sqlite/sqlite_preferences.hpp"
#include "save/saved_data.hpp"

namespace {

using Orvanel::Platform::SqlitePreferences;
using Orvanel::Story::JSON::SavedData;

std::filesystem::path BenchFolder() {
  const char* chosen = std::getenv("ORVANEL_BENCH_DIR");
  std::filesystem::path base = chosen != nullptr ? chosen : std::filesystem::current_path();
  std::string pattern = (base / "orvanel-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::exit(2);
  }
  return pattern;
}

struct Store {
  std::filesystem::path folder = BenchFolder();
  std::shared_ptr<SqlitePreferences> prefs;
  std::unique_ptr<SavedData> saved;

  Store() {
    std::string error;
    prefs = SqlitePreferences::Open(folder / SqlitePreferences::FileName, error);
    if (prefs == nullptr) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::exit(2);
    }
    saved = std::make_unique<SavedData>(prefs);
  }
  ~Store() {
    saved.reset();
    prefs.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

// What SaveLevel writes after a passage that names a background, an office, a character, clothes
// and all five hires: every optional write happens.
void SaveLevelWrites(SavedData& saved, int n) {
  saved.Level(u"Meeting with the investors");
  saved.Background(u"office");
  saved.Office(u"info_start_office_medium");
  saved.Character(u"designer");
  saved.Clothes(u"suit");
  saved.Designer(u"Teddy Orwin");
  saved.Product(u"product_medium");
  saved.Assistant(u"assistant_expensive");
  saved.Lawyer(u"lawyer_cheap");
  saved.Developer(u"dev_medium");
  saved.SpeakingCharacter(u"designer");
  saved.Money(1000 + n);
  saved.Diamonds(n % 50);
  saved.Audience(n);
  saved.Subscribers(n / 2);
  saved.Rating(static_cast<float>(n % 100));
}

void BM_SaveLevelAsOneGroup(benchmark::State& state) {
  Store store;
  int n = 0;
  for (auto _ : state) {
    SavedData::Group group(*store.saved);
    SaveLevelWrites(*store.saved, ++n);
    benchmark::DoNotOptimize(group.Commit());
  }
  state.counters["writes"] = 16;
}

void BM_SaveLevelKeyByKey(benchmark::State& state) {
  Store store;
  int n = 0;
  for (auto _ : state) {
    SaveLevelWrites(*store.saved, ++n);
  }
  state.counters["writes"] = 16;
}

BENCHMARK(BM_SaveLevelAsOneGroup)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_SaveLevelKeyByKey)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// Keeps each run's time per iteration so the ratio can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  std::map<std::string, double> microsPerSave;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // The family name, without arguments such as "/min_time:1.000".
      std::string name = run.benchmark_name();
      microsPerSave[name.substr(0, name.find('/'))] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto group = reporter.microsPerSave.find("BM_SaveLevelAsOneGroup");
  auto keys = reporter.microsPerSave.find("BM_SaveLevelKeyByKey");
  if (group != reporter.microsPerSave.end() && keys != reporter.microsPerSave.end()) {
    std::printf("one save as a group: %.1f us; key by key: %.1f us; key by key / group = %.1fx\n",
                group->second, keys->second, keys->second / group->second);
  }
  benchmark::Shutdown();
  return 0;
}
