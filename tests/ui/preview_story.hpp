/*
 * Walks through four linked passages on the real screen. Constructing the controller registers it
 * as the story controller and loads the info book into the engine. Attach then stores the
 * mediator, fills in the statistics and starts the first passage, and a later SetLevel with a
 * known name, or Restart, runs the same Show sequence again. Show finds its passage by name and
 * its pictures by key in PreviewAssets, which can also serve as the engine's asset service. Attach
 * has to come before Restart or SetLevel, because both go through the stored mediator.
 */
#pragma once
// A small preview of the game screen without the story flow: a few passages, pictures drawn in
// code, and a controller that shows a passage the way the story controller does. Screenshot and
// terminal tests drive the real screen with it.
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/game_screen.hpp"
#include "platform/assets.hpp"
#include "platform/text.hpp"
#include "story/level_type.hpp"
#include "story/loader_info.hpp"
#include "ui/mediator.hpp"
#include "ui/story_controller_link.hpp"

namespace Orvanel::UI::Preview {

// Image has to name a key that PreviewAssets can draw. It is taken as the picture rather than as a
// row, so these five assignments give four rows in the picker.
inline constexpr const char* InfoBook = R"json({"passages": [
  {"name": "Loft", "text": "(set: $Office= The loft)(set: $Image= office_loft)(set: $Location= Old harbour, 5th floor)(set: $Price= $ 900 a month)(set: $Desks= 12)"}
]})json";

struct Passage {
  std::u16string text;
  std::u16string name;
  // Serves both as the picture key and as the stage key. The match is exact: "you" is the player's
  // slot on the left, and any other key goes to the right.
  std::u16string portrait;
  std::vector<Story::JSON::Links> links;
  // Goes with links by index and may be shorter: Start has three links and one entry, so only its
  // first choice opens the picker.
  std::vector<std::u16string> info;
};

// The map keys are the link targets. Each target used here has its own passage, so the preview can
// be clicked through without a dead end.
inline std::map<std::u16string, Passage> Passages() {
  return {
      {u"Start",
       {u"Monday, nine o'clock. The lobby of the business centre still smells of fresh paint. Mia "
        u"from the letting agency waves you over: three offices are free this week, and the "
        u"landlord wants an answer by noon.",
        u"Mia",
        u"Mia",
        {{u"See the loft", u"Loft signed"},
         {u"Ask about the price", u"Price"},
         {u"Walk out \U0001F6B6", u"Street"}},
        {u"Loft"}}},
      {u"Price",
       {u"\"Nine hundred a month, heating included,\" Mia says. \"It goes fast at that price.\"",
        u"Mia",
        u"Mia",
        {{u"Back to the offices", u"Start"}},
        {}}},
      {u"Loft signed",
       {u"You sign for the loft. Twelve desks, one coffee machine, and a view of the harbour.",
        u"You",
        u"you",
        {{u"Start hiring", u"Start"}},
        {}}},
      {u"Street",
       {u"Out on the street the rain has stopped. Somewhere, another founder signs your lease.",
        u"",
        u"you",
        {{u"Try again", u"Start"}},
        {}}},
  };
}

// Pictures drawn in code, complete at once.
class PreviewAssets : public Platform::IAssets {
public:
  Platform::Future<Platform::PictureLoad> LoadPicture(std::u16string_view key) override {
    Platform::PictureLoad load;
    auto found = Cache(std::u16string(key));
    load.ok = found != nullptr;
    load.picture = found;
    if (!found) {
      load.error = "no picture " + Platform::ToUtf8(key);
    }
    return Platform::Future<Platform::PictureLoad>::FromValue(load);
  }
  std::filesystem::path Root() const override { return "."; }

  // Draws a picture on the first request and hands out the same object afterwards, so equal keys
  // give equal pointers. An unknown key gives null, which LoadPicture turns into a failed load.
  std::shared_ptr<const Platform::Picture> Cache(const std::u16string& key) {
    if (auto it = made.find(key); it != made.end()) {
      return it->second;
    }
    std::shared_ptr<Platform::Picture> p;
    if (key == u"lobby") {
      p = Lobby();
    } else if (key == u"Mia" || key == u"you") {
      p = Person(key == u"Mia" ? Platform::Color{150, 60, 84, 255}
                               : Platform::Color{52, 92, 150, 255});
    } else if (key == u"office_loft") {
      p = Loft();
    }
    if (p) {
      p->key = Platform::ToUtf8(key);
    }
    // Null is stored too, so an unknown key is answered from the map the next time.
    made[key] = p;
    return p;
  }

  static constexpr Platform::Color Wall{84, 104, 140, 255};
  static constexpr Platform::Color Floor{60, 50, 48, 255};
  static constexpr Platform::Color Window{170, 200, 230, 255};
  static constexpr Platform::Color Skin{224, 180, 150, 255};

private:
  static std::shared_ptr<Platform::Picture> Blank(int w, int h, Platform::Color fill) {
    auto p = std::make_shared<Platform::Picture>();
    p->width = w;
    p->height = h;
    // The cast comes first so that the whole product is computed in size_t. The lobby takes 130 *
    // 231 * 4 = 120120 bytes.
    p->rgba.resize(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        Put(*p, x, y, fill);
      }
    }
    return p;
  }
  static void Put(Platform::Picture& p, int x, int y, Platform::Color c) {
    if (x < 0 || y < 0 || x >= p.width || y >= p.height) {
      return;
    }
    // Rows are stored top down with four bytes a pixel: x 2, y 1 in a picture 80 wide starts at
    // byte (80 + 2) * 4 = 328.
    auto* px = &p.rgba[(static_cast<std::size_t>(y) * p.width + x) * 4];
    px[0] = c.r;
    px[1] = c.g;
    px[2] = c.b;
    px[3] = c.a;
  }
  // The right and bottom edges are exclusive: 10, 12, 30, 30 fills 20 by 18 pixels.
  static void Box(Platform::Picture& p, int x0, int y0, int x1, int y1, Platform::Color c) {
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        Put(p, x, y, c);
      }
    }
  }
  static std::shared_ptr<Platform::Picture> Lobby() {
    auto p = Blank(130, 231, Wall);
    Box(*p, 0, 160, 130, 231, Floor);
    for (int i = 0; i < 3; ++i) {
      // The windows cover x 14 to 40, 52 to 78 and 90 to 116, leaving 12 pixels of wall between
      // them. The screenshot test samples both colours, so moving a window moves its sample
      // points.
      Box(*p, 14 + i * 38, 40, 40 + i * 38, 110, Window);
    }
    return p;
  }
  static std::shared_ptr<Platform::Picture> Person(Platform::Color shirt) {
    // The clear fill lets the background show around the figure.
    auto p = Blank(80, 120, Platform::Colors::Clear);
    for (int y = 0; y < 120; ++y) {
      for (int x = 0; x < 80; ++x) {
        float dx = static_cast<float>(x) - 40;
        float dy = static_cast<float>(y) - 28;
        if (dx * dx + dy * dy < 18 * 18) {
          // The head is a circle of radius 18 around (40, 28), and its rows above 18 are hair.
          Put(*p, x, y, y < 18 ? Platform::Color{60, 40, 30, 255} : Skin);
        } else if (y > 50 && std::abs(dx) < 30 - std::max(0.0F, 58 - static_cast<float>(y))) {
          // The shoulders widen down to row 58: the half width is 30 - 7 = 23 at row 51 and stays
          // 30 from row 58 on.
          Put(*p, x, y, shirt);
        }
      }
    }
    return p;
  }
  static std::shared_ptr<Platform::Picture> Loft() {
    auto p = Blank(96, 42, {120, 170, 210, 255});
    Box(*p, 0, 30, 96, 42, {70, 74, 86, 255});
    Box(*p, 10, 12, 30, 30, {200, 120, 80, 255});
    Box(*p, 40, 6, 56, 30, {220, 200, 160, 255});
    Box(*p, 66, 16, 88, 30, {160, 90, 70, 255});
    return p;
  }

  std::map<std::u16string, std::shared_ptr<Platform::Picture>> made;
};

// Shows passages the way the story controller does: stage out, texts, fits, stage in.
class PreviewController : public IStoryController {
public:
  PreviewController(Platform::Engine& engine, std::shared_ptr<PreviewAssets> pictures)
      : pictures(std::move(pictures)) {
    SetStoryControllerOverride(this);
    auto& book = engine.Create<Story::JSON::Info::LoaderInfo>();
    book.SetText(InfoBook, "preview info book");
  }
  ~PreviewController() override { SetStoryControllerOverride(nullptr); }
  // The registered address is that of this one object, and a copy's destructor would clear the
  // override while the original was still in use.
  PreviewController(const PreviewController&) = delete;
  PreviewController& operator=(const PreviewController&) = delete;

  void Attach(Mediator& m) override {
    mediator = &m;
    m.SetMoney(u"1500");
    m.SetDiamonds(u"10");
    m.SetAudience(u"1200");
    m.SetSubscribers(u"340");
    m.SetRating(u"62.5", RatingColors::Green);
    m.StartSequence(Show(u"Start"));
  }
  void Restart() override { mediator->StartSequence(Show(u"Start")); }
  void SetLevel(const std::u16string& levelName) override {
    // Recorded before the lookup, so tests also see requests for names that have no passage. Such
    // a request leaves the screen as it is, whereas Show would throw from at().
    shownLevels.push_back(levelName);
    if (passages.contains(levelName)) {
      mediator->StartSequence(Show(levelName));
    }
  }

  std::vector<std::u16string> shownLevels;

private:
  // The name is taken by value because the sequence lives on after the call that started it. The
  // reference to the passage holds across the waits since the map is not changed after
  // construction.
  Platform::Sequence Show(std::u16string level) {
    const Passage& p = passages.at(level);
    // Waits until the stage is clear before the texts change. With the same portrait key, as from
    // Start to Price, this ends at once.
    co_await mediator->SetCharacterOutScreen(p.portrait);
    auto background = pictures->Cache(u"lobby");
    // Started on its own and not awaited, so the texts do not wait for the background's movement.
    mediator->StartSequence(mediator->SetBackground(background));
    mediator->SetMainText(p.text);
    mediator->SetName(p.name);
    mediator->SetCells(p.links, &p.info);
    // The new texts and cells get one frame before the panel height and the name width are fitted
    // to them.
    co_await Platform::NextFrame();
    mediator->SetActionPanelHeight();
    mediator->SetCharacterNamePanelWidth();
    auto portrait = pictures->Cache(p.portrait);
    co_await mediator->SetCharacterInScreen(portrait, p.portrait);
  }

  std::shared_ptr<PreviewAssets> pictures;
  std::map<std::u16string, Passage> passages = Passages();
  Mediator* mediator = nullptr;
};

} // namespace Orvanel::UI::Preview
