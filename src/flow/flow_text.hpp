#pragma once
// Texts of the story controller: counters as the labels show them (plain decimal, a leading minus
// sign when negative), and the story file named in messages.
#include <cstdint>
#include <string>

#include "platform/text.hpp"
#include "story/loader.hpp"

namespace Orvanel::Story::ViewController::MainVC {

inline std::u16string DecimalText(std::int32_t value) {
  return Platform::ToUtf16(std::to_string(value));
}

// The story's file, for messages that tell the author which file to fix.
inline std::string StoryFileName() {
  if (JSON::Loader::instance == nullptr) {
    return "the story";
  }
  return JSON::Loader::instance->storyPath.empty() ? std::string("the story")
                                                   : JSON::Loader::instance->storyPath;
}

} // namespace Orvanel::Story::ViewController::MainVC
