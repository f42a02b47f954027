// Decoding the demo's pictures (assets/pictures, every file once per iteration) with the game's
// decoder, DecodePicture (one whole-buffer inflate for the 8-bit RGB and RGBA pictures the game
// ships), against SDL_image, the general decoder it falls back on, in the same run. Prints both
// and the ratio, and the same for the two pictures of the demo's first passage (the apartment and
// the player), which the game decodes while the splash shows.
//
// Before timing, every picture is decoded both ways and compared byte for byte: a difference
// stops the program.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/assets.hpp"
#include "platform/sdl/picture_decoder.hpp"

namespace {

using Orvanel::Platform::DecodePicture;
using Orvanel::Platform::PictureLoad;
using Orvanel::Platform::Sdl::DecodeWithSdlImage;

std::filesystem::path PictureFolder() {
  return std::filesystem::path(ORVANEL_SOURCE_DIR) / "assets" / "pictures";
}

std::vector<std::filesystem::path> AllPictures() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(PictureFolder())) {
    if (entry.path().extension() == ".png") {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::filesystem::path> StartPictures() {
  return {PictureFolder() / "start_apartment.png", PictureFolder() / "you.png"};
}

void CheckSame(const std::vector<std::filesystem::path>& files) {
  for (const auto& file : files) {
    PictureLoad fast = DecodePicture(file, "bench");
    PictureLoad general = DecodeWithSdlImage(file, "bench");
    if (!fast.ok || !general.ok || fast.picture->width != general.picture->width ||
        fast.picture->height != general.picture->height ||
        fast.picture->rgba != general.picture->rgba) {
      std::fprintf(stderr, "%s: the decoders disagree\n", file.c_str());
      std::exit(1);
    }
  }
}

template <class Decode>
void DecodeAll(benchmark::State& state, const std::vector<std::filesystem::path>& files,
               Decode decode) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const auto& file : files) {
      PictureLoad load = decode(file, "bench");
      benchmark::DoNotOptimize(load.picture->rgba.data());
      bytes += load.picture->rgba.size();
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["pictures"] = static_cast<double>(files.size());
}

void BM_DemoPicturesSdlImage(benchmark::State& state) {
  DecodeAll(state, AllPictures(),
            [](const auto& file, const char* key) { return DecodeWithSdlImage(file, key); });
}
void BM_DemoPicturesDecodePicture(benchmark::State& state) {
  DecodeAll(state, AllPictures(),
            [](const auto& file, const char* key) { return DecodePicture(file, key); });
}
void BM_StartPicturesSdlImage(benchmark::State& state) {
  DecodeAll(state, StartPictures(),
            [](const auto& file, const char* key) { return DecodeWithSdlImage(file, key); });
}
void BM_StartPicturesDecodePicture(benchmark::State& state) {
  DecodeAll(state, StartPictures(),
            [](const auto& file, const char* key) { return DecodePicture(file, key); });
}

BENCHMARK(BM_DemoPicturesSdlImage)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_DemoPicturesDecodePicture)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_StartPicturesSdlImage)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_StartPicturesDecodePicture)->Unit(benchmark::kMillisecond)->MinTime(1);

class RatioReporter : public benchmark::ConsoleReporter {
public:
  std::map<std::string, double> millis;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      std::string name = run.benchmark_name();
      millis[name.substr(0, name.find('/'))] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatio(const char* what, const std::string& reference, const std::string& fast) const {
    auto general = millis.find(reference);
    auto game = millis.find(fast);
    if (general != millis.end() && game != millis.end()) {
      std::printf("%s: SDL_image %.2f ms, DecodePicture %.2f ms; SDL_image / DecodePicture = "
                  "%.2fx\n",
                  what, general->second, game->second, general->second / game->second);
    }
  }
};

} // namespace

int main(int argc, char** argv) {
  CheckSame(AllPictures());
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatio("the demo's pictures", "BM_DemoPicturesSdlImage",
                      "BM_DemoPicturesDecodePicture");
  reporter.PrintRatio("the first passage's two pictures", "BM_StartPicturesSdlImage",
                      "BM_StartPicturesDecodePicture");
  benchmark::Shutdown();
  return 0;
}
