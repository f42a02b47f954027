/*
 * Turns a story and its info book into a web game, a desktop game or both, and can also write the
 * story alone in its compact form. Run picks the subcommand; Publish loads the documents, chooses
 * a source file for each picture, runs the author's check over that choice and then fills one Game
 * that both writers read. Each writer builds its game in an OutputFolder beside the requested name
 * and moves it into place with Finish, so a run that fails before then leaves an earlier game
 * standing. Archives are made last, from the finished folder.
 */
#include "publish.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/application.hpp"
#include "platform/assets.hpp"
#include "platform/text.hpp"
#include "publish_files.hpp"
#include "story/cast_tables.hpp"
#include "story/compact_story.hpp"
#include "story/info_engine.hpp"
#include "story/story_check.hpp"
#include "story/story_document.hpp"
#include "story/story_parser.hpp"

namespace Orvanel::Tools {

namespace fs = std::filesystem;

namespace {

// The process exit codes: 0 when the work is done, 1 when the check's errors stop a publish, 2
// when input is refused or something cannot be read or written.
constexpr int Clean = 0;
constexpr int Findings = 1;
constexpr int BadInput = 2;
// The compact story's file in a published game.
constexpr const char* StoryFile = "story-data.txt";
// Web hosts for games refuse an upload of more files than this.
constexpr std::size_t ZipFileLimit = 1000;

// Returning the exit code lets a caller print the message and leave in one statement, as in return
// Fail(error).
int Fail(const std::string& message) {
  std::cerr << "orvanel-story: " << message << "\n";
  return BadInput;
}

// Both parts are kept because both are used later: the check reads the text beside the parsed
// form, and an info book that is already a JSON export is published from its text as it stands.
struct Document {
  std::string text;
  Story::LoadedDocument loaded;
};

// Read and loaded, or a message naming the file.
std::optional<std::string> Load(const std::string& path, Story::DocumentKind kind, Document& out) {
  // The result is the error, so an empty optional means success and a caller tests for failure
  // with if (const auto error = Load(...)). On failure the contents of out are not to be used.
  Story::FileText file = Story::ReadTextFile(path);
  if (!file.text) {
    return file.error;
  }
  out.text = std::move(*file.text);
  out.loaded = Story::LoadDocument(out.text, path, kind);
  if (!out.loaded.ok()) {
    return out.loaded.error;
  }
  return std::nullopt;
}

// The picture keys a story and its info book can put on the screen, as the game resolves them:
// backgrounds, the chosen office's picture, portraits (every hire a role can show), the pictures
// of the info passages its choices open, and the player's own portrait, which the left slot
// always shows.
// With `everyInfoPassage`, the pictures of every info passage of the book (the check's view).
std::set<std::u16string> PicturesNamed(const Story::JSON::LevelTable& table,
                                       const Story::LoadedDocument* book,
                                       bool everyInfoPassage = false) {
  // The player's portrait goes in before any passage is looked at, so even an empty table yields
  // one key. Being a set, the result holds a key once however many passages name it.
  std::set<std::u16string> keys{std::u16string(Story::Cast::PlayerKey)};
  std::set<std::u16string> opened;
  // This pass also gathers the info passages that choices open; the book is read afterwards, when
  // that list is complete.
  for (std::size_t i = 0; i < table.size(); ++i) {
    const Story::JSON::LevelType& level = table[i];
    for (const std::u16string& info : level.info_link) {
      if (!info.empty()) {
        opened.insert(info);
      }
    }
    // An office that resolves adds its picture whatever the passage's background is.
    const auto office = Story::Cast::OfficeBackground(level.office);
    if (office) {
      keys.emplace(*office);
    }
    // OfficeBackgroundKey stands for the office's picture, so it is not a file to publish when the
    // office resolved or none is given. With an office that does not resolve, the key itself is
    // kept, so the name still appears among the pictures asked for. Any other non-empty background
    // is taken as it is.
    if (!level.background.empty() && (level.background != Story::Cast::OfficeBackgroundKey ||
                                      (!office && !level.office.empty()))) {
      keys.insert(level.background);
    }
    // For a known role the hires' names are the keys and the role's own name is not added. A role
    // with three tiers thus adds three portraits, while a character that is no role adds its own
    // name.
    if (const Story::Cast::RoleHires* role = Story::Cast::FindRole(level.character)) {
      for (const Story::Cast::HireTier& tier : role->tiers) {
        keys.emplace(tier.hireName);
      }
    } else if (!level.character.empty()) {
      keys.insert(level.character);
    }
  }
  // A null book leaves the keys of the story alone. A passage without a string name is skipped,
  // and so is one no choice opens, unless everyInfoPassage is set.
  if (book != nullptr) {
    for (const Platform::Json::Node passage : book->passages) {
      const std::optional<std::string_view> name = passage.Member("name").String();
      if (!name || (!everyInfoPassage && opened.count(Platform::ToUtf16(*name)) == 0)) {
        continue;
      }
      Story::JSON::Info::InfoEngine rows;
      rows.SetUpText(Platform::ToUtf16(*name), *book);
      // Indicator and Value are read as parallel lists: where row r is marked Image, the value at
      // the same r is the picture's key.
      for (std::size_t r = 0; r < rows.Indicator().size(); ++r) {
        if (rows.Indicator()[r] == u"Image") {
          keys.insert(rows.Value()[r]);
        }
      }
    }
  }
  return keys;
}

// The keys are file names without their extension, so office.png gives office. A folder that does
// not exist or cannot be opened gives an empty set, which is how an assets folder without
// pictures/ is accepted. The extension is compared exactly: office.PNG is not taken.
std::set<std::u16string> PicturesIn(const fs::path& folder) {
  std::set<std::u16string> keys;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (it->path().extension() == ".png" && it->is_regular_file()) {
      keys.insert(Platform::ToUtf16(it->path().stem().string()));
    }
  }
  return keys;
}

// Where each picture of the published game comes from.
struct Pictures {
  // Maps each key to the file that will be copied. A key has one source, so the author's picture
  // and the game's picture of the same name never both reach the published game.
  std::map<std::u16string, fs::path> chosen;
  std::vector<std::u16string> fallBack; // named by the story, not in --assets: the game's own
  std::vector<std::u16string> leftOut;  // in --assets or the story pictures of the game, unused
};

// Decides in two passes. Keys the story names are looked for in the author's folder first, then in
// the game's; a key in neither gets no entry. The game's own pictures follow and fill only keys
// still free. If the author has A, the game has A and B, and the story names both, A comes from
// the author and B from the game, with B noted in fallBack.
Pictures ChoosePictures(const std::set<std::u16string>& named,
                        const std::set<std::u16string>& gameOwn, const fs::path& gameFolder,
                        const std::optional<fs::path>& authorFolder) {
  Pictures pictures;
  const std::set<std::u16string> game = PicturesIn(gameFolder);
  // Without an author folder this set is empty, so every later test of author.count(key) also
  // guards the use of *authorFolder.
  const std::set<std::u16string> author =
      authorFolder ? PicturesIn(*authorFolder) : std::set<std::u16string>();
  const auto file = [](const fs::path& folder, const std::u16string& key) {
    return folder / (Platform::ToUtf8(key) + ".png");
  };
  for (const std::u16string& key : named) {
    // The key is about to become part of a path, so its form is tested before file() is used on
    // it.
    if (!Platform::IsValidAssetKey(key)) {
      continue; // the check says so
    }
    if (author.count(key) != 0) {
      pictures.chosen[key] = file(*authorFolder, key);
    } else if (game.count(key) != 0) {
      pictures.chosen[key] = file(gameFolder, key);
      if (authorFolder) {
        pictures.fallBack.push_back(key);
      }
    }
  }
  // These keys come from a listing of the game's picture folder, so its file is used without
  // another look. An author's picture of the same name still replaces it, and this pass adds
  // nothing to fallBack.
  for (const std::u16string& key : gameOwn) {
    if (pictures.chosen.count(key) == 0) {
      pictures.chosen[key] =
          author.count(key) != 0 ? file(*authorFolder, key) : file(gameFolder, key);
    }
  }
  // The author's unused keys are listed before the game's. The search in leftOut keeps a key that
  // both folders hold from being listed twice.
  for (const std::set<std::u16string>* offered : {&author, &game}) {
    for (const std::u16string& key : *offered) {
      if (pictures.chosen.count(key) == 0 &&
          std::find(pictures.leftOut.begin(), pictures.leftOut.end(), key) ==
              pictures.leftOut.end()) {
        pictures.leftOut.push_back(key);
      }
    }
  }
  return pictures;
}

// Works character by character on the input, so an ampersand it has just written is not escaped
// again: A & "B" becomes A &amp; &quot;B&quot;. Quotes are escaped too because the result is also
// put inside attribute values.
std::string HtmlText(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '"':
      out += "&quot;";
      break;
    case '\'':
      out += "&#39;";
      break;
    default:
      out += c;
    }
  }
  return out;
}

// Gives a complete literal with its quotes, ready to stand in a script. With the replace handler,
// bytes that are not valid UTF-8 become the replacement character; the default handler would
// throw.
std::string JsonText(std::string_view text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A name for files and folders: the id's letters, digits, dots and dashes, the rest as "_",
// with a hash of the whole id when anything was replaced, so two ids never share one.
std::string SafeName(std::string_view id) {
  // The id a b has its space replaced, so it becomes story-a_b- followed by 16 hex digits, while
  // my-game.1 stays as it is. The result holds only letters, digits, dots, dashes and underscores,
  // which the launcher relies on when it puts the name into shell text.
  std::string out;
  bool replaced = id.empty();
  for (const char c : id.substr(0, 64)) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_';
    out += plain ? c : '_';
    replaced = replaced || !plain;
  }
  // An empty id has already set replaced, so front() is not reached on an empty string. A leading
  // dot counts as a replacement because the name would otherwise be that of a hidden file.
  replaced = replaced || id.size() > 64 || out.front() == '.';
  if (replaced) {
    std::uint64_t hash = 1469598103934665603ULL;
    // Runs over the whole id, not the 64 characters kept above, so long ids that differ only in
    // their tails still get different input here. The cast keeps bytes above 0x7F from being
    // sign-extended.
    for (const char c : id) {
      hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    }
    // Sixteen hex digits and the terminating zero fill this exactly.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    out = "story-" + out + "-" + hex;
  }
  return out;
}

// Nothing is special to the shell between single quotes except the closing quote, so each one in
// the text closes the string, adds an escaped quote and opens it again: Bob's becomes 'Bob'\''s'.
std::string ShellQuoted(std::string_view text) {
  std::string out = "'";
  for (const char c : text) {
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return out + "'";
}

// Replaces the one `from` in `text`; false when it is not there once.
bool ReplaceOnce(std::string& text, std::string_view from, std::string_view to) {
  // The second search starts one character after the first match. Text with no match or with two
  // is left unchanged, so a template that has drifted is reported by the caller instead of being
  // half edited.
  const std::size_t at = text.find(from);
  if (at == std::string::npos || text.find(from, at + 1) != std::string::npos) {
    return false;
  }
  text.replace(at, from.size(), to);
  return true;
}

// The folder being written, renamed to its place when everything is in it (and removed when
// not): an earlier publish there is replaced whole, anything else is left alone.
class OutputFolder {
public:
  // `marker` is a file of every publish of this kind, holding `signature`.
  OutputFolder(fs::path target, std::string_view marker, std::string_view signature)
      : target(std::move(target)), marker(marker), signature(signature) {}
  // work is non-empty only between a successful Open and a successful Finish, so an early return
  // in a writer removes the unfinished folder, and a finished game is left alone.
  ~OutputFolder() {
    if (!work.empty()) {
      std::error_code ignored;
      fs::remove_all(work, ignored);
    }
  }
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;

  // Must succeed before Path is used. A target that is absent, is an empty folder, or holds a
  // marker file with the signature may be replaced; anything else is refused before a file is
  // touched. An unreadable marker counts as no earlier publish.
  bool Open(std::string& error) {
    std::error_code ec;
    const bool earlier =
        ReadWholeFile(target / marker).value_or("").find(signature) != std::string::npos;
    if (fs::exists(target, ec) && !(fs::is_directory(target, ec) && fs::is_empty(target, ec)) &&
        !earlier) {
      error = target.string() + ": the folder exists and holds something else than a published "
                                "game: choose another folder or empty it";
      return false;
    }
    // For the target out the work goes to out.publishing. A leftover of that name from an
    // interrupted run is removed first, so its files cannot slip into this game.
    work = target;
    work += ".publishing";
    fs::remove_all(work, ec);
    if (!fs::create_directories(work, ec)) {
      error = work.string() + ": cannot be made: " + ec.message();
      // Cleared so that the destructor does not try to remove a folder this object did not make.
      work.clear();
      return false;
    }
    return true;
  }
  const fs::path& Path() const { return work; }

  // The old folder has to go first, since a directory cannot be renamed onto one that still has
  // files. If removing it fails, the rename fails as well and reports it, which is why the first
  // error code is not looked at.
  bool Finish(std::string& error) {
    std::error_code ec;
    fs::remove_all(target, ec);
    fs::rename(work, target, ec);
    if (ec) {
      error = target.string() + ": cannot be written: " + ec.message();
      return false;
    }
    // The reference handed out by Path now refers to an empty path, so callers must use the
    // target's name from here on.
    work.clear();
    return true;
  }

private:
  fs::path target;
  std::string marker;
  std::string signature;
  fs::path work;
};

struct Written {
  std::vector<std::pair<std::string, std::string>> files; // name, bytes (for the web: hashed)
};

// Copies `from` to `to` (made as needed); false with `error` naming it.
bool CopyFile(const fs::path& from, const fs::path& to, std::string& error) {
  // A failure to make the parent folder is not tested by itself: the copy into it then fails and
  // fills ec with the reason.
  std::error_code ec;
  fs::create_directories(to.parent_path(), ec);
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    error = from.string() + ": cannot be copied to " + to.string() + ": " + ec.message();
    return false;
  }
  return true;
}

// Every regular file below `from` (no links), copied to the same place below `to`.
bool CopyTree(const fs::path& from, const fs::path& to, std::string& error,
              const std::set<std::string>& leaveOut = {}) {
  // A source folder that does not exist is no error: the parts copied this way, such as music or
  // sounds, may be absent.
  std::error_code ec;
  if (!fs::is_directory(from, ec)) {
    return true;
  }
  for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path relative = it->path().lexically_relative(from);
    // Compares just the first component below from, so pictures leaves out the top-level folder of
    // that name but not one deeper down. Turning off recursion spares walking a folder whose files
    // would all be skipped.
    if (leaveOut.count(*relative.begin()) != 0) {
      if (it->is_directory()) {
        it.disable_recursion_pending();
      }
      continue;
    }
    if (it->is_symlink() || !it->is_regular_file()) {
      continue;
    }
    if (!CopyFile(it->path(), to / relative, error)) {
      return false;
    }
  }
  return true;
}

// The folder of the web program: named, installed with the game (share/orvanel/web) or built
// beside the game's assets by scripts/web.
std::optional<fs::path> FindWebProgram(const std::optional<std::string>& named,
                                       const fs::path& gameAssets, std::string& error) {
  // A named folder is the sole candidate, with no fallback to the usual places. Otherwise the
  // installed folder is tried before the built one. All three files must be there, because the
  // page and the service worker serve as templates later.
  std::vector<fs::path> candidates;
  if (named) {
    candidates.emplace_back(*named);
  } else {
    candidates = {gameAssets.parent_path() / "web",
                  gameAssets.parent_path() / "build-web" / "site"};
  }
  std::error_code ec;
  for (const fs::path& folder : candidates) {
    if (fs::is_regular_file(folder / "orvanel.wasm", ec) &&
        fs::is_regular_file(folder / "index.html", ec) &&
        fs::is_regular_file(folder / "sw.js", ec)) {
      return folder;
    }
  }
  error = named ? *named + ": no web program there (orvanel.wasm, index.html, sw.js)"
                : "no web program found in " + candidates[0].string() + " or " +
                      candidates[1].string() +
                      ": build it with scripts/web, or name its folder with --web-program";
  return std::nullopt;
}

// "a", "b", "c"
std::string Listed(const std::vector<std::u16string>& keys) {
  std::string out;
  for (const std::u16string& key : keys) {
    out += (out.empty() ? "\"" : ", \"") + Platform::ToUtf8(key) + "\"";
  }
  return out;
}

// Counts in millions of bytes, not in 1024s: 2500000 gives 2.50 MB.
std::string Megabytes(std::uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f MB", static_cast<double>(bytes) / 1e6);
  return text;
}

// What both kinds of game are written from.
struct Game {
  std::string title;
  std::string id;    // its storage and data folder's key
  std::string story; // the compact story
  std::string book;  // the info book as a JSON export
  // Borrowed, not owned: the Pictures it points to must outlive the writing of both games, and
  // Publish keeps it as a local until then.
  const Pictures* pictures = nullptr;
  // Empty when no icon was named; the web game then takes the web program's icons and the desktop
  // game the splash picture.
  std::optional<std::string> icon; // the bytes of the picture the icons are made from
  std::string iconName;            // its file
};

// The web game in `web` (and web.zip): the web program's files, the story, its pictures, the
// page, manifest and service worker named after it.
int WriteWebGame(const Game& game, const fs::path& program, const std::string& web, bool zip) {
  std::string error;
  std::error_code ec;
  // The signature is the start of a line that the edited service worker keeps, which is how the
  // next publish recognises this folder as its own.
  OutputFolder out(web, "sw.js", "const StoryFile = ");
  if (!out.Open(error)) {
    return Fail(error);
  }
  // A reference to the working folder's path, which Finish empties. Everything that reads through
  // to, or through entries listed from it, has to happen before Finish.
  const fs::path& to = out.Path();
  nlohmann::ordered_json sizes = nlohmann::ordered_json::object();
  // Once a copy fails, the short circuit skips the rest, so error still names the first failure
  // when it is tested after the loops.
  bool copied = true;
  for (const char* name :
       {"orvanel.js", "orvanel.wasm", "orvanel.data", "page.js", "font_ranges.js", "LICENSES.md"}) {
    copied = copied && CopyFile(program / name, to / name, error);
  }
  for (const char* folder : {"fonts", "pages", "music", "sounds"}) {
    copied = copied && CopyTree(program / folder, to / folder, error);
  }
  for (const auto& [key, file] : game.pictures->chosen) {
    // Each picture is read before it is copied, so a file that merely ends in .png stops the
    // publish here. Its size goes into pictures.json under its key, as an array of two numbers.
    const std::optional<std::string> bytes = ReadWholeFile(file);
    const auto size = bytes ? PngSize(*bytes) : std::nullopt;
    if (!size) {
      return Fail(file.string() + ": not a PNG picture");
    }
    sizes[Platform::ToUtf8(key)] = {size->first, size->second};
    copied = copied && CopyFile(file, to / "pictures" / file.filename(), error);
  }
  if (!copied) {
    return Fail(error);
  }
  // Files made here instead of copied. The service worker is not among them, since its text needs
  // a hash of all these.
  std::vector<std::pair<std::string, std::string>> made;
  made.emplace_back(StoryFile, game.story);
  made.emplace_back("info.json", game.book);
  made.emplace_back("pictures.json", sizes.dump(0) + "\n");
  for (const int side : {192, 512}) {
    const std::string name = "icons/icon-" + std::to_string(side) + ".png";
    // An icon the author named is made square at both sizes; without one, the web program's file
    // of the same name is taken over unchanged.
    std::optional<std::string> bytes =
        game.icon ? SquareIcon(*game.icon, side, error) : ReadWholeFile(program / name);
    if (!bytes) {
      return Fail(game.icon ? game.iconName + ": " + error
                            : (program / name).string() + ": missing");
    }
    made.emplace_back(name, std::move(*bytes));
  }
  nlohmann::ordered_json manifest = {
      {"name", game.title},
      {"short_name", game.title},
      {"start_url", "./index.html"},
      {"scope", "./"},
      {"display", "standalone"},
      {"orientation", "portrait"},
      {"background_color", "#000000"},
      {"theme_color", "#000000"},
      {"icons",
       {{{"src", "icons/icon-192.png"}, {"sizes", "192x192"}, {"type", "image/png"}},
        {{"src", "icons/icon-512.png"}, {"sizes", "512x512"}, {"type", "image/png"}}}}};
  made.emplace_back("manifest.webmanifest",
                    manifest.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
  // An unreadable page becomes empty text, in which the replacements below find nothing, so it
  // ends in the same message as an unknown page.
  std::string page = ReadWholeFile(program / "index.html").value_or("");
  const std::string metas = "<meta charset=\"utf-8\">\n<meta name=\"orvanel-story\" content=\"" +
                            std::string(StoryFile) + "\">\n<meta name=\"orvanel-id\" content=\"" +
                            HtmlText(game.id) + "\">";
  // The title and id go in escaped, so their quotes and angle brackets cannot form a second match
  // for a later replacement. The text in metas begins with the charset tag it replaces, so that
  // tag stays in the page.
  if (!ReplaceOnce(page, "<title>Orvanel</title>", "<title>" + HtmlText(game.title) + "</title>") ||
      !ReplaceOnce(page, "<meta charset=\"utf-8\">", metas) ||
      !ReplaceOnce(page, "aria-label=\"Orvanel\"", "aria-label=\"" + HtmlText(game.title) + "\"")) {
    return Fail((program / "index.html").string() +
                ": not the page this tool knows (build the web program again)");
  }
  made.emplace_back("index.html", page);
  for (const auto& [name, bytes] : made) {
    fs::create_directories((to / name).parent_path(), ec);
    if (!WriteWholeFile(to / name, bytes, error)) {
      return Fail(error);
    }
  }
  // The offline copy is named after the story and everything it holds.
  std::uint64_t hash = 1469598103934665603ULL;
  // Has to run after the generated files are written and before sw.js is, because the result is
  // put into sw.js. The zero byte between name and contents keeps a file ab holding c apart from a
  // file a holding bc.
  for (const ArchiveEntry& entry : FilesBelow(to, "")) {
    const std::string bytes = entry.name + '\0' + ReadWholeFile(entry.source).value_or("");
    for (const char c : bytes) {
      hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    }
  }
  char version[24];
  std::snprintf(version, sizeof version, "%016llx", static_cast<unsigned long long>(hash));
  std::string worker = ReadWholeFile(program / "sw.js").value_or("");
  // The three constants are matched with their exact placeholder values. Any one missing stops the
  // publish, since a worker left with a placeholder would not carry this story's id, version or
  // file name.
  if (!ReplaceOnce(worker, "const Story = \"\";", "const Story = " + JsonText(game.id) + ";") ||
      !ReplaceOnce(worker, "const Version = \"v3\";",
                   std::string("const Version = \"") + version + "\";") ||
      !ReplaceOnce(worker, "const StoryFile = \"story.json\";",
                   std::string("const StoryFile = \"") + StoryFile + "\";")) {
    return Fail((program / "sw.js").string() +
                ": not the service worker this tool knows (build the web program again)");
  }
  if (!WriteWholeFile(to / "sw.js", worker, error)) {
    return Fail(error);
  }
  std::uint64_t total = 0;
  std::uint64_t packed = 0;
  // Listed again, as sw.js has been added since the hash was made.
  const std::vector<ArchiveEntry> files = FilesBelow(to, "");
  for (const ArchiveEntry& entry : files) {
    const std::string bytes = ReadWholeFile(entry.source).value_or("");
    // PNG and OGG files are already compressed, so they count as served at their own size;
    // everything else counts at its gzipped size.
    const bool compressible = !entry.name.ends_with(".png") && !entry.name.ends_with(".ogg");
    const std::uint64_t served = compressible ? GzipSize(bytes) : bytes.size();
    total += bytes.size();
    packed += served;
    // The file is still in the working folder; the path printed is the one it has after Finish.
    std::cout << "wrote " << (fs::path(web) / entry.name).string() << ": " << bytes.size()
              << " bytes" << (compressible ? ", " + std::to_string(served) + " gzipped" : "")
              << "\n";
  }
  if (!out.Finish(error)) {
    return Fail(error);
  }
  std::cout << "web game " << web << ": " << files.size() << " files, " << Megabytes(total) << ", "
            << Megabytes(packed) << " as served (text gzipped), story \"" << game.title
            << "\", storage id \"" << game.id << "\"\n";
  if (zip) {
    // 999 files pass and 1000 are refused. The web folder is already in place by then and stays,
    // so the refusal concerns just the archive.
    if (files.size() >= ZipFileLimit) {
      return Fail(web + ": " + std::to_string(files.size()) +
                  " files, more than a game upload takes (fewer than 1000)");
    }
    const fs::path zipFile = fs::path(web).string() + ".zip";
    // The folder is listed anew because the entries in files point into the working folder, which
    // no longer exists under that name.
    const auto size = WriteZip(zipFile, FilesBelow(web, ""), error);
    if (!size) {
      return Fail(error);
    }
    std::cout << "wrote " << zipFile.string() << ": " << size->files << " files, " << size->bytes
              << " bytes compressed\n";
  }
  return Clean;
}

// The desktop game in `desktop` (and desktop.tar.gz): the game's program and assets with the
// story's own, its launcher and desktop entry.
int WriteDesktopGame(const Game& game, const fs::path& gameProgram, const fs::path& gameAssets,
                     const std::string& desktop, bool tar) {
  std::string error;
  std::error_code ec;
  // The signature is part of the launcher's exec line below; changing that line without this text
  // would make later runs refuse to replace their own output.
  OutputFolder out(desktop, "play", "/bin/orvanel\" --assets");
  if (!out.Open(error)) {
    return Fail(error);
  }
  const fs::path& to = out.Path();
  const std::string name = SafeName(game.id);
  // The game's pictures, story and info book are left out because the chosen pictures and this
  // story's own documents take their places.
  bool copied = CopyFile(gameProgram, to / "bin" / "orvanel", error) &&
                CopyTree(gameAssets, to / "assets", error, {"pictures", "story.json", "info.json"});
  for (const auto& [key, file] : game.pictures->chosen) {
    copied = copied && CopyFile(file, to / "assets" / "pictures" / file.filename(), error);
  }
  if (!copied) {
    return Fail(error);
  }
  // Sets mode 755 outright, whatever the mode of the source file was.
  fs::permissions(to / "bin" / "orvanel",
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec,
                  ec);
  // The script finds its own folder at run time, so the game can be moved. Title text is
  // shell-quoted, and has no line breaks by now, so the comment line stays one line. The name goes
  // in bare, which SafeName's character set allows. Arguments given to play are passed on last.
  const std::string launcher =
      "#!/bin/sh\n"
      "# Plays " +
      ShellQuoted(game.title) +
      " from the folder this script is in; the progress is\n"
      "# kept in the data folder under the story's own id.\n"
      "here=\"$(cd \"$(dirname \"$0\")\" && pwd)\"\n"
      "data=\"${XDG_DATA_HOME:-$HOME/.local/share}/orvanel/stories/" +
      name +
      "\"\n"
      "mkdir -p \"$data\" || exit 2\n"
      "exec \"$here/bin/orvanel\" --assets \"$here/assets\" --story \"$here/assets/" +
      StoryFile + "\" --info \"$here/assets/info.json\" --data \"$data\" --title " +
      ShellQuoted(game.title) + " \"$@\"\n";
  std::string iconBytes;
  if (game.icon) {
    std::optional<std::string> made = SquareIcon(*game.icon, 256, error);
    if (!made) {
      return Fail(game.iconName + ": " + error);
    }
    iconBytes = std::move(*made);
  } else {
    iconBytes = ReadWholeFile(gameAssets / "pictures" / "splash.png").value_or("");
  }
  // Desktop entries take no relative command: %k is where the entry itself lies.
  std::string entryName;
  // A backslash starts an escape in a desktop entry's strings, so A\B has to be written as A\\B.
  // Line breaks need no care here, as Publish has turned them into spaces.
  for (const char c : game.title) {
    entryName += c == '\\' ? std::string("\\\\") : std::string(1, c);
  }
  // The Exec value is unescaped twice, first as an entry string and then as a quoted argument,
  // before the shell sees it. What sh finally runs is exec "$(dirname "$0")/play", with the
  // entry's own path from %k as $0.
  const std::string entry =
      "[Desktop Entry]\nType=Application\nName=" + entryName +
      "\nComment=A story game\n"
      "Exec=sh -c \"exec \\\\\"\\\\$(dirname \\\\\"\\\\$0\\\\\")/play\\\\\"\" %k\n"
      "Icon=" +
      name + "\nTerminal=false\nCategories=Game;AdventureGame;\n";
  if (!WriteWholeFile(to / "assets" / StoryFile, game.story, error) ||
      !WriteWholeFile(to / "assets" / "info.json", game.book, error) ||
      !WriteWholeFile(to / "play", launcher, error) ||
      !WriteWholeFile(to / (name + ".desktop"), entry, error) ||
      !WriteWholeFile(to / (name + ".png"), iconBytes, error)) {
    return Fail(error);
  }
  // Adds the execute bits to whatever mode the file was written with, so the read and write bits
  // are kept.
  fs::permissions(to / "play",
                  fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                  fs::perm_options::add, ec);
  // Names and sizes are taken while the files are still where the entries say; after Finish just
  // the count and the total are used.
  const std::vector<ArchiveEntry> files = FilesBelow(to, "");
  std::uint64_t total = 0;
  for (const ArchiveEntry& file : files) {
    total += fs::file_size(file.source, ec);
  }
  if (!out.Finish(error)) {
    return Fail(error);
  }
  std::cout << "desktop game " << desktop << ": " << files.size() << " files, " << Megabytes(total)
            << "; run " << (fs::path(desktop) / "play").string()
            << ", progress in $XDG_DATA_HOME/orvanel/stories/" << name << "\n";
  if (tar) {
    const fs::path folder = fs::absolute(desktop).lexically_normal();
    // Gives the archive one top folder, so unpacking does not scatter files: for games/out it is
    // out. A path that ends in a separator has no file name, so its parent's name is used.
    const std::string top =
        (folder.has_filename() ? folder.filename() : folder.parent_path().filename()).string();
    const fs::path tarFile = folder.string() + ".tar.gz";
    const auto size = WriteTarGz(tarFile, FilesBelow(desktop, top + "/"), error);
    if (!size) {
      return Fail(error);
    }
    std::cout << "wrote " << tarFile.string() << ": " << size->files << " files, " << size->bytes
              << " bytes compressed\n";
  }
  return Clean;
}

} // namespace

// The options are bound to this object's members, which parsing fills in later, so the object must
// stay where it is until Run. Both subcommands write to the same story member, which works because
// main requires exactly one subcommand.
PublishCommand::PublishCommand(CLI::App& app) {
  publish = app.add_subcommand("publish", "Write the story as a web game and a desktop game.");
  publish->add_option("STORY", story, "The story: a JSON export or Twine's published HTML.")
      ->required();
  publish->add_option("--info", info, "The info book (default: the game's).");
  publish->add_option("--assets", assets,
                      "An assets folder whose pictures/ holds the story's own pictures.");
  publish->add_option("--title", title, "The game's title (default: the story's name).");
  publish->add_option("--icon", icon, "A PNG picture the icons are made from.");
  publish->add_option("--web", web, "The folder to write the web game to.");
  publish->add_flag("--zip", zip, "With --web: also write the folder as OUT.zip.");
  publish->add_option("--desktop", desktop, "The folder to write the desktop game to.");
  publish->add_flag("--tar", tar, "With --desktop: also write the folder as OUT.tar.gz.");
  publish->add_option("--web-program", webProgram,
                      "The web program's folder (default: the installed one, or scripts/web's).");
  publish->add_flag("--force", force, "Publish even when the check finds errors.");

  compact = app.add_subcommand("compact", "Print the story in the compact form the web reads.");
  compact->add_option("STORY", story, "The story: a JSON export or Twine's published HTML.")
      ->required();
  compact->add_option("-o,--output", output, "The file to write (default: standard output).");
}

// A subcommand tests true once it was given on the command line. The empty result tells main to go
// on to the commands it handles itself.
std::optional<int> PublishCommand::Run() const {
  if (*publish) {
    return Publish();
  }
  if (*compact) {
    return Compact();
  }
  return std::nullopt;
}

// Nothing is checked here beyond whether the story loads.
int PublishCommand::Compact() const {
  Document document;
  if (const auto error = Load(story, Story::DocumentKind::Story, document)) {
    return Fail(*error);
  }
  const std::string text = Story::WriteCompactStory(document.loaded);
  if (!output) {
    std::cout << text;
    // Output is buffered, so a failed write, for instance to a full disk, may show only after the
    // flush; the stream is tested after it.
    std::cout.flush();
    return std::cout ? Clean : Fail("the compact story could not be written in full");
  }
  std::string error;
  return WriteWholeFile(*output, text, error) ? Clean : Fail(error);
}

// Works from the cheapest refusal to the dearest step: options, folders and programs are tested
// before a document is read, and the check runs before an output folder is opened.
int PublishCommand::Publish() const {
  if (!web && !desktop) {
    return Fail("publish: name where to write the game: --web OUT, --desktop OUT or both");
  }
  if (zip && !web) {
    return Fail("publish: --zip needs --web OUT");
  }
  if (tar && !desktop) {
    return Fail("publish: --tar needs --desktop OUT");
  }
  const fs::path gameAssets = App::DefaultAssetsFolder();
  std::error_code ec;
  if (!fs::is_directory(gameAssets / "pictures", ec) ||
      !fs::is_directory(gameAssets / "fonts", ec)) {
    return Fail(gameAssets.string() + ": the game's assets folder is not there (pictures, fonts)");
  }
  std::optional<fs::path> authorPictures;
  if (assets) {
    if (!fs::is_directory(*assets, ec)) {
      return Fail(*assets + ": the assets folder does not exist");
    }
    // This subfolder is not required to exist; without it the author simply offers no pictures.
    authorPictures = fs::path(*assets) / "pictures";
  }
  std::string error;
  std::optional<fs::path> program;
  // The assignment is reached only with --web, so program has a value whenever the web game is
  // written later.
  if (web && !(program = FindWebProgram(webProgram, gameAssets, error))) {
    return Fail(error);
  }
  // The link names the running tool's own file, so the game is looked for beside the tool and not
  // in the current folder.
  const fs::path gameProgram =
      fs::path(fs::read_symlink("/proc/self/exe", ec)).parent_path() / "orvanel";
  if (desktop && !fs::is_regular_file(gameProgram, ec)) {
    return Fail(gameProgram.string() + ": the game's program is not beside orvanel-story");
  }

  Document storyDocument;
  if (const auto failed = Load(story, Story::DocumentKind::Story, storyDocument)) {
    return Fail(*failed);
  }
  // With --info absent the game's own book is used, so the games always have a book to carry.
  const std::string bookPath = info ? *info : (gameAssets / "info.json").string();
  Document book;
  if (const auto failed = Load(bookPath, Story::DocumentKind::InfoBook, book)) {
    return Fail(*failed);
  }
  std::vector<Story::StoryProblem> problems;
  const auto table = Story::BuildLevelTable(storyDocument.loaded.passages, &problems);

  // The pictures the game shows whatever the story: those of its folder that its own story and
  // info book do not name.
  std::set<std::u16string> gameOwn = PicturesIn(gameAssets / "pictures");
  {
    // If the game has splash and A and its own story names A, splash alone remains in gameOwn.
    // When either of these two documents fails to load, nothing is erased and all the game's
    // pictures are published. The failure is not reported, as the author's story does not depend
    // on them.
    Document demo;
    Document demoBook;
    if (!Load((gameAssets / "story.json").string(), Story::DocumentKind::Story, demo) &&
        !Load((gameAssets / "info.json").string(), Story::DocumentKind::InfoBook, demoBook)) {
      const auto demoTable = Story::BuildLevelTable(demo.loaded.passages);
      for (const std::u16string& key : PicturesNamed(*demoTable, &demoBook.loaded)) {
        gameOwn.erase(key);
      }
    }
  }
  const Pictures pictures = ChoosePictures(PicturesNamed(*table, &book.loaded), gameOwn,
                                           gameAssets / "pictures", authorPictures);

  // The author's check, over the pictures the game will have, before anything is written.
  char scratchName[] = "/tmp/orvanel-publish-XXXXXX";
  // mkdtemp writes the name it chose over the six X characters, so the argument has to be a
  // writable array and not a pointer to a literal.
  if (mkdtemp(scratchName) == nullptr) {
    return Fail(std::string("cannot make a scratch folder in /tmp: ") + std::strerror(errno));
  }
  const fs::path scratch = scratchName;
  // Declared once the folder exists, so every return below removes it. remove_all deletes symbolic
  // links themselves and not the pictures they lead to.
  struct Scratch {
    fs::path path;
    ~Scratch() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  } removeScratch{scratch};
  // The check looks at every info passage's pictures, also those no choice opens (and which are
  // not published): it sees them wherever they would come from.
  fs::create_directories(scratch / "pictures", ec);
  // Chosen by the same rules as the published set, with every info passage counted, so it can hold
  // more pictures than the games will.
  const Pictures checked = ChoosePictures(PicturesNamed(*table, &book.loaded, true), gameOwn,
                                          gameAssets / "pictures", authorPictures);
  for (const auto& [key, file] : checked.chosen) {
    // The target is made absolute because a relative one would be resolved from the scratch folder
    // instead of the current one.
    fs::create_symlink(fs::absolute(file, ec), scratch / "pictures" / file.filename(), ec);
  }
  Story::CheckInput input{.storyPath = story,
                          .table = table.get(),
                          .problems = &problems,
                          .story = &storyDocument.loaded,
                          .storyText = storyDocument.text,
                          .infoPath = bookPath,
                          .info = &book.loaded,
                          .infoText = book.text,
                          .assets = scratch};
  std::size_t errors = 0;
  // Notes are passed over. Warnings are printed but not counted, so two warnings and no error let
  // the publish go on, while one error stops it unless --force is given.
  for (const Story::Finding& finding : Story::CheckFindings(input)) {
    if (finding.kind == Story::Finding::Kind::Note) {
      continue;
    }
    errors += finding.kind == Story::Finding::Kind::Error ? 1 : 0;
    std::cout << finding.Text() << "\n";
  }
  // fallBack is filled only when there is an author folder, so authorPictures has a value here.
  if (!pictures.fallBack.empty()) {
    std::cout << "pictures not in " << authorPictures->string()
              << ", the game's own used: " << Listed(pictures.fallBack) << "\n";
  }
  if (errors > 0 && !force) {
    // Sends the findings out before the message on the other stream, so they appear in that order
    // on a terminal.
    std::cout.flush();
    std::cerr << "orvanel-story: publish stopped: the check found " << errors
              << (errors == 1 ? " error" : " errors")
              << " (fix them, or publish anyway with --force); nothing was written\n";
    return Findings;
  }

  const Story::StoryIdentity identity = Story::IdentityOf(storyDocument.loaded);
  const std::string stem = fs::path(story).stem().string();
  // A title is one line of text wherever it goes (a page, a launcher, a desktop entry).
  std::string gameTitle = title ? *title : !identity.name.empty() ? identity.name : stem;
  // The cast matters: where char is signed, the bytes of UTF-8 letters are negative and would be
  // turned into spaces too. A title of A, a line break and B becomes A B.
  std::replace_if(
      gameTitle.begin(), gameTitle.end(),
      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }, ' ');
  // --title has no part in this, so publishing the same story under a new title keeps its id, and
  // with it the place where players' progress is stored.
  const std::string id = !identity.ifid.empty()   ? identity.ifid
                         : !identity.name.empty() ? identity.name
                                                  : stem;
  // The info book as a JSON export (a page is written as the export it stands for).
  const std::string bookJson = book.loaded.twine ? book.loaded.twine->json : book.text;

  std::optional<std::string> iconFile;
  if (icon) {
    // Read once for both games and before either is written, so an unreadable icon leaves nothing
    // half done.
    iconFile = ReadWholeFile(*icon);
    if (!iconFile) {
      return Fail(*icon + ": the icon cannot be read");
    }
  }

  if (!pictures.leftOut.empty()) {
    std::cout << "pictures left out, nothing uses them: " << Listed(pictures.leftOut) << "\n";
  }

  const Game game{.title = gameTitle,
                  .id = id,
                  .story = Story::WriteCompactStory(storyDocument.loaded),
                  .book = bookJson,
                  .pictures = &pictures,
                  .icon = iconFile,
                  .iconName = icon.value_or("")};
  // The web game comes first, and its failure, including that of its zip, ends the run before the
  // desktop game is begun.
  if (web) {
    if (const int code = WriteWebGame(game, *program, *web, zip); code != Clean) {
      return code;
    }
  }
  if (desktop) {
    return WriteDesktopGame(game, gameProgram, gameAssets, *desktop, tar);
  }
  return Clean;
}

} // namespace Orvanel::Tools
