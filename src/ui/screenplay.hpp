#pragma once
// The screenplay picker: slides up over the screen for a choice that carries an info link, shows
// the info passage's assignments as rows (and its "Image" as a picture), and closes with Back or
// Pick. It stays on the screen all game and is moved off and on by tweens.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.hpp"
#include "platform/sequence.hpp"
#include "platform/ui.hpp"
#include "ui/screenplay_cell.hpp"

namespace Orvanel::UI {

class Screenplay : public Platform::Object {
public:
  Platform::RectTransform* screenplay = nullptr; // anchored Y: 0 shown, -2000 closed
  Platform::VerticalLayoutGroup* cellsPanel = nullptr;
  ScreenplayCell* screenplayCell = nullptr; // first row and template of the others
  Platform::Image* screenplayImage = nullptr;
  std::u16string link;
  std::u16string openedInfo; // the info passage of the opening on screen
  // Optional: the Pick and Back buttons, shown as not pressable until the picker has opened.
  std::vector<Platform::Button*> controls;
  std::vector<ScreenplayCell*> cells;
  bool reduceMotion = false; // it is put up and taken down in place of sliding

  static constexpr float ShownY = 0;
  static constexpr float ClosedY = -2000;
  static constexpr float PicturePadding = 500;
  static constexpr float ClosedPadding = 50;

  void Open(const std::u16string& link, const std::u16string& info_link);
  Platform::Sequence CreatePanels(std::u16string info_link);
  void Back();
  void Pick();
  // Closes it without choosing, whether or not it has finished opening: the story starts over
  // beneath it.
  void Dismiss();

  // Between a Back or Pick and the next Open: a second tap must not close (or choose) twice.
  bool Closing() const { return closing; }
  // From Open until the slide-in has ended: Pick and Back are not taken yet.
  bool Opening() const { return opening; }
  // Opened and not yet closed by Back or Pick: no choice beneath it is taken.
  bool Up() const { return !closing; }
  // Row copies of earlier openings still sliding out with the panel.
  std::size_t LeavingRows() const { return leaving.size(); }

  void Update() override;

private:
  void SetImage(const std::u16string& imageKey);
  Platform::Sequence SettingImage(std::u16string imageKey);
  void Close();
  void AddRow(const std::u16string& label, const std::u16string& value);

  void DropLeavingRows();
  void SetControls(bool pressable);

  bool closing = true; // starts closed
  bool opening = false;
  std::uint64_t openings = 0; // a picture load of an earlier opening shows nothing
  struct Leaving {
    ScreenplayCell* row;
    Platform::Ticks due; // game time
  };
  std::vector<Leaving> leaving; // copies of the last opening, destroyed with the slide-out
};

} // namespace Orvanel::UI
