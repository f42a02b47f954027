// The game's UTF-8/UTF-16 codec against ICU's converters (u_strFromUTF8WithSub and
// u_strToUTF8WithSub, which replace bad bytes by the same rule) in the same run, on 4 MiB of
// ASCII prose (most of a story's text), of story prose with a few accented letters, a dash and an
// emoji a line, of Cyrillic prose (two bytes a letter) and of prose with bad bytes on every line.
// Prints each wall time and CPU time (the best of seven rounds of eight conversions), the ratio
// ICU / ours, and MISSED where the ratio is under its goal: 2 for ASCII to UTF-16 (the eight-byte
// path), 1.2 for the prose, 0.9 (never much slower than ICU) for the rest.
//
//   cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANEL_BENCH=ON
//   cmake --build build-release --target bench_text_codec && build-release/bin/bench_text_codec
//   taskset -c 0 build-release/bin/bench_text_codec     (the same on one processor)
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include <unicode/ustring.h>

#include "platform/utf.hpp"
#include "thread_cpu.hpp"

namespace {

using namespace Orvanel::Platform;

constexpr std::size_t Size = 4 << 20;
constexpr double Goal = 2.0;

std::string Repeat(std::string_view line) {
  std::string text;
  text.reserve(Size + line.size());
  while (text.size() < Size) {
    text += line;
  }
  return text;
}

std::u16string IcuToUtf16(std::string_view utf8) {
  std::u16string out(utf8.size() + 1, u'\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, utf8.data(),
                       static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &status);
  out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
  return out;
}

std::string IcuToUtf8(std::u16string_view utf16) {
  std::string out(utf16.size() * 3 + 1, '\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, utf16.data(),
                     static_cast<int32_t>(utf16.size()), 0xFFFD, nullptr, &status);
  out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
  return out;
}

double ThreadCpuSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct Timing {
  double wall = 0; // seconds, the best of the rounds
  double cpu = 0;
};

// The best of seven rounds of eight conversions: the least disturbed by the machine's other work.
Timing Time(const std::function<std::size_t()>& convert) {
  Timing best{1e9, 1e9};
  std::size_t sink = 0;
  for (int round = 0; round < 7; ++round) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ThreadCpuSeconds();
    for (int i = 0; i < 8; ++i) {
      sink += convert();
    }
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    best.wall = std::min(best.wall, wall);
    best.cpu = std::min(best.cpu, ThreadCpuSeconds() - cpuStart);
  }
  if (sink == 0) {
    std::printf("(nothing converted)\n");
  }
  return best;
}

bool Report(const char* name, const Timing& ours, const Timing& icu, double goal) {
  const double ratio = icu.wall / ours.wall;
  const bool missed = ratio < goal;
  std::printf("%-28s ours wall %6.2f ms CPU %6.2f ms, ICU wall %6.2f ms CPU %6.2f ms, "
              "ICU/ours %.2f (goal >= %.1f)%s\n",
              name, ours.wall * 1e3, ours.cpu * 1e3, icu.wall * 1e3, icu.cpu * 1e3, ratio, goal,
              missed ? " MISSED" : "");
  return !missed;
}

} // namespace

int main() {
  // The processors this run may use (taskset narrows them), not the machine's.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  const int processors =
      ::sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 0;
  std::printf("processors: %d of %u, text %zu MiB a conversion, 8 conversions a round\n",
              processors, std::thread::hardware_concurrency(), Size >> 20);
  const std::string prose =
      Repeat("She said \"wait\" and opened the door of the caf\xC3\xA9 \xE2\x80\x94 the light was "
             "already on, and Jean-No\xC3\xABl stood by the window. \xF0\x9F\x98\x80\n");
  const std::string ascii = Repeat(
      "She said \"wait\" and opened the door of the cafe - the light was already on, and Jean "
      "stood by the window.\n");
  const std::string cyrillic =
      Repeat("\xD0\x9E\xD0\xBD\xD0\xB0 \xD1\x81\xD0\xBA\xD0\xB0\xD0\xB7\xD0\xB0\xD0\xBB\xD0\xB0 "
             "\xC2\xAB\xD0\xBF\xD0\xBE\xD0\xB4\xD0\xBE\xD0\xB6\xD0\xB4\xD0\xB8\xC2\xBB.\n");
  const std::string broken = Repeat("A line with a bad byte \xC3( and a cut one \xE2\x82\n");

  bool met = true;
  struct Text {
    const char* name;
    const std::string* utf8;
    double goal;
  };
  for (const Text& text :
       {Text{"ASCII prose to UTF-16", &ascii, Goal}, Text{"story prose to UTF-16", &prose, 1.2},
        Text{"Cyrillic to UTF-16", &cyrillic, 0.9}, Text{"bad bytes to UTF-16", &broken, 0.9}}) {
    if (Utf::ToUtf16(*text.utf8) != IcuToUtf16(*text.utf8)) {
      std::printf("%s: the two disagree MISSED\n", text.name);
      met = false;
    }
    const Timing ours = Time([&] { return Utf::ToUtf16(*text.utf8).size(); });
    const Timing icu = Time([&] { return IcuToUtf16(*text.utf8).size(); });
    met = Report(text.name, ours, icu, text.goal) && met;
  }
  for (const Text& text :
       {Text{"ASCII prose to UTF-8", &ascii, 1.2}, Text{"story prose to UTF-8", &prose, 1.2},
        Text{"Cyrillic to UTF-8", &cyrillic, 0.9}}) {
    const std::u16string utf16 = IcuToUtf16(*text.utf8);
    const Timing ours = Time([&] { return Utf::ToUtf8(utf16).size(); });
    const Timing icu = Time([&] { return IcuToUtf8(utf16).size(); });
    met = Report(text.name, ours, icu, text.goal) && met;
  }
  std::printf("CPU of every thread:%s\n", ThreadCpu().c_str());
  return met ? 0 : 1;
}
