/*
 * Holds the table of front ends for this build and opens one of them by name. The preprocessor
 * picks the rows: web and headless in the browser, window, terminal and headless elsewhere.
 * Lookups, names and defaults all read that table, and OpenFrontEnd goes from the requested row to
 * its opener and, if that yields nothing, to a fallback row. StandIn must name a row of the table,
 * since its lookup is dereferenced without a test.
 */
#include "app/front_ends.hpp"

#include <array>

#include "platform/headless/headless_front_end.hpp"
#include "platform/log.hpp"
// The browser build has the page's front end; the desktop the window and the terminal.
#if defined(__EMSCRIPTEN__)
#include "platform/web/web_front_end.hpp"
#else
#include "platform/sdl/window_front_end.hpp"
#include "platform/terminal/terminal_front_end.hpp"
#endif

namespace Orvanel::App {

namespace {

// Takes the request and the error only to fit FrontEnd::open; it uses neither.
std::unique_ptr<Platform::IFrontEnd> OpenHeadless(const FrontEndRequest&, std::string&) {
  return std::make_unique<Platform::HeadlessFrontEnd>();
}

// Scripted play and tests, in every build.
constexpr FrontEnd Headless{.name = "headless",
                            .open = OpenHeadless,
                            .draws = false,
                            .realTime = false,
                            .hasBrowser = false,
                            .console = false,
                            .fallback = {}};

#if defined(__EMSCRIPTEN__)

std::unique_ptr<Platform::IFrontEnd> OpenWeb(const FrontEndRequest&, std::string&) {
  return std::make_unique<Platform::Web::WebFrontEnd>("orvanel-canvas"); // the page's canvas
}

// Opened where a front end cannot open and names no fallback.
constexpr std::string_view StandIn = "web";

// The first row is what DefaultFrontEnd returns for an unscripted run, so the order of rows
// matters.
const std::array<FrontEnd, 2> Table{{
    {.name = StandIn,
     .open = OpenWeb,
     .draws = true,
     .realTime = true,
     .hasBrowser = true,
     .console = false,
     .fallback = {}},
    Headless,
}};

#else

// The opener that can report a failure: a null result with the reason in `error` sends
// OpenFrontEnd to the terminal.
std::unique_ptr<Platform::IFrontEnd> OpenWindow(const FrontEndRequest& request,
                                                std::string& error) {
  Platform::Sdl::WindowOptions options;
  options.fonts = Platform::Sdl::FindFonts(request.assets / "fonts");
  options.dyslexicFonts = Platform::Sdl::FindDyslexicFonts(request.assets / "fonts");
  options.width = request.windowWidth;
  options.height = request.windowHeight;
  options.fullscreen = request.fullscreen;
  // An empty title leaves the one WindowOptions starts with.
  if (!request.title.empty()) {
    options.title = request.title;
  }
  return Platform::Sdl::WindowFrontEnd::Open(options, error);
}

std::unique_ptr<Platform::IFrontEnd> OpenTerminal(const FrontEndRequest& request, std::string&) {
  Platform::Terminal::TerminalOptions options;
  options.colour = request.colour;
  return std::make_unique<Platform::Terminal::TerminalFrontEnd>(options);
}

// The terminal opens wherever the game runs: it stands in for one with no fallback of its own.
constexpr std::string_view StandIn = "terminal";

// The size is written by hand. One row too many does not compile, but a size larger than the rows
// leaves a blank row whose `open` is null.
const std::array<FrontEnd, 3> Table{{
    {.name = "window",
     .open = OpenWindow,
     .draws = true,
     .realTime = true,
     .hasBrowser = true,
     .console = false,
     .fallback = StandIn},
    {.name = StandIn,
     .open = OpenTerminal,
     .draws = true,
     .realTime = true,
     .hasBrowser = true,
     .console = true,
     .fallback = {}},
    Headless,
}};

#endif

} // namespace

std::span<const FrontEnd> FrontEnds() {
  return Table;
}

// An exact, case-sensitive match. The pointer leads into the constant table, so it stays valid for
// the whole run.
const FrontEnd* FindFrontEnd(std::string_view name) {
  for (const FrontEnd& row : Table) {
    if (row.name == name) {
      return &row;
    }
  }
  return nullptr;
}

const FrontEnd& KindOf(const Platform::IFrontEnd& frontEnd) {
  const FrontEnd* row = FindFrontEnd(frontEnd.Name());
  return row != nullptr ? *row : *FindFrontEnd(StandIn);
}

std::vector<std::string> FrontEndNames() {
  std::vector<std::string> names;
  names.reserve(Table.size());
  for (const FrontEnd& row : Table) {
    names.emplace_back(row.name);
  }
  return names;
}

// On the desktop this gives "window", or "headless" with a script; in the browser "web" or
// "headless". Should every row draw, a script would get the first row too.
std::string_view DefaultFrontEnd(bool scripted) {
  if (scripted) {
    for (const FrontEnd& row : Table) {
      if (!row.draws) {
        return row.name;
      }
    }
  }
  return Table.front().name;
}

std::unique_ptr<Platform::IFrontEnd> OpenFrontEnd(const FrontEndRequest& request,
                                                  std::string& notice) {
  const FrontEnd* row = FindFrontEnd(request.name);
  if (row == nullptr) {
    row = FindFrontEnd(StandIn); // the command line lets no other name through
  }
  std::string error;
  // On success `notice` is left untouched, so callers can tell a fallback by its text.
  if (auto frontEnd = row->open(request, error)) {
    return frontEnd;
  }
  // A failed "window" names "terminal" itself; a row with an empty fallback gets StandIn.
  const FrontEnd& fallback = *FindFrontEnd(row->fallback.empty() ? StandIn : row->fallback);
  // Reads like "No window: <error>; playing in the terminal." It is put together before the second
  // open, which may write over `error`.
  notice = "No " + std::string(row->name) + ": " + error + "; playing in the " +
           std::string(fallback.name) + ".";
  Platform::Log::Info(notice); // said before the fallback takes the screen
  // The fallback is tried once, and its result goes to the caller as it is.
  return fallback.open(request, error);
}

} // namespace Orvanel::App
