// The settings file: any bytes as orvanel.toml, read the way the game reads it at start.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/settings.hpp"
#include "platform/log.hpp"

namespace {

// The process id keeps fuzz processes running side by side off one another's file, and the static
// builds the path once, so a process reuses one file for its inputs.
std::filesystem::path File() {
  static const std::filesystem::path file =
      std::filesystem::temp_directory_path() /
      ("orvanel-fuzz-settings-" + std::to_string(getpid()) + ".toml");
  return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    // The inner block closes and so flushes the stream before Load opens the file; trunc drops
    // what a longer earlier input left.
    std::ofstream out(File(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  Orvanel::App::SettingsSources sources;
  sources.configFile = File();
  std::string error;
  Orvanel::App::Settings settings = Orvanel::App::Settings::Load(sources, error);
  (void)settings.GetString("locale");
  return 0;
}
