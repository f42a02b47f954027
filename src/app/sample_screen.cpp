/*
 * Shows a picture, a wrapped text and a button that slides a panel in and out. The constructor
 * builds the whole tree and keeps pointers to the parts that change later. Start() does what needs
 * the engine: it adds the Escape handler and starts LoadPicture(), which fills the empty frame
 * once the picture has arrived. TogglePanel() runs on each click of the button and moves the panel
 * with a tween.
 */
#include "app/sample_screen.hpp"

#include "platform/assets.hpp"
#include "platform/log.hpp"
#include "platform/tween.hpp"

namespace Orvanel::App {
namespace {

using Platform::Color;
using Platform::Vec2;

constexpr Color Night{22, 27, 46, 255};
constexpr Color Frame{58, 66, 100, 255};
constexpr Color Paper{248, 243, 232, 245};
constexpr Color Ink{34, 30, 40, 255};
constexpr Color Accent{233, 139, 58, 255};
constexpr Color Soft{214, 220, 240, 255};

// Returns the new child so that the caller can set alignment, weight and place.
Platform::Label& AddLabel(Platform::Object& parent, std::u16string text, float size, Color color) {
  auto& label = parent.AddChild<Platform::Label>();
  label.text = std::move(text);
  label.fontSize = size;
  label.color = color;
  return label;
}

// Anchored to the top edge, stretched across with `margin` on both sides.
void TopBand(Platform::RectTransform& r, float margin, float top, float height) {
  r.SetAnchors({0, 1}, {1, 1});
  r.pivot = {0.5F, 1};
  // With the anchors at both sides, the width is an offset from the parent's: a margin of 287
  // takes 574 off a canvas 1080 wide and leaves 506.
  r.sizeDelta = {-2 * margin, height};
  // Up is positive, so a distance down from the top edge is negative.
  r.anchoredPosition = {0, -top};
}

} // namespace

SampleScreen::SampleScreen(std::u16string key) : pictureKey(std::move(key)) {
  name = "SampleScreen";
  rectTransform().Stretch();

  auto& background = AddChild<Platform::Image>();
  background.rectTransform().Stretch();
  background.color = Night;

  auto& title = AddLabel(*this, u"Orvanel", 96, Platform::Colors::White);
  title.bold = true;
  title.align = Platform::TextAlign::Center;
  TopBand(title.rectTransform(), 60, 70, 130);

  // The frame shows where the picture goes while it loads (or if it cannot).
  auto& frame = AddChild<Platform::Image>();
  frame.color = Frame;
  TopBand(frame.rectTransform(), 287, 230, 900); // 506 x 900: a portrait picture fills it
  picture = &frame.AddChild<Platform::Image>();
  picture->rectTransform().Stretch();
  picture->preserveAspect = true;
  // Transparent until LoadPicture() has a sprite to show, so the frame is seen in the meantime.
  picture->color = Platform::Colors::Clear;

  text = &AddLabel(*this,
                   u"A picture loaded by its key, this text wrapped to the width of its box by "
                   u"the font's own measure, and a button that slides a panel in with a tween: "
                   u"the engine under the story. Tap the button or press 1.",
                   44, Soft);
  text->fitHeight = true;
  // Height 0 because fitHeight, set above, takes it from the wrapped text.
  TopBand(text->rectTransform(), 90, 1180, 0);

  button = &AddChild<Platform::Button>();
  button->name = "SlideButton";
  button->color = Accent;
  button->shortcut = Platform::KeyOf(U'1');
  auto& br = button->rectTransform();
  br.SetAnchors({0.5F, 0}, {0.5F, 0});
  br.pivot = {0.5F, 0};
  br.sizeDelta = {720, 150};
  br.anchoredPosition = {0, 170};
  auto& caption = AddLabel(*button, u"Slide the panel", 52, Platform::Colors::White);
  caption.bold = true;
  caption.align = Platform::TextAlign::Center;
  caption.fitHeight = true; // as tall as its line, centred in the button
  caption.rectTransform().SetAnchors({0, 0.5F}, {1, 0.5F});
  caption.rectTransform().sizeDelta = {0, 0};

  auto& footer = AddLabel(*this, u"1: slide the panel    Esc: quit", 34, Soft);
  footer.align = Platform::TextAlign::Center;
  auto& fr = footer.rectTransform();
  fr.SetAnchors({0, 0}, {1, 0});
  fr.pivot = {0.5F, 0};
  fr.sizeDelta = {-120, 50};
  fr.anchoredPosition = {0, 70};

  panel = &AddChild<Platform::Image>();
  panel->name = "Panel";
  panel->color = Paper;
  panel->raycastTarget = true;
  auto& pr = panel->rectTransform();
  pr.SetAnchors({0.5F, 0.5F}, {0.5F, 0.5F});
  pr.sizeDelta = {940, 440};
  // Starts at the same offset TogglePanel() sends it back to, matching `panelOpen` being false.
  pr.anchoredPosition = {PanelClosedX, 120};
  auto& heading = AddLabel(*panel, u"Hello from the panel", 60, Ink);
  heading.bold = true;
  heading.align = Platform::TextAlign::Center;
  TopBand(heading.rectTransform(), 40, 50, 80);
  auto& body = AddLabel(*panel,
                        u"It slid in on an out-back tween and overshot a little before it "
                        u"settled. Press 1 again to send it away.",
                        40, Ink);
  body.align = Platform::TextAlign::Center;
  body.fitHeight = true;
  TopBand(body.rectTransform(), 50, 170, 0);

  button->AddClickHandler([this] { TogglePanel(); });
}

void SampleScreen::Start() {
  // Returning false leaves other keys, such as the button's 1, to their own handlers. The id is
  // kept for OnDestroy().
  escapeHandler = engine().AddKeyHandler([this](Platform::Key key) {
    if (key != Platform::Key::Escape) {
      return false;
    }
    engine().Quit();
    return true;
  });
  StartSequence(LoadPicture());
}

void SampleScreen::OnDestroy() {
  // The handler captures `this`, so it must not outlast the screen.
  engine().RemoveKeyHandler(escapeHandler);
}

// A coroutine: it gives control back at co_await and goes on when the load is done, so the screen
// is usable meanwhile.
Platform::Sequence SampleScreen::LoadPicture() {
  auto load = engine().Assets().LoadPicture(pictureKey);
  co_await load;
  // The fault is tested first, so Result() is read just for a load that finished without one.
  if (load.IsFaulted() || !load.Result().ok) {
    co_return; // the loader has said which key and why; the frame stays
  }
  picture->sprite = load.Result().picture;
  picture->color = Platform::Colors::White;
}

void SampleScreen::TogglePanel() {
  // Flipped before the slide starts, so PanelOpen() tells where the panel is heading, not where it
  // is. A tap halfway through an opening makes it false and sends the panel back from that spot.
  panelOpen = !panelOpen;
  auto& tweens = engine().Tweens();
  tweens.Kill(panel->rectTransform()); // a second tap turns it round where it is
  if (panelOpen) {
    // The panel is anchored at the centre, so 0 brings it to the middle of the canvas.
    tweens.AnchorX(panel->rectTransform(), 0, SlideSeconds).SetEase(Platform::Ease::OutBack);
  } else {
    tweens.AnchorX(panel->rectTransform(), PanelClosedX, SlideSeconds)
        .SetEase(Platform::Ease::InBack);
  }
}

} // namespace Orvanel::App
