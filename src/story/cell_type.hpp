#pragma once
// The kind of a choice button. The choice list gives the i-th choice of a passage the i-th
// info link when there is one (Info_Link: it opens the screenplay picker); otherwise it moves the
// story (Default).

namespace Assets::Scripts::Story::ViewController {

enum class CellType { Default = 0, Info_Link = 1 };

} // namespace Assets::Scripts::Story::ViewController
