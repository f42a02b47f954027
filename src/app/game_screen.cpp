#include "app/game_screen.hpp"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "app/consequence_views.hpp"
#include "app/screen_parts.hpp"
#include "flow/main_view_controller.hpp"
#include "platform/assets.hpp"
#include "platform/numbers_format.hpp"
#include "platform/text.hpp"
#include "ui/action_panel.hpp"
#include "ui/background.hpp"
#include "ui/card_fit.hpp"
#include "ui/cell.hpp"
#include "ui/character.hpp"
#include "ui/character_name_panel.hpp"
#include "ui/confirmation_panel.hpp"
#include "ui/consequences.hpp"
#include "ui/contrast.hpp"
#include "ui/diamonds_panel.hpp"
#include "ui/ending_card.hpp"
#include "ui/first_launch_panel.hpp"
#include "ui/history_panel.hpp"
#include "ui/line_scroll.hpp"
#include "ui/mediator.hpp"
#include "ui/menu_panel.hpp"
#include "ui/narrator.hpp"
#include "ui/notice_views.hpp"
#include "ui/passage_scroll.hpp"
#include "ui/row_scroll.hpp"
#include "ui/scene_actions.hpp"
#include "ui/screenplay.hpp"
#include "ui/screenplay_cell.hpp"
#include "ui/settings_panel.hpp"
#include "ui/soundtrack.hpp"
#include "ui/table_view.hpp"

namespace Orvanel::App {

// Index of this file:
//   [SECTION] Small views of the screen: picture, portrait floor, plate, keys, the skip
//   [SECTION] The reader's look: text size, font, contrast, motion, key hints
//   [SECTION] Buttons with key hints
//   [SECTION] Cards shared by the panels
//   [SECTION] The stage
//   [SECTION] The top bar
//   [SECTION] The passage: choice panel with text, name plate and buttons
//   [SECTION] The screenplay picker
//   [SECTION] Panels: backlog, menu, settings, confirmation, diamonds, first launch
//   [SECTION] Cards over the game: story error, notices, developer text
//   [SECTION] The narrator, the screen's keys and the mediator's wiring
//   [SECTION] Building the whole screen
//   [SECTION] Reading the screen (scripted play and tests)

namespace {

using Platform::Button;
using Platform::Color;
using Platform::Image;
using Platform::Key;
using Platform::Label;
using Platform::Object;
using Platform::TextAlign;
using Platform::Vec2;
using ViewCell = Assets::Scripts::Story::ViewController::Cell;

using namespace ScreenParts;

constexpr float StageWidth = 1300;  // wider than the canvas: the sway never shows an edge
// 1300 * 16 / 9 = 2311.1, rounded down. Change it together with the width.
constexpr float StageHeight = 2311; // 9:16, like the background pictures
constexpr float PortraitWidth = 760;
constexpr float PortraitHeight = 1140;
constexpr float PortraitBottom = 660; // the face stays above a six-choice panel
constexpr float BarHeight = 170;
constexpr float SheetPadding = 48;
constexpr float CellPadding = 24;

// [SECTION] Small views of the screen: picture, portrait floor, plate, keys, the skip
// An image that shows its picture untinted, and `empty` until it has one (a portrait slot shows
// nothing then, the stage a plain colour).
class PictureView : public Image {
public:
  Color empty = Platform::Colors::Clear;
  // Sets the colour again at each update, so a tint given from outside does not last. High
  // contrast leaves these images out for that reason.
  void Update() override { color = sprite ? Platform::Colors::White : empty; }
};

// Keeps the portraits' lower edge behind the choice panel, however short the panel is: the
// portraits stand at their height for six choices, or lower when the panel is lower.
class PortraitFloor : public Object {
public:
  static constexpr float Tuck = 140; // how far the lower edge stays under the panel's top
  const Platform::RectTransform* panel = nullptr;
  std::array<Image*, 2> slots{};
  void Update() override {
    // A panel 640 high puts the portraits at 640 - 140 = 500. From 800 up they stay at 660, and at
    // 140 or less they stand on the bottom edge. The panel and both slots are used unchecked, so
    // they must be set before the first update.
    float floor = std::clamp(panel->sizeDelta.y - Tuck, 0.0F, PortraitBottom);
    for (Image* slot : slots) {
      slot->rectTransform().anchoredPosition.y = floor;
    }
  }
};

// The name plate's backing: shown only while there is a name (narration has none). High
// contrast darkens it as it does a button's, under a white name, so that it still stands out
// from the black sheet it sits on.
class PlateBack : public Image {
public:
  const Label* name = nullptr;
  // Changes only the alpha, so the plate's colour is still there when a name comes back.
  void Update() override { color.a = name->text.empty() ? 0 : 255; }
};

// Removes the screen's key handlers with the screen.
class ScreenKeys : public Object {
public:
  explicit ScreenKeys(std::function<bool(Key)> handler)
      : id(engine().AddKeyHandler(std::move(handler))) {}
  // The handler holds pointers to the panels. Left registered, it would be called with a key after
  // they are destroyed.
  ~ScreenKeys() override { engine().RemoveKeyHandler(id); }

private:
  int id;
};

// Climbs from the object to its root. The object counts as within itself, and a null object is
// within nothing.
bool IsWithin(const Object* o, const Object* ancestor) {
  for (; o != nullptr; o = o->parent()) {
    if (o == ancestor) {
      return true;
    }
  }
  return false;
}

bool IsOnButton(const Object* o) {
  for (; o != nullptr; o = o->parent()) {
    if (dynamic_cast<const Button*>(o) != nullptr) {
      return true;
    }
  }
  return false;
}

// Hurrying a passage change: Space, or a tap on the stage or the passage (not on a panel over
// them) while one runs. A tap on a choice that cannot be pressed yet (the second tap of a double
// tap) is taken here and does nothing: it must not cut short the change it started.
class TransitionSkip : public Object {
public:
  explicit TransitionSkip(std::vector<const Object*> story)
      : keys(engine().AddKeyHandler([](Key key) { return key == Platform::KeyOf(' ') && Skip(); })),
        taps(engine().AddPointerHandler([story = std::move(story)](Vec2, Object* hit) {
          bool onStory = hit == nullptr || std::any_of(story.begin(), story.end(),
                                                       [&](auto* o) { return IsWithin(hit, o); });
          if (onStory && IsOnButton(hit)) {
            return PassageChanging();
          }
          return onStory && Skip();
        })) {}
  ~TransitionSkip() override {
    engine().RemoveKeyHandler(keys);
    engine().RemovePointerHandler(taps);
  }

private:
  static bool Skip() {
    auto* controller = Story::ViewController::MainVC::MainViewController::instance;
    return controller != nullptr && controller->SkipTransition();
  }
  static bool PassageChanging() {
    auto* controller = Story::ViewController::MainVC::MainViewController::instance;
    return controller != nullptr && controller->TransitionRunning();
  }
  int keys;
  int taps;
};

// [SECTION] The reader's look: text size, font, contrast, motion, key hints
// What the reader's settings change on the screen: the size and line spacing of body and caption
// text (labels registered with their written size), the font, high contrast, reduced motion on the
// stage, and the key hints on the buttons, shown while hints are on and no touch has been seen.
class ReaderLook : public Object {
public:
  struct Scaled {
    Label* label;
    float size;
  };
  std::vector<Scaled> texts;
  std::vector<Object*> hints;
  std::vector<ViewCell*> cells; // they fit their captions again
  UI::Mediator* mediator = nullptr;
  UI::Consequences* consequences = nullptr;
  Background* stage = nullptr;
  Character* cast = nullptr;
  UI::ActionPanel* choices = nullptr;
  UI::Screenplay* picker = nullptr;
  UI::EndingCard* endingCard = nullptr;
  UI::Narrator* narrator = nullptr;
  UI::Soundtrack* soundtrack = nullptr;

  void Apply(const UI::ReaderSettings& settings) {
    hintsWanted = settings.keyHints;
    if (consequences != nullptr) {
      consequences->SetShowCosts(settings.showCosts);
      consequences->SetHighContrast(settings.highContrast);
    }
    bool reflow = false;
    if (scale != settings.textScale || spacing != settings.lineSpacing) {
      scale = settings.textScale;
      spacing = settings.lineSpacing;
      for (const Scaled& text : texts) {
        text.label->fontSize = text.size * static_cast<float>(scale);
        text.label->lineSpacing = static_cast<float>(spacing);
      }
      reflow = true;
    }
    if (engine().Screen().font != settings.font) {
      engine().Screen().font = settings.font; // the window follows on its next frame
      reflow = true;
    }
    highContrast = settings.highContrast;
    if (stage != nullptr) {
      stage->reduceMotion = settings.reduceMotion;
    }
    if (cast != nullptr) {
      cast->reduceMotion = settings.reduceMotion;
    }
    if (choices != nullptr) {
      choices->reduceMotion = settings.reduceMotion;
    }
    if (consequences != nullptr) {
      consequences->reduceMotion = settings.reduceMotion;
    }
    if (picker != nullptr) {
      picker->reduceMotion = settings.reduceMotion;
    }
    if (endingCard != nullptr) {
      endingCard->reduceMotion = settings.reduceMotion;
    }
    if (narrator != nullptr) {
      narrator->SetOn(settings.voice);
    }
    if (soundtrack != nullptr) {
      soundtrack->SetLevels(settings.musicVolume, settings.soundsVolume, settings.mute);
    }
    if (reflow) {
      StartSequence(Reflow());
    }
    Update();
  }

  void Update() override {
    // Checked at each update because `touched` can change at any time, without a call to Apply.
    bool shown = hintsWanted && !engine().Screen().touched;
    if (shown != hintsShown) {
      hintsShown = shown;
      for (Object* hint : hints) {
        hint->SetActive(shown);
      }
    }
    // The second condition gives one more pass after high contrast is turned off. That pass puts
    // the remembered colours back and empties `looks`, after which the tree is no longer walked.
    if (highContrast || !looks.empty()) {
      Contrast();
    }
  }

  // Call it once the label has its written size, and before Apply: a label added later keeps its
  // size until the scale or spacing changes again. Only the pointer is kept, so the label must
  // live as long as this object.
  void AddText(Label& label) { texts.push_back({&label, label.fontSize}); }

private:
  // The passage panel fits its new text once it is laid out; a transition under way does so
  // itself when it shows its passage.
  Platform::Sequence Reflow() {
    // The order matters: the choices fit their captions first, one frame passes for the layout,
    // and only then is the panel height taken from the result.
    for (ViewCell* cell : cells) {
      cell->FitToCaption();
    }
    co_await Platform::NextFrame();
    auto* controller = Story::ViewController::MainVC::MainViewController::instance;
    // Asked after the wait, not before it, because a passage change may have begun or ended in
    // that frame.
    if (mediator != nullptr && (controller == nullptr || !controller->TransitionRunning())) {
      mediator->SetActionPanelHeight();
      mediator->SetCharacterNamePanelWidth();
    }
  }

  // High contrast over the whole tree, hidden panels included: every panel opaque black, text
  // lightened against it, buttons darkened under white captions. A colour the game sets anew (the
  // rating's) is taken as the new original; turning it off gives every original back.
  struct Look {
    Color original;
    Color applied;
    std::uint64_t walk = 0; // the last walk that met it
  };
  static bool SameHue(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

  void Contrast() {
    ++walks;
    // `onButton`: drawn on a button's fill (under white captions), not on a surface over it (a
    // price chip), which is black like every panel.
    std::function<void(Object&, bool)> walk = [&](Object& o, bool onButton) {
      Color* colour = nullptr;
      std::function<Color(Color)> map;
      auto* image = dynamic_cast<Image*>(&o);
      bool surface = false;
      if (auto* label = dynamic_cast<Label*>(&o)) {
        colour = &label->color;
        map = [onButton](Color c) {
          Color mapped = onButton ? UI::HighContrast::Caption : UI::HighContrast::Text(c);
          mapped.a = c.a;
          return mapped;
        };
      } else if (image != nullptr && !image->sprite && !image->backdrop &&
                 dynamic_cast<PictureView*>(image) == nullptr) {
        colour = &image->color;
        bool button =
            dynamic_cast<Button*>(image) != nullptr || dynamic_cast<PlateBack*>(image) != nullptr;
        surface = !button && image->color.a >= 200;
        map = [button](Color c) {
          if (button) {
            return UI::HighContrast::Fill(c);
          }
          return c.a >= 200 ? UI::HighContrast::Surface : c; // veils stay veils
        };
      }
      if (colour != nullptr && highContrast) {
        // Left as it was made: nothing to make again (this runs every frame).
        if (auto kept = looks.find(&o); kept != looks.end() && kept->second.applied == *colour) {
          kept->second.walk = walks;
          colour = nullptr;
        }
      }
      if (colour != nullptr) {
        auto found = looks.find(&o);
        Look look = found != looks.end() && SameHue(found->second.applied, *colour)
                        ? found->second
                        : Look{*colour, *colour};
        if (colour->a != look.applied.a) {
          look.original.a = colour->a; // shown or hidden by its alpha, it keeps its colour
        }
        look.applied = highContrast ? map(look.original) : look.original;
        look.walk = walks;
        *colour = look.applied;
        if (highContrast) {
          looks[&o] = look;
        }
      }
      bool inButton = dynamic_cast<Button*>(&o) != nullptr ||
                      dynamic_cast<PlateBack*>(&o) != nullptr || (onButton && !surface);
      for (const auto& child : o.children()) {
        walk(*child, inButton);
      }
    };
    for (const auto& root : engine().Roots()) {
      walk(*root, false);
    }
    // Objects gone since, and everything once contrast is off.
    std::erase_if(
        looks, [this](const auto& entry) { return !highContrast || entry.second.walk != walks; });
  }

  double scale = 1;
  double spacing = 1;
  bool highContrast = false;
  bool hintsWanted = true;
  bool hintsShown = true;
  std::unordered_map<const Object*, Look> looks;
  std::uint64_t walks = 0;
};

// Set only while BuildGameScreen runs. The builders use it unchecked, but KeyHint tests it, so a
// button made at another time simply gets no badge.
ReaderLook* readerLook = nullptr; // the screen being built

// [SECTION] Buttons with key hints
// A small badge with the button's key in its top right corner.
void KeyHint(Button& button) {
  std::string key = Platform::KeyName(button.shortcut);
  if (key.empty() || readerLook == nullptr) {
    return;
  }
  auto& badge = Named<Image>(button, "key hint");
  // A one-letter key gives 20 + 16 = 36, a square with the height of 36; a three-letter name gives
  // 68.
  float width = 20 + 16 * static_cast<float>(key.size());
  // On the corner, half outside, so that it covers little of a small button's caption.
  Place(badge, {1, 1}, {0.5F, 0.5F}, {-4, -4}, {width, 36});
  badge.color = Palette::Hint;
  auto& text = Named<Label>(badge, "key");
  text.rectTransform().Stretch();
  text.text = Platform::ToUtf16(key);
  text.fontSize = 24;
  text.bold = true;
  text.color = Palette::Text;
  text.align = TextAlign::Center;
  text.wrap = false;
  // Registered so that Update can hide and show the badge. The plain pointer means the button must
  // last as long as the screen.
  readerLook->hints.push_back(&badge);
}

} // namespace

// Makes a button with a centred caption and, if its key has a name, a badge. The colour and the
// key are set first because KeyHint reads the shortcut from the button.
Button& ScreenParts::MakeButton(Object& parent, const char* name, std::u16string caption,
                                Color color, Key shortcut, float fontSize) {
  auto& button = Named<Button>(parent, name);
  button.color = color;
  button.shortcut = shortcut;
  auto& label =
      Text(button, "caption", std::move(caption), fontSize, Palette::Text, TextAlign::Center, true);
  auto& r = label.rectTransform();
  // The anchors span the button's width at half its height, so the caption follows the button when
  // Place sizes it later. It is 24 units narrower than the button and as high as its text.
  r.SetAnchors({0, 0.5F}, {1, 0.5F});
  r.sizeDelta = {-24, 0};
  label.fitHeight = true;
  KeyHint(button); // after the caption: the caption is the button's first label
  return button;
}

namespace {

// [SECTION] Cards shared by the panels
// A modal panel: a full-screen root that blocks taps to everything beneath, with a card centred
// on it. Returns the card.
Image& ModalCard(Object& panel, Vec2 size) {
  panel.rectTransform().Stretch();
  Fill(panel, "backdrop", Palette::Backdrop, true);
  auto& card = Named<Image>(panel, "card");
  Place(card, {0.5F, 0.5F}, {0.5F, 0.5F}, {0, 0}, size);
  card.color = Palette::Card;
  // The card takes taps itself, so one between its buttons ends at the card and does not go
  // further down.
  card.raycastTarget = true;
  return card;
}

// The card grows past its authored height when `text` (placed `above` from its top, with
// `below` of the card under it) needs more: large text, a tall font or wide line spacing.
void FitCardTo(Image& card, Label& text, float above, float below) {
  auto& fit = Named<UI::CardFit>(card, "fit");
  fit.card = &card;
  fit.text = &text;
  fit.above = above;
  fit.below = below;
  fit.minimum = card.rectTransform().sizeDelta.y;
}

Label& CardTitle(Object& card, const char* name, std::u16string text) {
  auto& title = Text(card, name, std::move(text), 52, Palette::Gold, TextAlign::Center, true);
  Place(title, {0.5F, 1}, {0.5F, 1}, {0, -48}, {0, 70});
  // Place anchors the title to one point with no width; these two lines then stretch it across the
  // card, 80 units narrower than the card. They have to come after Place.
  title.rectTransform().SetAnchors({0, 1}, {1, 1});
  title.rectTransform().sizeDelta = {-80, 70};
  return title;
}

// [SECTION] The stage
void BuildStage(Platform::Engine& engine, GameScreen& screen) {
  // Must run before BuildPassage, which hands the two portrait slots on to the object that sets
  // their height.
  auto& background = NamedRoot<Background>(engine, "background");
  Place(background, {0.5F, 0.5F}, {0.5F, 0.5F}, {0, 0}, {StageWidth, StageHeight});
  auto& picture = Named<PictureView>(background, "background image");
  picture.rectTransform().Stretch();
  picture.empty = Palette::Stage;
  // PictureView sets this colour itself, but only in its update; until then the picture must
  // already have it.
  picture.color = Palette::Stage;
  picture.backdrop = true;
  background.background = &picture;

  auto& character = NamedRoot<Character>(engine, "character");
  character.rectTransform().Stretch();
  auto& left = Named<PictureView>(character, "left portrait");
  // Both portraits start at their positions off the screen. The height given here holds until
  // PortraitFloor first follows the panel.
  Place(left, {0, 0}, {0, 0}, {Character::leftXPositionBehindScreen, PortraitBottom},
        {PortraitWidth, PortraitHeight});
  auto& right = Named<PictureView>(character, "right portrait");
  Place(right, {1, 0}, {1, 0}, {Character::rightXPositionBehindScreen, PortraitBottom},
        {PortraitWidth, PortraitHeight});
  for (Image* slot : {static_cast<Image*>(&left), static_cast<Image*>(&right)}) {
    slot->preserveAspect = true;
    slot->color = Platform::Colors::Clear;
  }
  character.left = &left;
  character.right = &right;

  screen.background = &background;
  screen.backgroundImage = &picture;
  screen.character = &character;
  screen.leftPortrait = &left;
  screen.rightPortrait = &right;
}

Label& Statistic(Object& bar, int column, const char* name, std::u16string caption,
                 Color valueColor) {
  // Must match the number of Statistic calls in BuildTopBar. Each cell takes its share of the bar
  // through its anchors: column 1 runs from 0.2 to 0.4 of the width.
  constexpr float Columns = 5;
  auto& cell = Named<Object>(bar, name);
  auto& r = cell.rectTransform();
  r.anchorMin = {static_cast<float>(column) / Columns, 0};
  r.anchorMax = {static_cast<float>(column + 1) / Columns, 1};
  r.sizeDelta = {0, 0};
  auto& title = Text(cell, "caption", std::move(caption), 24, Palette::Muted, TextAlign::Center);
  Place(title, {0.5F, 1}, {0.5F, 1}, {0, -30}, {210, 34});
  // 34 units fit "$ 2007200", the money of the richest ending, in the column's 210.
  auto& value = Text(cell, "value", u"0", 34, valueColor, TextAlign::Center, true);
  Place(value, {0.5F, 1}, {0.5F, 1}, {0, -72}, {210, 56});
  // A number too long for its column stays on one line and does not break in two.
  value.wrap = false;
  return value;
}

// [SECTION] The top bar
void BuildTopBar(Platform::Engine& engine, GameScreen& screen) {
  auto& bar = NamedRoot<Image>(engine, "top bar");
  Place(bar, {0.5F, 1}, {0.5F, 1}, {0, 0}, {0, BarHeight});
  bar.rectTransform().SetAnchors({0, 1}, {1, 1});
  bar.color = Palette::Bar;
  bar.raycastTarget = true;

  screen.moneyLabel = &Statistic(bar, 0, "money", u"MONEY", Palette::Text);
  screen.diamondsLabel = &Statistic(bar, 1, "diamonds", u"DIAMONDS", Palette::Diamond);
  screen.audienceLabel = &Statistic(bar, 2, "audience", u"AUDIENCE", Palette::Text);
  screen.subscribersLabel = &Statistic(bar, 3, "subscribers", u"SUBSCRIBERS", Palette::Text);
  screen.ratingLabel = &Statistic(bar, 4, "rating", u"RATING", Palette::Text);
  screen.moneyLabel->text = u"$ 0";

  // The "+" beside the diamond count opens the diamonds panel.
  // Its "+" at a size whose line fits the button in every font, clear of the caption above.
  auto& more = MakeButton(*screen.diamondsLabel->parent(), "more diamonds", u"+", Palette::Accent,
                          Platform::KeyOf('d'), 32);
  Place(more, {1, 1}, {1, 1}, {-6, -74}, {52, 52});
  screen.diamondsLabel->rectTransform().anchoredPosition.x = -24;
  screen.diamondsLabel->rectTransform().sizeDelta.x = 150;
  screen.diamondsButton = &more;

  auto& controls = NamedRoot<Object>(engine, "controls");
  controls.rectTransform().Stretch();
  auto& menu = MakeButton(controls, "menu button", u"Menu", Palette::Bar, Platform::KeyOf('m'), 34);
  Place(menu, {1, 1}, {1, 1}, {-24, -(BarHeight + 20)}, {200, 76});
  auto& history =
      MakeButton(controls, "history button", u"History", Palette::Bar, Platform::KeyOf('h'), 34);
  Place(history, {1, 1}, {1, 1}, {-244, -(BarHeight + 20)}, {220, 76});
  screen.menuButton = &menu;
  screen.historyButton = &history;
}

// [SECTION] The passage: choice panel with text, name plate and buttons
Object& Spacer(Object& parent, const char* name, float height) {
  auto& spacer = Named<Object>(parent, name);
  spacer.rectTransform().sizeDelta = {0, height};
  return spacer;
}

void BuildPassage(Platform::Engine& engine, GameScreen& screen) {
  auto& panel = NamedRoot<UI::ActionPanel>(engine, "choice panel");
  Place(panel, {0.5F, 0}, {0.5F, 0}, {0, 0}, {Platform::CanvasWidth, 640});
  Fill(panel, "sheet", Palette::Sheet, true);

  auto& stack = Named<Platform::VerticalLayoutGroup>(panel, "stack");
  stack.rectTransform().Stretch();
  stack.paddingLeft = SheetPadding;
  stack.paddingRight = SheetPadding;
  auto& top = Spacer(stack, "top space", UI::PassageLayout::TopSpace);
  auto& text = Text(stack, "passage text", u"", UI::PassageLayout::TextSize, Palette::Text);
  text.fitHeight = true;
  text.markup = true; // authors style their prose
  readerLook->AddText(text);
  auto& gap = Spacer(stack, "gap", UI::PassageLayout::Gap);
  auto& choices = Named<Platform::VerticalLayoutGroup>(stack, "choices");
  choices.fitHeight = true;
  choices.spacing = UI::PassageLayout::ChoiceSpacing;
  auto& refusal = RefusalLine(stack);
  auto& bottom = Spacer(stack, "bottom space", UI::PassageLayout::BottomSpace);
  // A long text scrolls inside the panel, which never grows over the top bar.
  auto& scroll = Named<UI::PassageScroll>(panel, "passage scroll");
  scroll.text = &text;
  scroll.choices = &choices.rectTransform();
  scroll.gap = &gap.rectTransform();
  scroll.area = &panel;
  auto& more = Text(panel, "more text", u"\u25BC more", 28, Palette::Gold, TextAlign::Right, true);
  Place(more, {1, 1}, {1, 0.5F}, {-SheetPadding, 0}, {240, 36});
  more.wrap = false;
  more.SetActive(false);
  scroll.more = &more;

  auto& actions = Named<UI::SceneActions>(panel, "scene actions");
  float captionWidth = Platform::CanvasWidth - 2 * SheetPadding - 2 * CellPadding;
  for (std::size_t i = 0; i < ChoiceButtonCount; ++i) {
    auto& cell = Named<ViewCell>(choices, "choice");
    cell.captionPadding = CellPadding;
    cell.captionWidth = captionWidth;
    cell.shortcut = Platform::KeyOf(static_cast<char32_t>(U'1' + i));
    readerLook->AddText(*cell.cellText);
    readerLook->cells.push_back(&cell);
    KeyHint(cell);
    cell.SetActive(false);
    actions.cellsButtons.push_back(&cell);
    screen.cells[i] = &cell;
  }
  panel.sceneActionChilds = {&top.rectTransform(),     &text.rectTransform(),
                             &gap.rectTransform(),     &choices.rectTransform(),
                             &refusal.rectTransform(), &bottom.rectTransform()};
  screen.refusalLine = &refusal;

  // The name plate sits on the sheet's top edge and travels with it.
  auto& plate = Named<UI::CharacterNamePanel>(panel, "name plate");
  Place(plate, {0, 1}, {0, 0}, {SheetPadding, -28}, {160, 76});
  auto& back = Named<PlateBack>(plate, "plate");
  back.rectTransform().Stretch();
  back.color = Palette::Gold;
  auto& name = Text(back, "name", u"", 38, Palette::Ink, TextAlign::Center, true);
  back.name = &name;
  // The padding also insets the text from the top: lift the rectangle so one line sits centred.
  constexpr float NamePadding = 30;
  Place(name, {0, 0.5F}, {0, 0.5F}, {0, NamePadding - 16}, {0, 76});
  name.fitWidth = true;
  name.fitPadding = NamePadding;
  name.wrap = false;
  plate.sceneActionChilds = {&name.rectTransform()};

  auto& floor = NamedRoot<PortraitFloor>(engine, "portrait floor");
  floor.panel = &panel.rectTransform();
  floor.slots = {screen.leftPortrait, screen.rightPortrait};
  screen.actionPanel = &panel;
  screen.passageScroll = &scroll;
  screen.sceneActions = &actions;
  screen.mainText = &text;
  screen.namePlate = &plate;
  screen.nameText = &name;
}

// [SECTION] The screenplay picker
void BuildPicker(Platform::Engine& engine, GameScreen& screen) {
  auto& picker = NamedRoot<UI::Screenplay>(engine, "screenplay");
  picker.rectTransform().Stretch();
  picker.rectTransform().anchoredPosition.y = UI::Screenplay::ClosedY;
  picker.screenplay = &picker.rectTransform();
  Fill(picker, "picker sheet", Palette::Picker, true);

  // Shows nothing until its picture has loaded (never a blank card).
  auto& image = Named<PictureView>(picker, "option picture");
  Place(image, {0.5F, 1}, {0.5F, 1}, {0, -60}, {960, 420});
  image.preserveAspect = true;
  image.color = Platform::Colors::Clear;
  image.SetActive(false);

  auto& rows = Named<Platform::VerticalLayoutGroup>(picker, "rows");
  rows.rectTransform().Stretch();
  rows.rectTransform().sizeDelta = {0, -220};
  rows.rectTransform().anchoredPosition = {0, 110};
  rows.paddingTop = UI::Screenplay::ClosedPadding;
  rows.paddingLeft = 60;
  rows.paddingRight = 60;
  rows.spacing = 6;
  auto& first = Named<UI::ScreenplayCell>(rows, "row");
  first.name->color = Palette::Gold;
  first.text->color = Palette::Text;
  readerLook->AddText(*first.name);
  readerLook->AddText(*first.text);
  first.MakeTemplate();

  auto& back = MakeButton(picker, "back", u"Back", Palette::Quiet, Key::Escape);
  Place(back, {0.5F, 0}, {0.5F, 0}, {-250, 60}, {440, 120});
  auto& pick = MakeButton(picker, "pick", u"Pick", Palette::Go, Key::Enter);
  Place(pick, {0.5F, 0}, {0.5F, 0}, {250, 60}, {440, 120});
  back.AddClickHandler([&picker] { picker.Back(); });
  pick.AddClickHandler([&picker] { picker.Pick(); });

  // The money the player holds, in the corner above the picture: the picker covers the counters.
  auto& money = Text(picker, "money", u"$ 0", 30, Palette::Text, TextAlign::Right, true);
  Place(money, {1, 1}, {1, 1}, {-60, -12}, {400, 44});
  money.wrap = false;
  screen.pickerMoney = &money;

  // Rows that do not fit above Back and Pick scroll, with a marker where some are hidden.
  auto& scroll = Named<UI::RowScroll>(picker, "row scroll");
  scroll.picker = &picker;
  scroll.above =
      &Text(picker, "rows above", u"\u25B2 more", 28, Palette::Gold, TextAlign::Right, true);
  Place(*scroll.above, {1, 1}, {1, 1}, {-60, 0}, {240, 36});
  scroll.below =
      &Text(picker, "rows below", u"\u25BC more", 28, Palette::Gold, TextAlign::Right, true);
  Place(*scroll.below, {1, 0}, {1, 0}, {-60, 226}, {240, 36});
  for (Label* marker : {scroll.above, scroll.below}) {
    marker->wrap = false;
    marker->SetActive(false);
  }

  picker.controls = {&back, &pick};
  picker.cellsPanel = &rows;
  picker.screenplayCell = &first;
  picker.screenplayImage = &image;
  screen.screenplay = &picker;
  screen.backButton = &back;
  screen.pickButton = &pick;
}

// [SECTION] Panels: backlog, menu, settings, confirmation, diamonds, first launch
void BuildHistory(Platform::Engine& engine, GameScreen& screen, const GameScreenOptions& options) {
  auto& history = NamedRoot<UI::HistoryPanel>(engine, "history");
  if (options.backlog != nullptr) {
    history.store = options.backlog;
  }
  auto& card = ModalCard(history, {980, 1720});
  card.color.a = 255; // the passage beneath never shows through the lines read
  CardTitle(card, "title", u"Backlog");

  // The passages read, in a window of lines between the title and the close button.
  constexpr float Top = 140;
  constexpr float Bottom = 180;
  auto& text = Text(card, "backlog text", u"", 36, Palette::Text);
  text.markup = true; // the passages read again, styled as they were
  text.rectTransform().SetAnchors({0, 1}, {1, 1});
  text.rectTransform().pivot = {0.5F, 1};
  text.rectTransform().anchoredPosition = {0, -Top};
  text.rectTransform().sizeDelta = {-80, 0};
  text.fitHeight = true;
  readerLook->AddText(text);
  auto& scroll = Named<UI::LineScroll>(history, "backlog scroll");
  scroll.text = &text;
  scroll.area = &card;
  scroll.windowHeight = 1720 - Top - Bottom;

  auto& close = MakeButton(card, "close", u"Close", Palette::Quiet, Key::Escape);
  Place(close, {0.5F, 0}, {0.5F, 0}, {0, 40}, {400, 110});
  close.AddClickHandler([&history] { history.Close(); });
  history.text = &text;
  history.scroll = &scroll;
  history.close = &close;
  history.SetActive(false);
  screen.history = &history;
  screen.historyCloseButton = &close;
}

void BuildMenu(Platform::Engine& engine, GameScreen& screen, const GameScreenOptions& options) {
  auto& menu = NamedRoot<UI::MenuPanel>(engine, "menu");
  auto& card = ModalCard(menu, {820, 1450});
  CardTitle(card, "title", u"Menu");
  // `field` is the address of the pointer that receives the finished button. One table can thus
  // fill members of both the menu and the screen.
  struct Entry {
    const char* name;
    std::u16string caption;
    Color color;
    Key key;
    Button** field;
  };
  std::vector<Entry> entries{
      {"restart", u"Restart the story", Palette::Accent, Platform::KeyOf('r'), &menu.restart},
      {"endings", u"Endings", Palette::Quiet, Platform::KeyOf('n'), &screen.endingsButton},
      {"erase", u"Erase all progress", Palette::Danger, Platform::KeyOf('e'), &menu.erase},
      {"settings", u"Settings", Palette::Accent, Platform::KeyOf('s'), &screen.settingsButton},
      {"share usage", u"Share anonymous usage data: on", Palette::Quiet, Platform::KeyOf('u'),
       &menu.shareUsage},
      {"terms", u"Terms of use", Palette::Quiet, Platform::KeyOf('t'), &menu.terms},
      {"privacy", u"Privacy policy", Palette::Quiet, Platform::KeyOf('p'), &menu.privacy},
      {"close", u"Close", Palette::Quiet, Key::Escape, &menu.close},
  };
  // Eight buttons 150 apart: the last one starts at 170 + 7 * 150 = 1220 and ends at 1340 in a
  // card 1450 high. Another entry needs a taller card.
  float y = -170;
  for (auto& entry : entries) {
    auto& button = MakeButton(card, entry.name, entry.caption, entry.color, entry.key);
    Place(button, {0.5F, 1}, {0.5F, 1}, {0, y}, {660, 120});
    *entry.field = &button;
    y -= 150;
  }
  menu.eraseAllProgress = options.eraseAllProgress;
  menu.sharingUsageData = options.sharingUsageData;
  menu.shareUsageData = options.shareUsageData;
  menu.SetActive(false);
  screen.menu = &menu;
  // Copied only now, because the loop above is what fills the menu's own pointers.
  screen.restartButton = menu.restart;
  screen.eraseButton = menu.erase;
  screen.termsButton = menu.terms;
  screen.privacyButton = menu.privacy;
  screen.menuCloseButton = menu.close;
  screen.shareUsageButton = menu.shareUsage;
}

void BuildSettings(Platform::Engine& engine, GameScreen& screen, const GameScreenOptions& options) {
  auto& panel = NamedRoot<UI::SettingsPanel>(engine, "settings");
  auto& card = ModalCard(panel, {880, 1840});
  CardTitle(card, "title", u"Settings");
  struct Entry {
    const char* name;
    Key key;
    Button** field;
  };
  const Entry entries[] = {
      {"text size", Platform::KeyOf('t'), &panel.textSize},
      {"fast transitions", Platform::KeyOf('f'), &panel.fastTransitions},
      {"key hints", Platform::KeyOf('k'), &panel.keyHints},
      {"prices", Platform::KeyOf('p'), &panel.showCosts},
      {"fullscreen", Platform::KeyOf('w'), &panel.fullscreen},
      {"high contrast", Platform::KeyOf('c'), &panel.highContrast},
      {"line spacing", Platform::KeyOf('l'), &panel.lineSpacing},
      {"font", Platform::KeyOf('o'), &panel.font},
      {"reduce motion", Platform::KeyOf('r'), &panel.reduceMotion},
      {"voice", Platform::KeyOf('v'), &panel.voice},
  };
  float y = -140;
  for (const Entry& entry : entries) {
    auto& button = MakeButton(card, entry.name, u"", Palette::Accent, entry.key);
    Place(button, {0.5F, 1}, {0.5F, 1}, {0, y}, {700, 105});
    *entry.field = &button;
    y -= 125;
  }
  // Sound: the two volumes side by side, then mute.
  const Entry sound[] = {
      {"music volume", Platform::KeyOf('u'), &panel.musicVolume},
      {"sounds volume", Platform::KeyOf('n'), &panel.soundsVolume},
  };
  for (int i = 0; i < 2; ++i) {
    auto& button = MakeButton(card, sound[i].name, u"", Palette::Accent, sound[i].key, 34);
    // 40 apart: the focus ring around one (16 out) leaves the other's key badge uncovered.
    Place(button, {0.5F, 1}, {0.5F, 1}, {i == 0 ? -185.0F : 185.0F, y}, {330, 105});
    *sound[i].field = &button;
  }
  y -= 125;
  auto& mute = MakeButton(card, "mute", u"", Palette::Accent, Platform::KeyOf('m'));
  Place(mute, {0.5F, 1}, {0.5F, 1}, {0, y}, {700, 105});
  panel.mute = &mute;
  auto& status = Text(card, "status", u"", 30, Palette::Muted, TextAlign::Center);
  Place(status, {0.5F, 0}, {0.5F, 0}, {0, 190}, {760, 0});
  status.fitHeight = true;
  auto& close = MakeButton(card, "close", u"Close", Palette::Quiet, Key::Escape);
  Place(close, {0.5F, 0}, {0.5F, 0}, {0, 50}, {400, 110});
  panel.close = &close;
  panel.status = &status;
  panel.current = options.reader;
  ReaderLook* look = readerLook;
  panel.changed = [look, keep = options.keepReaderSettings](const UI::ReaderSettings& chosen) {
    look->Apply(chosen);
    return keep ? keep(chosen) : std::string();
  };
  panel.Wire();
  panel.SetActive(false);
  screen.settings = &panel;
  screen.settingsCloseButton = &close;
}

void BuildConfirmation(Platform::Engine& engine, GameScreen& screen) {
  auto& confirm = NamedRoot<UI::ConfirmationPanel>(engine, "confirmation");
  auto& card = ModalCard(confirm, {880, 600});
  auto& question = Text(card, "question", u"", 40, Palette::Text, TextAlign::Center);
  Place(question, {0.5F, 1}, {0.5F, 1}, {0, -60}, {0, 0});
  question.rectTransform().SetAnchors({0, 1}, {1, 1});
  question.rectTransform().sizeDelta = {-100, 0};
  question.fitHeight = true;
  readerLook->AddText(question);
  FitCardTo(card, question, 60, 170 + 40); // the buttons' tops, and a gap
  auto& yes = MakeButton(card, "yes", u"Yes", Palette::Danger, Platform::KeyOf('y'));
  Place(yes, {0.5F, 0}, {0.5F, 0}, {-200, 50}, {340, 120});
  auto& no = MakeButton(card, "no", u"No", Palette::Quiet, Key::Escape);
  Place(no, {0.5F, 0}, {0.5F, 0}, {200, 50}, {340, 120});
  confirm.question = &question;
  confirm.yes = &yes;
  confirm.no = &no;
  confirm.Wire();
  confirm.SetActive(false);
  screen.confirmation = &confirm;
  screen.confirmYesButton = &yes;
  screen.confirmNoButton = &no;
}

void BuildDiamonds(Platform::Engine& engine, GameScreen& screen) {
  auto& panel = NamedRoot<UI::DiamondsPanel>(engine, "diamonds panel");
  auto& card = ModalCard(panel, {860, 820});
  CardTitle(card, "title", u"Diamonds");
  auto& caption = Text(card, "caption", u"You have", 34, Palette::Muted, TextAlign::Center);
  Place(caption, {0.5F, 1}, {0.5F, 1}, {0, -150}, {600, 50});
  auto& count = Text(card, "count", u"0", 110, Palette::Diamond, TextAlign::Center, true);
  Place(count, {0.5F, 1}, {0.5F, 1}, {0, -210}, {600, 140});
  count.wrap = false;
  auto& free = MakeButton(card, "free diamond", u"Watch an ad: +1 diamond", Palette::Go,
                          Platform::KeyOf('f'));
  Place(free, {0.5F, 0}, {0.5F, 0}, {0, 200}, {700, 130});
  auto& close = MakeButton(card, "close", u"Close", Palette::Quiet, Key::Escape);
  Place(close, {0.5F, 0}, {0.5F, 0}, {0, 50}, {400, 110});
  close.AddClickHandler([&panel] { panel.Close(); });
  // The panel takes a list of labels for the count; this screen gives it one.
  panel.diamondsTexts = {&count};
  panel.free = &free;
  panel.close = &close;
  panel.SetActive(false);
  screen.diamondsPanel = &panel;
  screen.freeDiamondButton = &free;
  screen.diamondsCloseButton = &close;
}

void BuildFirstLaunch(Platform::Engine& engine, GameScreen& screen) {
  auto& panel = NamedRoot<UI::FirstLaunchPanel>(engine, "first launch panel");
  auto& card = ModalCard(panel, {880, 760});
  CardTitle(card, "title", u"Welcome!");
  auto& message = Text(card, "message",
                       u"Your office is waiting. Here are 10 diamonds to start your story: spend "
                       u"them on the choices that matter.",
                       40, Palette::Text, TextAlign::Center);
  Place(message, {0.5F, 1}, {0.5F, 1}, {0, -160}, {0, 0});
  message.rectTransform().SetAnchors({0, 1}, {1, 1});
  message.rectTransform().sizeDelta = {-120, 0};
  message.fitHeight = true;
  readerLook->AddText(message);
  FitCardTo(card, message, 160, 290 + 20); // the gift's top, and a gap
  auto& gift = Text(card, "gift", u"+10 diamonds", 64, Palette::Diamond, TextAlign::Center, true);
  Place(gift, {0.5F, 0}, {0.5F, 0}, {0, 200}, {700, 90});
  auto& close = MakeButton(card, "close", u"Let's go", Palette::Go, Key::Escape);
  Place(close, {0.5F, 0}, {0.5F, 0}, {0, 50}, {400, 120});
  close.AddClickHandler([&panel] { panel.Close(); });
  panel.message = &message;
  panel.close = &close;
  panel.SetActive(false);
  screen.firstLaunchPanel = &panel;
  screen.firstLaunchCloseButton = &close;
}

// [SECTION] Cards over the game: story error, notices, developer text
// Over the stage while the story does not load; beneath the panels, so that the menu opens.
void BuildStoryErrorCard(Platform::Engine& engine, GameScreen& screen) {
  auto& card = NamedRoot<UI::StoryErrorCard>(engine, "story error");
  Place(card, {0.5F, 1}, {0.5F, 1}, {0, -(BarHeight + 140)}, {960, 640});
  Fill(card, "card", Palette::Card, true);
  auto& strip = Named<Image>(card, "strip");
  Place(strip, {0.5F, 1}, {0.5F, 1}, {0, 0}, {0, 14});
  strip.rectTransform().SetAnchors({0, 1}, {1, 1});
  strip.color = Palette::Danger;
  auto& title = Text(card, "title", u"", 46, Palette::Refused, TextAlign::Center, true);
  Place(title, {0.5F, 1}, {0.5F, 1}, {0, -54}, {0, 70});
  title.rectTransform().SetAnchors({0, 1}, {1, 1});
  title.rectTransform().sizeDelta = {-80, 70};
  auto& message = Text(card, "message", u"", 34, Palette::Text);
  Place(message, {0.5F, 1}, {0.5F, 1}, {0, -150}, {0, 0});
  message.rectTransform().SetAnchors({0, 1}, {1, 1});
  message.rectTransform().sizeDelta = {-96, 0};
  message.fitHeight = true;
  card.title = &title;
  card.message = &message;
  card.SetActive(false);
  screen.storyErrorCard = &card;
  screen.storyErrorText = &message;
}

// Above every panel: what the player must know about their saved progress.
void BuildNotices(Platform::Engine& engine, GameScreen& screen) {
  auto& banner = NamedRoot<UI::SaveBanner>(engine, "save banner");
  // The strip begins 170 + 110 = 280 units from the top. The menu and history buttons end at 170 +
  // 20 + 76 = 266, so it stays clear of them.
  Place(banner, {0.5F, 1}, {0.5F, 1}, {0, -(BarHeight + 110)}, {0, 84});
  banner.rectTransform().SetAnchors({0, 1}, {1, 1});
  Fill(banner, "strip", Palette::Danger);
  auto& problem = Text(banner, "problem", u"", 32, Palette::Text, TextAlign::Center, true);
  problem.rectTransform().Stretch();
  problem.rectTransform().sizeDelta = {-48, 0};
  banner.text = &problem;
  // Built hidden like the notice panel below; the mediator receives both and can show them when
  // there is something to say.
  banner.SetActive(false);
  screen.saveBanner = &banner;
  screen.saveBannerText = &problem;

  auto& panel = NamedRoot<UI::NoticePanel>(engine, "notice panel");
  auto& card = ModalCard(panel, {900, 820});
  CardTitle(card, "title", u"Please note");
  auto& message = Text(card, "message", u"", 38, Palette::Text, TextAlign::Center);
  Place(message, {0.5F, 1}, {0.5F, 1}, {0, -160}, {0, 0});
  message.rectTransform().SetAnchors({0, 1}, {1, 1});
  message.rectTransform().sizeDelta = {-120, 0};
  message.fitHeight = true;
  auto& close = MakeButton(card, "close", u"OK", Palette::Go, Key::Enter);
  Place(close, {0.5F, 0}, {0.5F, 0}, {0, 50}, {400, 120});
  close.AddClickHandler([&panel] { panel.Close(); });
  panel.message = &message;
  panel.close = &close;
  panel.SetActive(false);
  screen.noticePanel = &panel;
  screen.noticeText = &message;
  screen.noticeCloseButton = &close;
}

void BuildDebugText(Platform::Engine& engine, GameScreen& screen, bool devMode) {
  auto& text = NamedRoot<Label>(engine, "debug text");
  Place(text, {0, 1}, {0, 1}, {24, -(BarHeight + 20)}, {560, 0});
  text.fontSize = 24;
  text.color = Palette::Debug;
  text.fitHeight = true;
  // The label is created in every mode and only hidden outside developer mode, because GameLaunch
  // attaches it to the Debuger whenever there is one.
  text.SetActive(devMode);
  screen.debugText = &text;
}

// [SECTION] The narrator, the screen's keys and the mediator's wiring
// The label called `name` under `o`, or null.
const Label* FindLabel(const Object& o, const char* name) {
  for (const auto& child : o.children()) {
    // Searches depth first and returns the first match, testing a child before what lies below it.
    // An object of the right name that is not a label is passed over, but its children are still
    // searched.
    if (const auto* label = dynamic_cast<const Label*>(child.get()); label && child->name == name) {
      return label;
    }
    if (const Label* found = FindLabel(*child, name)) {
      return found;
    }
  }
  return nullptr;
}

void BuildNarrator(Platform::Engine& engine, GameScreen& screen, const GameScreenOptions& options) {
  auto& narrator = NamedRoot<UI::Narrator>(engine, "narrator");
  narrator.speech = options.speech;
  narrator.mainText = screen.mainText;
  narrator.nameText = screen.nameText;
  UI::EndingCard& card = *screen.endingCard;
  narrator.panels.push_back({&card, card.title, {card.summary, card.found}, true});
  for (const GameScreen::Panel& panel : screen.Panels()) {
    const Label* title = FindLabel(*panel.panel, "title");
    narrator.panels.push_back(
        {panel.panel, title != nullptr ? title : FindLabel(*panel.panel, "question")});
  }
  narrator.lines.push_back({screen.refusalLine, u""});
  const std::array<std::u16string, UI::CounterCount> counters{u"Money", u"Diamonds", u"Audience",
                                                              u"Subscribers", u"Rating"};
  for (std::size_t i = 0; i < UI::CounterCount; ++i) {
    if (const Label* delta = screen.consequences->deltas.at(i)) {
      narrator.lines.push_back({delta, counters.at(i)});
    }
  }
  narrator.picker = [&screen = *screen.screenplay] {
    std::vector<std::u16string> facts;
    if (screen.Up() && !screen.Opening()) {
      for (const auto* row : screen.cells) {
        facts.push_back(row->name->text + u": " + row->text->text);
      }
    }
    return facts;
  };
  if (options.speech && !options.locale.empty()) {
    options.speech->SetLanguage(options.locale); // else the library's own voice
  }
  // The voice is opened only when it is turned on; without one at all the switch says so now.
  if (options.speech) {
    screen.settings->voiceProblem = [&narrator] { return narrator.Unavailable(); };
  } else {
    screen.settings->voiceMissing = narrator.Unavailable();
  }
  screen.narrator = &narrator;
}

void BuildSoundtrack(Platform::Engine& engine, GameScreen& screen,
                     const GameScreenOptions& options) {
  auto& soundtrack = NamedRoot<UI::Soundtrack>(engine, "soundtrack");
  soundtrack.audio = options.audio;
  if (!soundtrack.audio) {
    soundtrack.audio = std::make_shared<Platform::SilentAudio>(engine.Assets().Root());
  }
  std::shared_ptr<Platform::ISpeech> speech = options.speech;
  soundtrack.speaking = [speech] { return speech && speech->Speaking(); };
  std::vector<GameScreen::Panel> panels = screen.Panels();
  soundtrack.openPanels = [panels] {
    std::vector<std::string> open;
    for (const GameScreen::Panel& panel : panels) {
      if (panel.panel != nullptr && panel.panel->activeSelf()) {
        open.emplace_back(panel.name);
      }
    }
    return open;
  };
  screen.soundtrack = &soundtrack;
}

// Keys that do not map to one button: M, H and D also close what they opened.
void BuildKeys(Platform::Engine& engine, const GameScreen& screen) {
  auto* menu = screen.menu;
  auto* history = screen.history;
  auto* diamonds = screen.diamondsPanel;
  auto* confirmation = screen.confirmation;
  auto* settings = screen.settings;
  auto* firstLaunch = screen.firstLaunchPanel;
  auto* notice = screen.noticePanel;
  engine.Create<ScreenKeys>([=](Key key) {
    if (confirmation->activeSelf()) {
      return false;
    }
    if (key == Platform::KeyOf('m') && menu->activeSelf()) {
      menu->Close();
      return true;
    }
    if (key == Platform::KeyOf('h') && history->activeSelf()) {
      history->Close();
      return true;
    }
    if (key == Platform::KeyOf('d') && diamonds->activeSelf()) {
      diamonds->Close();
      return true;
    }
    if (key == Platform::KeyOf('v')) {
      // Away from the settings, a voice that cannot speak says so where the player looks.
      if (std::string missing = settings->ToggleVoice();
          !missing.empty() && !settings->activeSelf()) {
        notice->Tell(u"No voice: " + Platform::ToUtf16(missing));
      }
      return true;
    }
    // Settings open over the game or the menu, not under another panel.
    if (key == Platform::KeyOf('s') && !diamonds->activeSelf() && !history->activeSelf() &&
        !firstLaunch->activeSelf()) {
      settings->Toggle();
      return true;
    }
    return false;
  });
}

void WireMediator(Platform::Engine& engine, GameScreen& screen, const GameScreenOptions& options) {
  auto& mediator = NamedRoot<UI::Mediator>(engine, "mediator");
  mediator.actionPanel = screen.actionPanel;
  mediator.characterNamePanel = screen.namePlate;
  mediator.character = screen.character;
  mediator.background = screen.background;
  mediator.mainText = screen.mainText;
  mediator.nameText = screen.nameText;
  mediator.moneyText = {screen.moneyLabel, screen.pickerMoney};
  mediator.diamondsText = {screen.diamondsLabel};
  mediator.subscribersText = {screen.subscribersLabel};
  mediator.ratingText = {screen.ratingLabel};
  mediator.audienceText = {screen.audienceLabel};
  mediator.sceneActions = screen.sceneActions;
  mediator.firstLaunchPanel = screen.firstLaunchPanel;
  mediator.screenplay = screen.screenplay;
  mediator.diamondsPanel = screen.diamondsPanel;
  mediator.history = screen.history;
  mediator.noticePanel = screen.noticePanel;
  mediator.saveBanner = screen.saveBanner;
  mediator.storyErrorCard = screen.storyErrorCard;
  mediator.termsAddress = options.termsAddress;
  mediator.privacyAddress = options.privacyAddress;
  for (auto* cell : screen.cells) {
    cell->mediator = &mediator;
  }
  screen.menu->mediator = &mediator;
  screen.menu->confirmation = screen.confirmation;
  screen.menu->Wire();

  auto* menu = screen.menu;
  auto* history = screen.history;
  screen.menuButton->AddClickHandler([menu] { menu->Open(); });
  screen.historyButton->AddClickHandler([history] { history->Open(); });
  auto* settings = screen.settings;
  screen.settingsButton->AddClickHandler([settings] { settings->Open(); });
  screen.diamondsButton->AddClickHandler([&mediator] { mediator.OpenDiamondsShop(); });
  screen.mediator = &mediator;
}

} // namespace

// [SECTION] Building the whole screen
GameScreen BuildGameScreen(Platform::Engine& engine, const GameScreenOptions& options) {
  if (!options.locale.empty()) {
    Platform::SetCurrentLocale(options.locale);
  }
  GameScreen screen;
  auto& look = NamedRoot<ReaderLook>(engine, "reader look");
  readerLook = &look;
  // Creation order is drawing order: stage, passage, bars, picker, then the panels on top.
  BuildStage(engine, screen);
  BuildPassage(engine, screen);
  BuildTopBar(engine, screen);
  BuildPicker(engine, screen);
  BuildConsequences(engine, screen, options); // the ending card lies under the panels
  BuildStoryErrorCard(engine, screen);
  BuildHistory(engine, screen, options);
  BuildMenu(engine, screen, options);
  BuildSettings(engine, screen, options);
  BuildConfirmation(engine, screen);
  BuildDiamonds(engine, screen);
  BuildFirstLaunch(engine, screen);
  BuildNotices(engine, screen);
  BuildDebugText(engine, screen, options.devMode);
  BuildKeys(engine, screen);
  engine.Create<TransitionSkip>(
      std::vector<const Object*>{screen.background, screen.character, screen.actionPanel});
  WireMediator(engine, screen, options);
  WireConsequences(engine, screen);
  BuildNarrator(engine, screen, options); // once every panel is there, the endings list too
  BuildSoundtrack(engine, screen, options);
  look.mediator = screen.mediator;
  look.consequences = screen.consequences;
  look.stage = screen.background;
  look.cast = screen.character;
  look.choices = screen.actionPanel;
  look.picker = screen.screenplay;
  look.endingCard = screen.endingCard;
  look.narrator = screen.narrator;
  look.soundtrack = screen.soundtrack;
  look.Apply(options.reader);
  if (options.reader.voice && !screen.narrator->On()) {
    screen.settings->voiceMissing = screen.narrator->Unavailable(); // its switch says why
    screen.settings->current.voice = false;
  }
  readerLook = nullptr;
  // Last: the controller's Init may already show passages and panels.
  screen.mediator->Register();
  return screen;
}

// [SECTION] Reading the screen (scripted play and tests)
std::vector<GameScreen::Panel> GameScreen::Panels() const {
  // Lists the panels whether open or closed, each with the button that dismisses it; for the
  // confirmation that is "No". The picker is missing because it opens by sliding and has no active
  // state to ask for.
  return {
      {"history", history, historyCloseButton},
      {"menu", menu, menuCloseButton},
      {"settings", settings, settingsCloseButton},
      {"confirmation", confirmation, confirmNoButton},
      {"diamonds", diamondsPanel, diamondsCloseButton},
      {"firstLaunch", firstLaunchPanel, firstLaunchCloseButton},
      {"endings", endings, endingsCloseButton},
      {"notice", noticePanel, noticeCloseButton},
  };
}

std::vector<std::string> GameScreen::OpenPanels() const {
  std::vector<std::string> open;
  for (const Panel& panel : Panels()) {
    // The null test lets this work on a GameScreen that has not been filled, which then reports no
    // open panel.
    if (panel.panel != nullptr && panel.panel->activeSelf()) {
      open.emplace_back(panel.name);
    }
  }
  return open;
}

bool GameScreen::PickerOpen() const {
  // Decided by the halfway point of the slide: with a closed position of -2000, say, the picker
  // counts as open above -1000, even while it is still moving.
  return screenplay != nullptr &&
         screenplay->screenplay->anchoredPosition.y > UI::Screenplay::ClosedY / 2;
}

std::vector<std::pair<std::u16string, std::u16string>> GameScreen::PickerRows() const {
  std::vector<std::pair<std::u16string, std::u16string>> rows;
  // The rows may still hold the texts of an earlier use while the picker is away, so they are only
  // read when it is open.
  if (!PickerOpen()) {
    return rows;
  }
  for (const auto* row : screenplay->cells) {
    rows.emplace_back(row->name->text, row->text->text);
  }
  return rows;
}

std::u16string GameScreen::Portrait() const {
  auto keyOf = [](const Image* slot) {
    // A slot without a picture gives an empty key, the same answer as when no portrait is in view.
    return slot->sprite ? Platform::ToUtf16(slot->sprite->key) : std::u16string();
  };
  constexpr float InView = 500; // between the in-view (±50) and off-screen (±1000) positions
  // The right slot leaves towards positive x and the left one towards negative x, hence the
  // mirrored tests. A portrait at 50 is in view and one at 1000 is not. If both are in view during
  // a change, the right one is reported.
  if (rightPortrait->rectTransform().anchoredPosition.x < InView) {
    return keyOf(rightPortrait);
  }
  if (leftPortrait->rectTransform().anchoredPosition.x > -InView) {
    return keyOf(leftPortrait);
  }
  return {};
}

std::vector<std::u16string> GameScreen::Choices() const {
  std::vector<std::u16string> captions;
  for (const auto* cell : cells) {
    // Hidden buttons are left out, so a place in the result equals a button's index only if no
    // hidden button comes before it.
    if (cell != nullptr && cell->activeSelf()) {
      captions.push_back(cell->cellText->text);
    }
  }
  return captions;
}

} // namespace Orvanel::App
