#include "ui/screenplay.hpp"

#include "platform/assets.hpp"
#include "platform/log.hpp"
#include "platform/text.hpp"
#include "platform/tween.hpp"
#include "story/info_engine.hpp"
#include "ui/input_gate.hpp"
#include "ui/soundtrack.hpp"
#include "ui/story_controller_link.hpp"

namespace Orvanel::UI {

namespace {
constexpr double SlideSeconds = 0.5;
constexpr double SlideInDelay = 0.1;
constexpr int RelayoutFrames = 7;
} // namespace

void Screenplay::Open(const std::u16string& link, const std::u16string& info_link) {
  if (!closing) {
    return; // already up: a double tap opens it once
  }
  Soundtrack::Cue(Sounds::Picker);
  // Each opening starts from nothing: the rows of the last one go now, its picture and its
  // picture loads with them.
  StopAllSequences();
  DropLeavingRows();
  ++openings;
  screenplayImage->SetActive(false);
  screenplayImage->sprite = nullptr;
  cellsPanel->paddingTop = ClosedPadding;
  this->link = link;
  openedInfo = info_link;
  closing = false;
  opening = true;
  SetControls(false);
  StartSequence(CreatePanels(info_link));
  engine()
      .Tweens()
      .AnchorY(*screenplay, ShownY, reduceMotion ? 0 : SlideSeconds)
      .SetEase(Platform::Ease::OutBack)
      .SetDelay(SlideInDelay)
      .OnComplete([this] {
        opening = false;
        SetControls(!closing);
      });
}

void Screenplay::SetControls(bool pressable) {
  for (Platform::Button* control : controls) {
    control->interactable = pressable;
  }
}

void Screenplay::Update() {
  Platform::Ticks now = engine().Now();
  std::erase_if(leaving, [now](const Leaving& l) {
    if (l.due > now) {
      return false;
    }
    l.row->Destroy();
    return true;
  });
}

void Screenplay::DropLeavingRows() {
  for (const Leaving& l : leaving) {
    l.row->SetActive(false); // out of the layout at once
    l.row->Destroy();
  }
  leaving.clear();
}

Platform::Sequence Screenplay::CreatePanels(std::u16string info_link) {
  Story::JSON::Info::InfoEngine info;
  info.SetUpText(info_link);
  const std::vector<std::u16string> indicator = info.Indicator();
  const std::vector<std::u16string> value = info.Value();

  cells.clear();
  cells.push_back(screenplayCell);
  if (indicator.empty()) {
    // Nothing to describe: the first row says which info passage is missing.
    Platform::Log::Error("Info passage " + Platform::Log::Value(info_link) +
                         " is missing or assigns nothing.");
    screenplayCell->SetName(info_link);
    screenplayCell->SetText(u"");
  } else {
    screenplayCell->SetName(indicator[0]);
    screenplayCell->SetText(value[0]);
  }
  for (std::size_t i = 1; i < indicator.size(); ++i) {
    if (indicator[i] == u"Image") {
      screenplayImage->SetActive(true);
      SetImage(value[i]);
    } else {
      AddRow(indicator[i], value[i]);
    }
  }

  // Re-enabling the group lays the rows out again as their heights settle over the frames.
  cellsPanel->enabled = false;
  co_await Platform::NextFrame();
  for (int frame = 1; frame <= RelayoutFrames; ++frame) {
    cellsPanel->enabled = frame % 2 == 1;
    if (frame < RelayoutFrames) {
      co_await Platform::NextFrame();
    }
  }
}

void Screenplay::AddRow(const std::u16string& label, const std::u16string& value) {
  auto& row = Platform::Object::Instantiate(*screenplayCell, *cellsPanel);
  row.SetName(label);
  row.SetText(value);
  cells.push_back(&row);
}

void Screenplay::SetImage(const std::u16string& imageKey) {
  cellsPanel->paddingTop = PicturePadding;
  StartSequence(SettingImage(imageKey));
}

Platform::Sequence Screenplay::SettingImage(std::u16string imageKey) {
  const std::uint64_t opened = openings;
  auto load = engine().Assets().LoadPicture(imageKey);
  co_await load;
  if (opened != openings) {
    co_return; // the picker was opened again since: this picture belongs to another option
  }
  if (!load.IsFaulted() && load.Result().ok) {
    screenplayImage->sprite = load.Result().picture;
  } else if (screenplayImage->sprite == nullptr) {
    // No picture of this option: show none rather than an empty frame, and no room for it.
    screenplayImage->SetActive(false);
    cellsPanel->paddingTop = ClosedPadding;
  }
}

void Screenplay::Back() {
  if (closing || opening) {
    return; // once per opening, and not before it has opened
  }
  Close();
}

void Screenplay::Dismiss() {
  if (closing) {
    return;
  }
  opening = false;
  Close();
}

void Screenplay::Pick() {
  if (closing || opening || PassageChanging()) {
    return; // once per opening, and not before it has opened
  }
  if (auto* controller = StoryController()) {
    controller->SetLevel(link);
  } else {
    Platform::Log::Error("Pick " + Platform::Log::Value(link) + ": no story controller.");
  }
  Close();
}

void Screenplay::Close() {
  closing = true;
  SetControls(false);
  engine()
      .Tweens()
      .AnchorY(*screenplay, ClosedY, reduceMotion ? 0 : SlideSeconds)
      .SetEase(Platform::Ease::InBack)
      .OnComplete([this] {
        if (!closing) {
          return; // opened again while sliding out: the new opening keeps its picture
        }
        screenplayImage->SetActive(false);
        cellsPanel->paddingTop = ClosedPadding;
      });
  Platform::Ticks due = engine().Now() + Platform::SecondsToTicks(SlideSeconds);
  for (std::size_t i = 1; i < cells.size(); ++i) {
    leaving.push_back({cells[i], due});
  }
  // The copies are on their way out; only the template row stays listed.
  cells.resize(1);
}

} // namespace Orvanel::UI
