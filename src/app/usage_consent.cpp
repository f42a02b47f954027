/*
 * Stores one yes-or-no answer as a word in a small file and reads it back, keeping "no file"
 * distinct from "no".
 */
#include "app/usage_consent.hpp"

#include "platform/local/service_files.hpp"

namespace Orvanel::App {

std::optional<bool> ReadUsageConsent(const std::filesystem::path& dataFolder) {
  std::filesystem::path file = dataFolder / UsageConsentFileName;
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) {
    return std::nullopt;
  }
  std::string error;
  std::optional<std::string> text = Platform::Local::ReadWholeFile(file, error);
  if (!text) {
    return false; // an answer that cannot be read is not a yes
  }
  // Cuts at the first line ending, so "on\r\n" gives "on"; without one, find_first_of returns npos
  // and the whole text is compared. Other words, "ON" included, mean no.
  std::string word = text->substr(0, text->find_first_of("\r\n"));
  if (word == "on") {
    return true;
  }
  return false;
}

std::string WriteUsageConsent(const std::filesystem::path& dataFolder, bool share) {
  return Platform::Local::WriteFileAtomically(dataFolder / UsageConsentFileName,
                                              share ? "on\n" : "off\n");
}

} // namespace Orvanel::App
