// orvanel-story: shows an author what the game makes of a story export.
//   dump STORY                          the passage table as JSON
//   info INFOBOOK NAME                  the rows an info passage yields
//   check STORY [--info F] [--assets D] what to fix; exit 1 when anything is found
// Bad input (a missing file, text that is not a story export) is one message and exit 2.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "platform/text.hpp"
#include "story/info_engine.hpp"
#include "story/story_check.hpp"
#include "story/story_document.hpp"
#include "story/story_dump.hpp"
#include "story/story_parser.hpp"

namespace {

using namespace Orvanel;

constexpr int Clean = 0;
constexpr int Findings = 1;
constexpr int BadInput = 2;

struct Document {
  std::string text;
  std::optional<std::string> error;
};

Document Read(const std::string& path) {
  Story::FileText file = Story::ReadTextFile(path);
  if (!file.text) {
    return {.error = file.error};
  }
  return {.text = std::move(*file.text)};
}

int Fail(const std::string& message) {
  std::cerr << "orvanel-story: " << message << "\n";
  return BadInput;
}

int Dump(const std::string& storyPath) {
  Document story = Read(storyPath);
  if (story.error) {
    return Fail(*story.error);
  }
  Story::LoadedDocument loaded = Story::LoadDocument(story.text, storyPath);
  if (!loaded.ok()) {
    return Fail(loaded.error);
  }
  // The reader's strings live in the parsed document: the file's text can go before the table
  // is built, and the document before the dump is written, so they are never held all at once.
  std::string().swap(story.text);
  const std::shared_ptr<const Story::JSON::LevelTable> table =
      Story::BuildLevelTable(loaded.passages);
  loaded = Story::LoadedDocument();
  Story::WriteTable(*table, std::cout);
  std::cout.flush();
  if (!std::cout) {
    return Fail(storyPath + ": the dump could not be written in full");
  }
  return Clean;
}

int Info(const std::string& infoPath, const std::string& name) {
  const Document book = Read(infoPath);
  if (book.error) {
    return Fail(*book.error);
  }
  const Story::LoadedDocument loaded = Story::LoadDocument(book.text, infoPath);
  if (!loaded.ok()) {
    return Fail(loaded.error);
  }
  Story::JSON::Info::InfoEngine rows;
  rows.SetUpText(Platform::ToUtf16(name), loaded);
  std::cout << Story::DumpInfo(rows);
  return Clean;
}

int Check(const std::string& storyPath, const std::optional<std::string>& infoPath,
          const std::optional<std::string>& assets) {
  const Document story = Read(storyPath);
  if (story.error) {
    return Fail(*story.error);
  }
  const Story::StoryParse parse = Story::ParseStory(story.text, storyPath, true);
  if (!parse.table) {
    return Fail(parse.error);
  }
  Story::CheckInput input{
      .storyPath = storyPath, .table = parse.table.get(), .problems = &parse.problems};
  Document book;
  Story::LoadedDocument loadedBook;
  if (infoPath) {
    book = Read(*infoPath);
    if (book.error) {
      return Fail(*book.error);
    }
    loadedBook = Story::LoadDocument(book.text, *infoPath);
    if (!loadedBook.ok()) {
      return Fail(loadedBook.error);
    }
    input.infoPath = *infoPath;
    input.info = &loadedBook;
  }
  if (assets) {
    std::error_code error;
    if (!std::filesystem::is_directory(*assets, error)) {
      return Fail(*assets + ": the assets folder does not exist");
    }
    input.assets = std::filesystem::path(*assets);
  }
  const std::vector<std::string> findings = Story::CheckStory(input);
  for (const std::string& finding : findings) {
    std::cout << finding << "\n";
  }
  return findings.empty() ? Clean : Findings;
}

} // namespace

int main(int argc, char** argv) {
  CLI::App app{"What the game makes of a story export."};
  app.require_subcommand(1);

  std::string storyPath;
  std::string infoPath;
  std::string infoName;
  std::optional<std::string> checkInfo;
  std::optional<std::string> checkAssets;

  CLI::App* dump = app.add_subcommand("dump", "Print the passage table as JSON.");
  dump->add_option("STORY", storyPath, "The story export (JSON).")->required();

  CLI::App* info = app.add_subcommand("info", "Print the rows an info passage yields.");
  info->add_option("INFOBOOK", infoPath, "The info book export (JSON).")->required();
  info->add_option("NAME", infoName, "The name of the info passage.")->required();

  CLI::App* check = app.add_subcommand("check", "List what an author must fix; exit 1 if any.");
  check->add_option("STORY", storyPath, "The story export (JSON).")->required();
  check->add_option("--info", checkInfo, "The info book export, to check info links against.");
  check->add_option("--assets", checkAssets, "The assets folder, to check pictures against.");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error);
    return code == 0 ? Clean : BadInput;
  }

  if (*dump) {
    return Dump(storyPath);
  }
  if (*info) {
    return Info(infoPath, infoName);
  }
  return Check(storyPath, checkInfo, checkAssets);
}
