// Every combination of the reader's text size, font, line spacing and high contrast, on the demo
// story's screens that carry the most text: a passage with six long choices, an office's picker,
// the backlog, the rating dialog and an ending with its card. The text boxes are those the window
// draws (the same line breaking on the same fonts), taken from the laid-out tree: none leaves the
// canvas, none overlaps another unless an opaque panel covers it whole, and in high contrast each
// stands at 7:1 or more on what it is drawn on. The window only scales the canvas (1080x1920
// fills a portrait window, a 1920x1080 one shows it between bars), so one check holds for both.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "../frontend/temp_folder.hpp"
#include "flow_world.hpp"
#include "platform/local/review_dialog.hpp"
#include "platform/sdl/font_measure.hpp"
#include "platform/text.hpp"
#include "ui/contrast.hpp"
#include "ui/ending_card.hpp"
#include "ui/history_panel.hpp"
#include "ui/reader_settings.hpp"

namespace Orvanel::FlowTest {
namespace {

using Platform::Rect;

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct TextBox {
  const Platform::Label* label;
  Rect box;
  std::size_t order; // in drawing order
};

bool Overlap(const Rect& a, const Rect& b, float slack) {
  return a.x + slack < b.x + b.width && b.x + slack < a.x + a.width &&
         a.y + slack < b.y + b.height && b.y + slack < a.y + a.height;
}

bool Covers(const Rect& outer, const Rect& inner) {
  return outer.x <= inner.x && outer.y <= inner.y &&
         inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

class Screens {
public:
  explicit Screens(const Platform::Sdl::TtfFontMeasure& measure) : measure(measure) {}

  // What is drawn now: the text boxes and the opaque fills and pictures, in drawing order.
  void Take(Platform::Engine& engine) {
    texts.clear();
    fills.clear();
    modal = 0;
    std::size_t order = 0;
    engine.Visit([&](Platform::Object& o) {
      ++order;
      if (auto* label = dynamic_cast<Platform::Label*>(&o)) {
        if (auto box = TextOf(*label)) {
          texts.push_back({label, *box, order});
        }
      } else if (auto* image = dynamic_cast<Platform::Image*>(&o)) {
        const Rect& r = image->rectTransform().drawnRect();
        if (image->color.a >= 200 && r.width > 0 && r.height > 0) {
          fills.push_back({image, r, order});
        } else if (image->color.a > 0 && Covers(r, Canvas)) {
          modal = order; // a veil over the whole game: what lies beneath is not being read
        }
      }
    });
  }

  // Faults of what was taken, one line each.
  std::vector<std::string> Faults(bool highContrast) const {
    std::vector<std::string> faults;
    std::vector<const TextBox*> shown;
    for (const TextBox& text : texts) {
      if (!text.box.Intersects(Canvas) || text.order < modal || Hidden(text)) {
        continue;
      }
      shown.push_back(&text);
      if (!Covers({-1, -1, Canvas.width + 2, Canvas.height + 2}, text.box)) {
        faults.push_back(Name(text) + " leaves the screen");
      }
      if (highContrast) {
        const Fill* under = Under(text);
        const double ratio =
            under == nullptr ? 0 : UI::ContrastRatio(text.label->color, under->image->color);
        if (under == nullptr || under->image->sprite || ratio < UI::HighContrastRatio) {
          faults.push_back(Name(text) + " stands at " + std::to_string(ratio) + ":1");
        }
      }
      // Cut by an opaque fill drawn over part of it.
      for (const Fill& fill : fills) {
        if (fill.order > text.order && Overlap(fill.box, text.box, 2) &&
            !Covers(fill.box, text.box) && fill.image->name != "key hint") {
          faults.push_back(Name(text) + " is cut by " + fill.image->name);
          break;
        }
      }
    }
    // A key's badge stands on its button's corner by design, over the button's own caption.
    std::erase_if(shown, [](const TextBox* text) { return text->label->name == "key"; });
    for (std::size_t i = 0; i < shown.size(); ++i) {
      for (std::size_t j = i + 1; j < shown.size(); ++j) {
        if (Overlap(shown[i]->box, shown[j]->box, 2)) {
          faults.push_back(Name(*shown[i]) + " overlaps " + Name(*shown[j]));
        }
      }
    }
    return faults;
  }

private:
  struct Fill {
    const Platform::Image* image;
    Rect box;
    std::size_t order;
  };

  // The lines as the window draws them: from the rect's top, aligned in its width.
  std::optional<Rect> TextOf(const Platform::Label& label) const {
    const Rect& r = label.rectTransform().drawnRect();
    if (label.text.empty() || label.color.a == 0 || r.width <= 0) {
      return std::nullopt;
    }
    const float pad = label.fitPadding;
    const float width = r.width - 2 * pad;
    const std::vector<std::string> lines =
        measure.Lines(label.text, label.fontSize, label.wrap ? width : 0, label.bold);
    std::size_t from = 0;
    std::size_t to = lines.size();
    if (label.maxLines > 0 && label.lineCount > label.maxLines) {
      from = std::min(static_cast<std::size_t>(std::max(0, label.firstLine)), to);
      to = std::min(to, from + static_cast<std::size_t>(label.maxLines));
    }
    float widest = 0;
    for (std::size_t i = from; i < to; ++i) {
      widest = std::max(
          widest,
          measure.Measure(Platform::ToUtf16(lines[i]), label.fontSize, 0, label.bold).width);
    }
    if (to <= from || widest <= 0) {
      return std::nullopt;
    }
    float x = r.x + pad;
    if (label.align == Platform::TextAlign::Center) {
      x += (width - widest) / 2;
    } else if (label.align == Platform::TextAlign::Right) {
      x += width - widest;
    }
    const auto shown = static_cast<float>(to - from);
    const float line = measure.LineHeight(label.fontSize, label.bold);
    return Rect{x, r.y + pad, widest, (shown - 1) * line * label.lineSpacing + line};
  }

  bool Hidden(const TextBox& text) const {
    return std::any_of(fills.begin(), fills.end(), [&](const Fill& fill) {
      return fill.order > text.order && Covers(fill.box, text.box);
    });
  }

  // The topmost fill or picture drawn before the text under its middle.
  const Fill* Under(const TextBox& text) const {
    const Platform::Vec2 middle{text.box.x + text.box.width / 2, text.box.y + text.box.height / 2};
    const Fill* under = nullptr;
    for (const Fill& fill : fills) {
      if (fill.order < text.order && fill.box.Contains(middle)) {
        under = &fill;
      }
    }
    return under;
  }

  static std::string Name(const TextBox& text) {
    std::string shown = Platform::ToUtf8(text.label->text.substr(0, 24));
    std::replace(shown.begin(), shown.end(), '\n', ' ');
    return text.label->name + " \"" + shown + "\"";
  }

  static constexpr Rect Canvas{0, 0, Platform::CanvasWidth, Platform::CanvasHeight};
  const Platform::Sdl::TtfFontMeasure& measure;
  std::vector<TextBox> texts;
  std::vector<Fill> fills;
  std::size_t modal = 0; // drawing order of the last veil over the whole game
};

std::shared_ptr<Platform::Sdl::TtfFontMeasure> MeasureOf(const std::string& font) {
  const std::string folder = ORVANEL_SOURCE_DIR "/assets/fonts";
  const Platform::Sdl::FontFiles bundled = Platform::Sdl::FindFonts(folder);
  std::string error;
  auto measure = Platform::Sdl::TtfFontMeasure::Open(bundled, error);
  EXPECT_NE(measure, nullptr) << error;
  if (measure != nullptr && font == "opendyslexic") {
    EXPECT_TRUE(measure->Switch(Platform::Sdl::FindDyslexicFonts(folder), bundled, error)) << error;
  }
  return measure;
}

TEST(ReaderLayout, EveryCombinationOfTheReadersSettingsKeepsEveryTextWholeAndApart) {
  const std::string story = Slurp(ORVANEL_SOURCE_DIR "/assets/story.json");
  const std::string info = Slurp(ORVANEL_SOURCE_DIR "/assets/info.json");
  ASSERT_FALSE(story.empty());
  std::map<std::string, std::shared_ptr<Platform::Sdl::TtfFontMeasure>> measures;
  for (const char* font : UI::Fonts) {
    measures[font] = MeasureOf(font);
    ASSERT_NE(measures[font], nullptr);
  }
  int combinations = 0;
  for (double scale : UI::TextScales) {
    for (const char* font : UI::Fonts) {
      for (double spacing : UI::LineSpacings) {
        for (bool contrast : {false, true}) {
          ++combinations;
          std::ostringstream combination;
          combination << "text " << scale << ", " << font << ", spacing " << spacing
                      << (contrast ? ", high contrast" : "");
          SCOPED_TRACE(combination.str());
          Device device;
          NotFirstLaunch(device);
          device.font = measures[font];
          device.prefs->SetInt("money", 7000);
          device.screenOptions.reader.textScale = scale;
          device.screenOptions.reader.font = font;
          device.screenOptions.reader.lineSpacing = spacing;
          device.screenOptions.reader.highContrast = contrast;
          // Slides and fits at once, passage changes three times as fast: the same screens in
          // fewer frames.
          device.screenOptions.reader.reduceMotion = true;
          device.screenOptions.reader.fastTransitions = true;
          Screens screens(*measures[font]);
          auto check = [&](Launch& game, const char* what) {
            game.engine.RunFor(0.3); // the panels fitted, the picker's rows laid out
            screens.Take(game.engine);
            for (const std::string& fault : screens.Faults(contrast)) {
              ADD_FAILURE() << what << ": " << fault;
            }
            // The focus ring (16 units around a button, drawn with it) leaves the key badges of
            // the buttons drawn before it uncovered. (Reachable buttons come in drawing order.)
            const auto buttons = game.engine.ReachableButtons();
            for (std::size_t a = 0; a < buttons.size(); ++a) {
              Rect ring = buttons[a]->rectTransform().drawnRect();
              ring = {ring.x - 16, ring.y - 16, ring.width + 32, ring.height + 32};
              for (std::size_t b = 0; b < a; ++b) {
                for (const auto& child : buttons[b]->children()) {
                  if (child->name == "key hint" && child->activeSelf() &&
                      Overlap(ring, child->rectTransform().drawnRect(), 0)) {
                    ADD_FAILURE() << what << ": the ring around "
                                  << Platform::ToUtf8(buttons[a]->Caption())
                                  << " covers the key of "
                                  << Platform::ToUtf8(buttons[b]->Caption());
                  }
                }
              }
            }
          };

          device.prefs->SetString("level", u"Kitchen Table");
          {
            Launch game(device, story, "story.json", info);
            check(game, "passage");
            game.screen.history->Open();
            check(game, "backlog");
            game.screen.history->Close();

            Testing::TempFolder answers;
            Platform::Local::LocalReviewApi reviews(game.engine, {true, answers.Path()});
            auto manager = reviews.CreateManager();
            auto request = manager->RequestReviewFlow();
            game.Frames(2);
            ASSERT_TRUE(request.IsCompleted());
            auto flow = manager->LaunchReviewFlow(request.Result().info);
            check(game, "rating dialog");
            game.engine.PressKey(Platform::Key::Escape);
            game.Frames(2);
          }
          device.prefs->SetString("level", u"Office Hunt"); // three offices, each with a picker
          {
            Launch game(device, story, "story.json", info);
            game.engine.Click(game.Choice(1));
            check(game, "picker");
          }
          device.prefs->SetString("level", u"The Golden Cage");
          {
            Launch game(device, story, "story.json", info);
            ASSERT_TRUE(game.screen.endingCard->Shown());
            check(game, "ending");
          }
        }
      }
    }
  }
  EXPECT_EQ(combinations, 36);
}

} // namespace
} // namespace Orvanel::FlowTest
