#pragma once
// The front ends the game can run in, one row each: its name on the command line (--front), how
// to open it, and what it can do. The command line, OpenFrontEnd and every choice that depends
// on the front end read this table; a new front end is a new row (see platform/frontend.hpp).
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/frontend.hpp"

namespace Orvanel::App {

// The front end used when --front names none.
std::string_view DefaultFrontEnd(bool scripted);

struct FrontEndRequest {
  std::string name{DefaultFrontEnd(false)};
  std::filesystem::path assets;
  int windowWidth = 0;
  int windowHeight = 0;
  bool fullscreen = false; // the window covers the screen (F11 toggles it)
  bool colour = true;      // the terminal may print in colour (not with NO_COLOR set)
  std::string title;       // the window's title; empty: the game's name
};

struct FrontEnd {
  std::string_view name;
  // Null, with `error` saying why, when it cannot open here (a window without a display).
  std::unique_ptr<Platform::IFrontEnd> (*open)(const FrontEndRequest& request, std::string& error);
  bool draws;      // the player sees the game: a script's moves are played frame by frame
  bool realTime;   // frames are paced on the wall clock
  bool hasBrowser; // links open in the system's browser (else a recording stand-in takes them)
  bool console;    // it draws on the console, so log lines must not go there
  std::string_view fallback; // opened instead when it cannot open (empty: none needed)
};

// Every front end; the first is the default, and with a script the first that does not draw.
std::span<const FrontEnd> FrontEnds();
// The row named `name` (as IFrontEnd::Name() says it), or null.
const FrontEnd* FindFrontEnd(std::string_view name);
// The row of an open front end.
const FrontEnd& KindOf(const Platform::IFrontEnd& frontEnd);
std::vector<std::string> FrontEndNames();

// The front end asked for. A window that cannot open (no display) falls back to the terminal;
// `notice` then says why (and the log has said it, before the terminal took the screen).
std::unique_ptr<Platform::IFrontEnd> OpenFrontEnd(const FrontEndRequest& request,
                                                  std::string& notice);

} // namespace Orvanel::App
