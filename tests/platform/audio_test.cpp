// Music is found by name in the assets' music folder, and a name is a key, never a path.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/audio.hpp"

namespace Orvanel::Platform {
namespace {

TEST(SilentAudio, FindsMusicByKeyAndRefusesPaths) {
  namespace fs = std::filesystem;
  // The process id in the name keeps test processes that run side by side out of each other's
  // folder.
  fs::path root = fs::temp_directory_path() / ("orvanel-audio-" + std::to_string(::getpid()));
  fs::create_directories(root / "music" / "sub");
  fs::create_directories(root / "pictures");
  // The sub, hidden and outside files really exist, so a false answer for them below means the
  // name was refused, while rooftop is simply a missing file.
  for (const char* file : {"music/harbour.ogg", "music/Café Nord.ogg", "music/sub/deep.ogg",
                           "music/.hidden.ogg", "pictures/outside.ogg"}) {
    // The stream is a temporary, closed at the end of the statement, so each file is complete
    // before SilentAudio is made.
    std::ofstream(root / fs::u8path(file)) << "OggS";
  }
  SilentAudio audio(root);
  struct Case {
    const char* name;
    bool found;
  };
  for (const Case& c : {Case{"harbour", true}, Case{"Café Nord", true}, Case{"rooftop", false},
                        Case{"", false}, Case{"sub/deep", false}, Case{".hidden", false},
                        Case{"../pictures/outside", false}, Case{"..", false}}) {
    EXPECT_EQ(audio.HasMusic(c.name), c.found) << c.name;
  }
  fs::remove_all(root);
}

} // namespace
} // namespace Orvanel::Platform
