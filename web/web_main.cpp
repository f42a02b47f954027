// The game in a web page: the browser's backends chosen, the game launched on them, frames run
// by the browser's animation timer. With a script of moves (index.html?script=URL) the moves are
// played first on the virtual clock, as headless play does on the desktop; each JSON line goes to
// the console and to window.orvanelScriptLines, and the game then goes on in the page.
#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/front_ends.hpp"
#include "app/game_launch.hpp"
#include "app/script_runner.hpp"
#include "app/settings.hpp"
#include "flow/main_view_controller.hpp"
#include "platform/engine.hpp"
#include "platform/log.hpp"
#include "platform/text.hpp"
#include "platform/ui.hpp"
#include "platform/web/console_log.hpp"
#include "platform/web/js_bridge.hpp"
#include "platform/web/web_assets.hpp"
#include "platform/web/web_audio.hpp"
#include "platform/web/web_backlog_store.hpp"
#include "platform/web/web_front_end.hpp" // WebBrowser
#include "platform/web/web_preferences.hpp"
#include "platform/web/web_speech.hpp"

namespace {

EM_JS(char*, orvanel_script_text, (), { return Orvanel.allocText(Orvanel.scriptText()); });
EM_JS(char*, orvanel_story_path, (), { return Orvanel.allocText(Orvanel.storyPath()); });
EM_JS(void, orvanel_script_line, (const char* text, int length),
      { Orvanel.scriptLine(UTF8ToString(text, length)); });
EM_JS(void, orvanel_script_done, (int code, const char* errors, int length),
      { Orvanel.scriptDone(code, UTF8ToString(errors, length)); });
EM_JS(void, orvanel_game_shown, (), { Orvanel.gameShown(); });
EM_JS(int, orvanel_timer_frames, (), { return Orvanel.timerFrames() ? 1 : 0; });
EM_JS(int, orvanel_media_matches, (const char* query),
      { return Orvanel.mediaMatches(UTF8ToString(query)) ? 1 : 0; });

using namespace Orvanel;

constexpr const char* AssetsRoot = "/assets";
constexpr const char* DataRoot = "/data";
// The browser storage entry of scripted play's progress, beside the player's own.
constexpr const char* ScriptPreferencesKey = "orvanel.script-preferences";
constexpr const char* ScriptBacklogKey = "orvanel.script-backlog";

// Hands each finished line to the page.
class LineBuffer : public std::streambuf {
protected:
  int overflow(int c) override {
    if (c == traits_type::eof()) {
      return 0;
    }
    if (c == '\n') {
      orvanel_script_line(line.data(), static_cast<int>(line.size()));
      line.clear();
    } else {
      line.push_back(static_cast<char>(c));
    }
    return c;
  }

private:
  std::string line;
};

struct Game {
  std::unique_ptr<Platform::Web::ConsoleLog> log;
  App::Settings settings;
  std::shared_ptr<Platform::Web::WebPreferences> prefs;
  std::unique_ptr<Platform::IFrontEnd> frontEnd;
  std::unique_ptr<Platform::Engine> engine;
  std::unique_ptr<App::GameLaunch> launch;
  std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
  bool announced = false;
};

Game* game = nullptr;

// The browser's own accessibility choices are the defaults of the same settings; a choice the
// player made (kept in the data folder) or the game was given wins over them.
void FollowBrowserPreferences(App::Settings& settings) {
  struct Preference {
    const char* setting;
    const char* query;
  };
  for (Preference p : {Preference{"ui.reduce_motion", "(prefers-reduced-motion: reduce)"},
                       Preference{"ui.high_contrast", "(prefers-contrast: more)"}}) {
    if (settings.Origin(p.setting) != "default" || orvanel_media_matches(p.query) == 0) {
      continue;
    }
    std::string error;
    if (!settings.OverrideValue(p.setting, true, std::string("the browser's ") + p.query, error)) {
      Platform::Log::Error(error);
    }
  }
}

void Frame() {
  Platform::Engine& engine = *game->engine;
  game->frontEnd->PollInput(engine);
  auto now = std::chrono::steady_clock::now();
  auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now - game->last).count();
  game->last = now;
  // At most a quarter second a frame, so a stall (a tab in the background) does not jump ahead.
  Platform::Ticks delta = std::clamp<Platform::Ticks>(
      micros * (Platform::TicksPerSecond / 1'000'000), 0, Platform::TicksPerSecond / 4);
  engine.Step(delta);
  game->frontEnd->Render(engine);
  if (!game->announced && game->launch->Screen() != nullptr) {
    game->announced = true;
    orvanel_game_shown();
  }
}

} // namespace

int main() {
  game = new Game();
  game->log = std::make_unique<Platform::Web::ConsoleLog>();
  std::error_code ec;
  std::filesystem::create_directories(DataRoot, ec);

  // The built-in settings: an address is no place for them, where anyone could write a link
  // that points the game's services elsewhere.
  App::SettingsSources sources;
  sources.dataDir = DataRoot;
  std::string error;
  game->settings = App::Settings::Load(sources, error);
  if (!error.empty()) {
    Platform::Log::Error(error);
  }
  FollowBrowserPreferences(game->settings);

  // Scripted play keeps its progress apart: a script of moves never plays on, or resets, the
  // player's own.
  std::string script = Platform::Web::TakeJsText(orvanel_script_text());
  game->prefs = script.empty()
                    ? std::make_shared<Platform::Web::WebPreferences>()
                    : std::make_shared<Platform::Web::WebPreferences>(ScriptPreferencesKey);
  std::string notice;
  game->frontEnd = App::OpenFrontEnd({.name = std::string(App::DefaultFrontEnd(false))}, notice);
  auto assets = std::make_shared<Platform::Web::WebAssets>(AssetsRoot, "pictures/");
  if (!assets->Ready(error)) {
    Platform::Log::Error(error);
  }
  Platform::Engine::Services services;
  services.assets = assets;
  services.font = game->frontEnd->FontMeasure();
  services.browser = std::make_shared<Platform::Web::WebBrowser>(AssetsRoot);
  services.workerThreads = 0;
  game->engine = std::make_unique<Platform::Engine>(services);
  App::GameLaunchRequest request{DataRoot, AssetsRoot};
  request.story = Platform::Web::TakeJsText(orvanel_story_path()); // the page wrote it there
  request.backlog = script.empty()
                        ? std::make_shared<Platform::Web::WebBacklogStore>()
                        : std::make_shared<Platform::Web::WebBacklogStore>(ScriptBacklogKey);
  request.audio =
      std::make_shared<Platform::Web::WebAudio>(std::string(AssetsRoot) + "/music.json");
  if (script.empty()) {
    request.speech = std::make_shared<Platform::Web::WebSpeech>(); // scripted play is silent
  }
  game->launch = std::make_unique<App::GameLaunch>(*game->engine, game->settings, game->prefs,
                                                   std::move(request));
  game->launch->Start();

  if (!script.empty()) {
    std::istringstream moves(script);
    LineBuffer lines;
    std::ostream out(&lines);
    std::ostringstream errors;
    App::ScriptOptions options;
    options.scriptName = "script";
    options.errors = &errors;
    int code = App::RunScript(
        *game->engine, [] { return game->launch->Screen(); }, moves, out, options);
    std::string said = errors.str();
    orvanel_script_done(code, said.data(), static_cast<int>(said.size()));
  }
  game->last = std::chrono::steady_clock::now();
  emscripten_set_main_loop(Frame, 0, false);
  if (orvanel_timer_frames() != 0) {
    // Frames on a timer instead of the display's refresh: a headless browser draws frames only
    // when asked for a picture, but runs timers on its virtual clock.
    emscripten_set_main_loop_timing(EM_TIMING_SETTIMEOUT, 1000 / 60);
  }
  return 0;
}

// The latest log lines, for window.orvanelLog() in the page's console.
extern "C" EMSCRIPTEN_KEEPALIVE const char* orvanel_log_lines() {
  static std::string text;
  text.clear();
  if (auto* log = Platform::Web::ConsoleLog::Attached()) {
    for (const std::string& line : log->Lines()) {
      text += line;
      text += '\n';
    }
  }
  return text.c_str();
}

// The page changed size: draw again at once, before the browser shows the stretched canvas.
extern "C" EMSCRIPTEN_KEEPALIVE void orvanel_redraw() {
  if (game != nullptr && game->engine != nullptr) {
    game->frontEnd->Render(*game->engine);
  }
}

// The browser's back button: closes the open panel (the topmost), or the picker, as its own close
// control does; 0 when nothing was open, and the page then leaves.
extern "C" EMSCRIPTEN_KEEPALIVE int orvanel_back() {
  App::GameScreen* screen = game != nullptr ? game->launch->Screen() : nullptr;
  if (screen == nullptr) {
    return 0;
  }
  std::vector<std::string> open = screen->OpenPanels();
  if (!open.empty()) {
    for (const App::GameScreen::Panel& panel : screen->Panels()) {
      if (panel.name == open.back() && panel.close != nullptr) {
        game->engine->Click(*panel.close);
        return 1;
      }
    }
  }
  if (screen->PickerOpen() && screen->backButton != nullptr) {
    game->engine->Click(*screen->backButton);
    return 1;
  }
  return 0;
}

// For the page's developer aids and tests: the state a `state` move prints (null before the game
// screen exists), with the time scale, and the buttons a player can reach now with their rects
// in canvas units.
extern "C" EMSCRIPTEN_KEEPALIVE const char* orvanel_state_json() {
  static std::string text;
  App::GameScreen* screen = game != nullptr ? game->launch->Screen() : nullptr;
  auto* controller = Story::ViewController::MainVC::MainViewController::instance;
  if (screen == nullptr || controller == nullptr) {
    text = "null";
    return text.c_str();
  }
  nlohmann::json state = App::ScriptState(*screen, *controller, "state");
  state["timeScale"] = game->engine->TimeScale();
  text = state.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return text.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* orvanel_buttons_json() {
  static std::string text;
  nlohmann::json buttons = nlohmann::json::array();
  if (game != nullptr) {
    game->engine->Layout();
    for (Platform::Button* button : game->engine->ReachableButtons()) {
      const Platform::Rect& r = button->rectTransform().drawnRect();
      // Whether its key's badge shows (hidden after a touch).
      bool hint =
          std::any_of(button->children().begin(), button->children().end(), [](const auto& child) {
            return child->name == "key hint" && child->activeSelf();
          });
      buttons.push_back({{"caption", Platform::ToUtf8(button->Caption())},
                         {"hint", hint},
                         {"x", r.x},
                         {"y", r.y},
                         {"width", r.width},
                         {"height", r.height}});
    }
  }
  text = buttons.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return text.c_str();
}
