#include "ui/history_panel.hpp"

#include "ui/table_view.hpp"

namespace Orvanel::UI {

void HistoryPanel::Record(const std::u16string& text) {
  if (!texts.empty() && texts.front() == text) {
    return;
  }
  texts.push_front(text);
  if (texts.size() > Capacity) {
    texts.pop_back();
  }
  dirty = true;
}

void HistoryPanel::Open() {
  SetActive(true);
  dirty = true;
}

void HistoryPanel::Toggle() {
  if (activeSelf()) {
    Close();
  } else {
    Open();
  }
}

void HistoryPanel::Update() {
  // The table makes its rows on its own first frame, which may be this one's or the next.
  if (dirty && table != nullptr && !table->rows.empty()) {
    Refresh();
  }
}

void HistoryPanel::Refresh() {
  for (std::size_t i = 0; i < table->rows.size(); ++i) {
    auto* label = dynamic_cast<Platform::Label*>(table->rows[i]);
    if (label == nullptr) {
      continue;
    }
    if (i < texts.size()) {
      label->text = Excerpt(texts[i], ExcerptLength);
      label->SetActive(true);
    } else {
      label->text.clear();
      label->SetActive(i == 0); // an empty history still says so
    }
  }
  if (texts.empty()) {
    if (auto* first = dynamic_cast<Platform::Label*>(table->rows.front())) {
      first->text = u"Nothing read yet.";
    }
  }
  dirty = false;
}

std::u16string HistoryPanel::Excerpt(const std::u16string& text, std::size_t length) {
  std::u16string flat;
  flat.reserve(text.size());
  for (char16_t c : text) {
    bool lineBreak = c == u'\n' || c == u'\r' || c == u'\t';
    char16_t put = lineBreak ? u' ' : c;
    if (put == u' ' && (flat.empty() || flat.back() == u' ')) {
      continue;
    }
    flat.push_back(put);
  }
  while (!flat.empty() && flat.back() == u' ') {
    flat.pop_back();
  }
  if (flat.size() <= length) {
    return flat;
  }
  std::size_t cut = length;
  // Never split a surrogate pair: step back off a trailing high surrogate.
  if (cut > 0 && flat[cut - 1] >= 0xD800 && flat[cut - 1] <= 0xDBFF) {
    --cut;
  }
  std::size_t space = flat.rfind(u' ', cut);
  if (space != std::u16string::npos && space + 20 > cut) {
    cut = space;
  }
  std::u16string out = flat.substr(0, cut);
  while (!out.empty() && out.back() == u' ') {
    out.pop_back();
  }
  out += u"\u2026";
  return out;
}

} // namespace Orvanel::UI
