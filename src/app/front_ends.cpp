#include "app/front_ends.hpp"

#include <array>

#include "platform/headless/headless_front_end.hpp"
#include "platform/log.hpp"
#include "platform/sdl/window_front_end.hpp"
#include "platform/terminal/terminal_front_end.hpp"

namespace Orvanel::App {

namespace {

std::unique_ptr<Platform::IFrontEnd> OpenWindow(const FrontEndRequest& request,
                                                std::string& error) {
  Platform::Sdl::WindowOptions options;
  options.fonts = Platform::Sdl::FindFonts(request.assets / "fonts");
  options.dyslexicFonts = Platform::Sdl::FindDyslexicFonts(request.assets / "fonts");
  options.width = request.windowWidth;
  options.height = request.windowHeight;
  options.fullscreen = request.fullscreen;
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

std::unique_ptr<Platform::IFrontEnd> OpenHeadless(const FrontEndRequest&, std::string&) {
  return std::make_unique<Platform::HeadlessFrontEnd>();
}

constexpr std::string_view Terminal = "terminal";

const std::array<FrontEnd, 3> Table{{
    {.name = "window",
     .open = OpenWindow,
     .draws = true,
     .realTime = true,
     .hasBrowser = true,
     .console = false,
     .fallback = Terminal},
    {.name = Terminal,
     .open = OpenTerminal,
     .draws = true,
     .realTime = true,
     .hasBrowser = true,
     .console = true,
     .fallback = {}},
    {.name = "headless",
     .open = OpenHeadless,
     .draws = false,
     .realTime = false,
     .hasBrowser = false,
     .console = false,
     .fallback = {}},
}};

} // namespace

std::span<const FrontEnd> FrontEnds() {
  return Table;
}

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
  return row != nullptr ? *row : *FindFrontEnd(Terminal);
}

std::vector<std::string> FrontEndNames() {
  std::vector<std::string> names;
  names.reserve(Table.size());
  for (const FrontEnd& row : Table) {
    names.emplace_back(row.name);
  }
  return names;
}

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
    row = FindFrontEnd(Terminal); // the command line lets no other name through
  }
  std::string error;
  if (auto frontEnd = row->open(request, error)) {
    return frontEnd;
  }
  // The terminal opens wherever the game runs; it stands in for one with no fallback of its own.
  const FrontEnd& fallback = *FindFrontEnd(row->fallback.empty() ? Terminal : row->fallback);
  notice = "No " + std::string(row->name) + ": " + error + "; playing in the " +
           std::string(fallback.name) + ".";
  Platform::Log::Info(notice); // said before the fallback takes the screen
  return fallback.open(request, error);
}

} // namespace Orvanel::App
