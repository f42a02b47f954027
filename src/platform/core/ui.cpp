/*
 * Carries out what buttons, labels and the browser openers do without drawing anything, plus a
 * text measure that needs no font. A click runs the handlers registered on a button, and a
 * button's caption is looked up in the objects below it. Both openers answer through a future
 * holding a failure text, which the real one fills from a second thread once the started program
 * ends.
 */
#include "platform/ui.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "platform/log.hpp"
#include "platform/markup.hpp"
#include "platform/text.hpp"

extern char** environ; // NOLINT

namespace Orvanel::Platform {

// The counter only moves forward, so the id of a removed handler is not handed out again by later
// additions.
int Button::AddClickHandler(std::function<void()> handler) {
  int id = nextId++;
  handlers.emplace_back(id, std::move(handler));
  return id;
}

void Button::RemoveClickHandler(int id) {
  std::erase_if(handlers, [id](const auto& h) { return h.first == id; });
}

void Button::ClearClickHandlers() {
  handlers.clear();
}

std::u16string_view Label::Shown() const {
  if (!markup || !MayHoldMarkup(text)) {
    return text;
  }
  // The converted text is kept with the source it came from, so assigning `text` directly is
  // enough to refresh it on the next call. The returned view points into this label's own strings
  // and must not outlive a change to them.
  if (shownOf != text) {
    shownOf = text;
    shown = ShownText(text);
  }
  return shown;
}

// Because the copy is what runs, a handler removed during the click still gets this call, and one
// added waits for the next click.
void Button::InvokeClick() {
  auto run = handlers; // a handler may change the list
  for (auto& [id, handler] : run) {
    handler();
  }
}

std::u16string Button::Caption() const {
  // Depth first: a child's whole subtree is searched before its next sibling. The lambda is held
  // in a std::function so that it can call itself by name.
  std::function<const Label*(const Object&)> find = [&](const Object& o) -> const Label* {
    for (const auto& child : o.children()) {
      if (const auto* label = dynamic_cast<const Label*>(child.get())) {
        return label;
      }
      if (const Label* deeper = find(*child)) {
        return deeper;
      }
    }
    return nullptr;
  };
  const Label* label = find(*this);
  return label != nullptr ? label->text : std::u16string();
}

Future<std::string> RecordingBrowser::Open(const std::string& address) {
  opened.push_back(address);
  if (failure.empty()) {
    Log::Info("Opened " + address);
  }
  return Future<std::string>::FromValue(failure);
}

Future<std::string> SystemBrowser::Open(const std::string& address) {
  // No shell: the address is one argument of the opener, whatever characters it holds.
  std::string program = "xdg-open";
  // posix_spawnp wants mutable pointers but leaves the strings alone, hence the cast; the null
  // ends the list.
  std::vector<char*> argv{program.data(), const_cast<char*>(address.c_str()), nullptr};
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) {
    return Future<std::string>::FromValue("no system opener (xdg-open) was found");
  }
  // Waited for on a detached thread, so no zombie stays behind and the game does not wait; the
  // game looks at the answer when it comes.
  Promise<std::string> answer;
  // The address is captured by copy, since the caller's string may be gone before the opener
  // exits.
  std::thread([pid, answer, address] {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) {
      answer.SetResult("xdg-open could not be waited for");
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
      Log::Info("Opened " + address);
      answer.SetResult("");
    } else if (WIFEXITED(status)) {
      answer.SetResult("xdg-open exited with status " + std::to_string(WEXITSTATUS(status)));
    } else {
      answer.SetResult("xdg-open was stopped by a signal");
    }
  }).detach();
  return answer.GetFuture();
}

// With font size 40 and wrap width 100, a character is 20 wide and 5 fit a line, so 12 characters
// give (12 + 4) / 5 = 3 lines, sized 100 by 150.
TextSize FixedWidthMeasure::Measure(std::u16string_view text, float fontSize, float wrapWidth,
                                    bool /*bold*/) const {
  float charWidth = fontSize * 0.5F;
  float lineHeight = fontSize * 1.25F;
  int perLine = wrapWidth > 0 ? std::max(1, static_cast<int>(wrapWidth / charWidth)) : 1 << 30;
  float widest = 0;
  int lines = 0;
  std::size_t start = 0;
  // `<=` lets a text ending in a line feed count its last, empty line.
  while (start <= text.size()) {
    std::size_t end = text.find(u'\n', start);
    std::size_t length = (end == std::u16string_view::npos ? text.size() : end) - start;
    int count = static_cast<int>(length);
    int wrapped = std::max(1, (count + perLine - 1) / perLine);
    lines += wrapped;
    widest = std::max(widest, static_cast<float>(std::min(count, perLine)) * charWidth);
    if (end == std::u16string_view::npos) {
      break;
    }
    start = end + 1;
  }
  if (text.empty()) {
    return {0, lineHeight};
  }
  return {widest, static_cast<float>(lines) * lineHeight};
}

} // namespace Orvanel::Platform
