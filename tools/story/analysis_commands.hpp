#pragma once
// The author tool's story analyses: map, playtest, explore and diff.
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

namespace Orvanel::Tools {

class AnalysisCommands {
public:
  explicit AnalysisCommands(CLI::App& app);
  // The exit code of the analysis the command line asked for, or nothing for another command.
  std::optional<int> Run() const;

private:
  CLI::App* map = nullptr;
  CLI::App* playtest = nullptr;
  CLI::App* explore = nullptr;
  CLI::App* diff = nullptr;

  std::string story;
  std::string newStory;
  std::optional<std::string> info;
  std::string format;
  std::optional<std::string> output;
  std::optional<std::string> routes;
  std::uint64_t runs = 1000;
  std::uint64_t seed = 1;
  std::uint32_t steps = 1000;
  std::size_t budget = 1000000;
};

} // namespace Orvanel::Tools
