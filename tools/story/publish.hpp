#pragma once
// The author tool's way from a story to readers: `publish` writes a web game to upload and a
// desktop game to hand out; `compact` writes the story alone in the compact form readers load.
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

namespace Orvanel::Tools {

class PublishCommand {
public:
  explicit PublishCommand(CLI::App& app);
  // The exit code of the command the command line asked for, or nothing for another command.
  std::optional<int> Run() const;

private:
  int Publish() const;
  int Compact() const;

  CLI::App* publish = nullptr;
  CLI::App* compact = nullptr;

  std::string story;
  std::optional<std::string> info;
  std::optional<std::string> assets;
  std::optional<std::string> title;
  std::optional<std::string> icon;
  std::optional<std::string> web;
  std::optional<std::string> desktop;
  std::optional<std::string> webProgram;
  std::optional<std::string> output;
  bool zip = false;
  bool tar = false;
  bool force = false;
};

} // namespace Orvanel::Tools
