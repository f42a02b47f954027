// A finding's forms (text, JSON), the rules that name each kind, and the folding and
// silencing of a check's findings before they are shown.
#include <algorithm>
#include <array>
#include <bitset>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "story/story_check.hpp"

namespace Orvanel::Story {

namespace {

using Kind = Finding::Kind;

// The size comes from NotListed, so that must stay the last enumerator. A row left out shifts the
// ones after it or leaves a zeroed entry at the end, and either fails the order check below.
constexpr std::array<RuleInfo, static_cast<std::size_t>(Rule::NotListed) + 1> RuleTable = {{
    {Rule::NoStart, "no-start", Kind::Error},
    {Rule::StartRenamed, "start-renamed", Kind::Note},
    {Rule::StartElsewhere, "start-elsewhere", Kind::Warning},
    {Rule::StoryFormat, "story-format", Kind::Note},
    {Rule::HiddenCode, "hidden-code", Kind::Note},
    {Rule::MacroChoices, "macro-choices", Kind::Note},
    {Rule::UnfollowedNavigation, "unfollowed-navigation", Kind::Warning},
    {Rule::AssetsFolder, "assets-folder", Kind::Note},
    {Rule::NoName, "no-name", Kind::Error},
    {Rule::DuplicateName, "duplicate-name", Kind::Error},
    {Rule::NotAnObject, "not-an-object", Kind::Error},
    {Rule::NameNotText, "name-not-text", Kind::Error},
    {Rule::BrokenLink, "broken-link", Kind::Error},
    {Rule::TooManyChoices, "too-many-choices", Kind::Warning},
    {Rule::Unreachable, "unreachable", Kind::Warning},
    {Rule::UnreadValue, "unread-value", Kind::Warning},
    {Rule::SetToForm, "set-to-form", Kind::Warning},
    {Rule::BlankBeforeEquals, "blank-before-equals", Kind::Warning},
    {Rule::BlanksBeforeOperator, "blanks-before-operator", Kind::Warning},
    {Rule::SetLetterCase, "set-letter-case", Kind::Warning},
    {Rule::SetNoBlank, "set-no-blank", Kind::Warning},
    {Rule::RatingComma, "rating-comma", Kind::Warning},
    {Rule::RepeatedInfoLink, "repeated-info-link", Kind::Warning},
    {Rule::InfoLinkForms, "info-link-forms", Kind::Warning},
    {Rule::UnclosedParenthesis, "unclosed-parenthesis", Kind::Warning},
    {Rule::AsideInText, "aside-in-text", Kind::Warning},
    {Rule::Scrolls, "scrolls", Kind::Note},
    {Rule::BrokenInfoLink, "broken-info-link", Kind::Error},
    {Rule::PictureName, "picture-name", Kind::Error},
    {Rule::MissingPicture, "missing-picture", Kind::Error},
    {Rule::InfoNoRows, "info-no-rows", Kind::Error},
    {Rule::InfoRowLabel, "info-row-label", Kind::Warning},
    {Rule::InfoRowZero, "info-row-zero", Kind::Warning},
    {Rule::NotListed, "not-listed", Kind::Note},
}};

// The table is indexed by the enum: a rule added out of order would name another's findings.
constexpr bool InEnumOrder() {
  for (std::size_t i = 0; i < RuleTable.size(); ++i) {
    if (static_cast<std::size_t>(RuleTable[i].rule) != i) {
      return false;
    }
  }
  return true;
}
// Checked while compiling, so RuleId can index the table without searching it.
static_assert(InEnumOrder());

} // namespace

// The span looks into a constant with static storage, so it stays valid for the whole run.
std::span<const RuleInfo> Rules() {
  return RuleTable;
}

std::string_view RuleId(Rule rule) {
  const auto at = static_cast<std::size_t>(rule);
  // A value past the table falls back to the last rule's id instead of reading beyond the array.
  return at < RuleTable.size() ? RuleTable[at].id : std::string_view("not-listed");
}

// An exact, case-sensitive match; an unknown id gives nullopt, which leaves the answer to the
// caller.
std::optional<Rule> RuleNamed(std::string_view id) {
  for (const RuleInfo& info : RuleTable) {
    if (info.id == id) {
      return info.rule;
    }
  }
  return std::nullopt;
}

void Silence(std::vector<std::vector<Finding>>& stretches, std::span<const Rule> silenced) {
  if (silenced.empty()) {
    return;
  }
  // One bit per rule, so each finding costs one test however many rules are silenced. set and test
  // are the checked forms: a value past the table throws std::out_of_range.
  std::bitset<RuleTable.size()> off;
  for (const Rule rule : silenced) {
    off.set(static_cast<std::size_t>(rule));
  }
  for (std::vector<Finding>& stretch : stretches) {
    // The remaining findings keep their order, and a stretch that loses all of its findings stays
    // as an empty one, so the positions of the others do not shift.
    std::erase_if(stretch, [&off](const Finding& finding) {
      return off.test(static_cast<std::size_t>(finding.rule));
    });
  }
}

const char* Finding::KindName(Kind kind) {
  switch (kind) {
  case Kind::Error:
    return "error";
  case Kind::Warning:
    return "warning";
  case Kind::Note:
    return "note";
  }
  return "error";
}

std::string Finding::Summary() const {
  return file + ": " + (passage.empty() ? "" : passage + ": ") + message;
}

// Gives one line such as: story.html:12:5: error: Cellar: message [reads as x] [broken-link]. The
// passage and the "reads as" part are left out when empty.
std::string Finding::Text() const {
  std::string text = file;
  if (line > 0) {
    text += ":" + std::to_string(line) + ":" + std::to_string(column);
  }
  text += ": ";
  text += KindName(kind);
  text += ": " + (passage.empty() ? "" : passage + ": ") + message;
  if (!readsAs.empty()) {
    text += " [reads as " + readsAs + "]";
  }
  text += " [";
  text += RuleId(rule);
  text += ']';
  return text;
}

std::string Finding::Json() const {
  nlohmann::ordered_json object = {
      {"kind", KindName(kind)}, {"rule", RuleId(rule)}, {"file", file}};
  // Uses the optional passageName, not the passage text shown in the other forms, so a missing
  // name is null and stays distinct from an empty one.
  object["passage"] =
      passageName ? nlohmann::ordered_json(*passageName) : nlohmann::ordered_json(nullptr);
  // A 0 in either number becomes null, so that a reader does not take it for a position.
  object["line"] = line == 0 ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(line);
  object["column"] = column == 0 ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(column);
  object["fault"] = fault;
  object["readsAs"] = readsAs;
  object["message"] = message;
  // Printed on one line; malformed UTF-8 is replaced with U+FFFD where the default handler would
  // throw.
  return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

namespace {

// The message with its quoted parts as "...": findings of one kind share it.
std::string KindKey(const Finding& finding) {
  // The kind's name leads, so an error and a warning with the same words are counted apart. An
  // error saying: link to "Attic" is broken, gets the key: errorlink to "..." is broken. After a
  // quote that never closes, the rest of the message is left out of the key.
  std::string key(Finding::KindName(finding.kind));
  bool quoted = false;
  for (const char c : finding.message) {
    if (c == '"') {
      key += quoted ? "...\"" : "\"";
      quoted = !quoted;
    } else if (!quoted) {
      key += c;
    }
  }
  return key;
}

Finding::Kind Graver(Finding::Kind a, Finding::Kind b) {
  // The lower enumerator counts as the graver, so this depends on the order in which Kind declares
  // its values.
  return a < b ? a : b;
}

} // namespace

// Works in two passes. The first keeps the first perKind findings of each kind, counted across the
// stretches together, and only tallies the others. The second rebuilds each stretch with the
// summaries in place and lets through at most `most` entries in total. Findings are moved out of
// the stretches on the way.
void FoldFindings(std::vector<std::vector<Finding>>& stretches, std::size_t perKind,
                  std::size_t most) {
  struct Folded {
    std::size_t count = 0; // of this kind, kept ones included
    std::size_t stretch = 0;
    std::size_t after = 0; // the summary goes after this kept finding of its stretch
    std::vector<std::string> passages;
    std::string file;
    std::string sample;
    Finding::Kind kind = Finding::Kind::Note;
    Rule rule = Rule::NotListed;
  };
  std::unordered_map<std::string, Folded> kinds;
  std::vector<std::string> order;
  std::vector<std::vector<Finding>> kept(stretches.size());
  // Per stretch, the summaries to insert after its n-th kept finding.
  std::vector<std::vector<std::pair<std::size_t, std::string>>> places(stretches.size());
  for (std::size_t s = 0; s < stretches.size(); ++s) {
    for (Finding& finding : stretches[s]) {
      // The key is made before the finding may be moved from below.
      std::string key = KindKey(finding);
      Folded& folded = kinds[key];
      if (++folded.count <= perKind) {
        kept[s].push_back(std::move(finding));
        // The place is noted as soon as the last kept finding of a kind is stored, before it is
        // known whether more follow; the second pass skips places where none did. With perKind 3,
        // three findings give no summary and five give "2 more like the last".
        if (folded.count == perKind) {
          folded.stretch = s;
          folded.after = kept[s].size();
          folded.file = kept[s].back().file;
          folded.sample = kept[s].back().message;
          folded.rule = kept[s].back().rule;
          places[s].emplace_back(folded.after, key);
        }
        continue;
      }
      folded.kind = folded.count == perKind + 1 ? finding.kind : Graver(folded.kind, finding.kind);
      // Neighbouring findings from the same passage add its name once.
      if (!finding.passage.empty() &&
          (folded.passages.empty() || folded.passages.back() != finding.passage)) {
        folded.passages.push_back(finding.passage);
      }
    }
  }
  std::size_t total = 0;
  Finding::Kind droppedKind = Finding::Kind::Note;
  std::size_t dropped = 0;
  std::string lastFile;
  for (std::size_t s = 0; s < stretches.size(); ++s) {
    std::vector<Finding> out;
    std::size_t place = 0;
    // Summaries pass through here too and so count towards `most`. lastFile is set even for a
    // dropped finding, as the closing note needs a file to stand under.
    const auto emit = [&](Finding&& finding) {
      lastFile = finding.file;
      if (total < most) {
        ++total;
        out.push_back(std::move(finding));
      } else {
        droppedKind = dropped == 0 ? finding.kind : Graver(droppedKind, finding.kind);
        ++dropped;
      }
    };
    // Runs one step past the last kept finding, since a summary may belong after it: with two kept
    // and a place of 2, the step k = 2 emits only the summary.
    for (std::size_t k = 0; k <= kept[s].size(); ++k) {
      // Places were added in rising order within a stretch, so one cursor that never goes back is
      // enough.
      for (; place < places[s].size() && places[s][place].first == k; ++place) {
        const Folded& folded = kinds[places[s][place].second];
        if (folded.count <= perKind) {
          continue;
        }
        std::string text = std::to_string(folded.count - perKind) + " more like the last (\"" +
                           folded.sample.substr(0, 80) + (folded.sample.size() > 80 ? "..." : "") +
                           "\")";
        if (!folded.passages.empty()) {
          text += " in " + std::to_string(folded.passages.size()) +
                  (folded.passages.size() == 1 ? " passage: " : " passages: ");
          // At most five names are written: seven entries read as "in 7 passages: a, b, c, d, e
          // and 2 more".
          for (std::size_t p = 0; p < folded.passages.size() && p < 5; ++p) {
            text += (p == 0 ? "" : ", ") + folded.passages[p];
          }
          if (folded.passages.size() > 5) {
            text += " and " + std::to_string(folded.passages.size() - 5) + " more";
          }
        }
        text += "; --all lists every one";
        emit({.kind = folded.kind,
              .rule = folded.rule,
              .file = folded.file,
              .message = std::move(text)});
      }
      if (k < kept[s].size()) {
        emit(std::move(kept[s][k]));
      }
    }
    stretches[s] = std::move(out);
  }
  if (dropped > 0 && !stretches.empty()) {
    // Added directly and not through emit, so the result can hold one entry more than `most`. It
    // carries the gravest kind among the dropped entries, so a hidden error still shows as an
    // error.
    stretches.back().push_back(
        {.kind = droppedKind,
         .rule = Rule::NotListed,
         .file = lastFile,
         .message = std::to_string(dropped) + " more findings not listed after the first " +
                    std::to_string(most) + ": --all or --format json lists every one"});
  }
}

} // namespace Orvanel::Story
