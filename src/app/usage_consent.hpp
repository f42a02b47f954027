#pragma once
// The player's answer to the menu's "Share anonymous usage data", kept in the data folder
// (usage_consent.txt: "on" or "off") apart from the saved progress, so erasing progress leaves it
// as the player chose. Sharing needs both the setting analytics.enabled and the player's yes
// (a player who never answered counts as yes, as the setting's default does).
#include <filesystem>
#include <optional>
#include <string>

namespace Orvanel::App {

inline constexpr const char* UsageConsentFileName = "usage_consent.txt";

// The saved answer, or nothing when the player never answered; an answer that cannot be read
// counts as no.
std::optional<bool> ReadUsageConsent(const std::filesystem::path& dataFolder);
// Keeps the answer; returns an error text, empty on success.
std::string WriteUsageConsent(const std::filesystem::path& dataFolder, bool share);

} // namespace Orvanel::App
