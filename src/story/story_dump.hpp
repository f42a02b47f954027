#pragma once
// What the game makes of a story, as JSON for authors: the passage table with every field of a
// record in declaration order, and the rows of an info passage.
#include <ostream>
#include <string>

#include "story/info_engine.hpp"
#include "story/level_type.hpp"

namespace Orvanel::Story {

// {"passages": [...]}; absent texts are null, numbers are JSON numbers, UTF-8 throughout.
std::string DumpTable(const JSON::LevelTable& table);
// The same text written passage by passage, never holding more than one record's JSON.
void WriteTable(const JSON::LevelTable& table, std::ostream& out);
// {"Indicator": [...], "Value": [...]}
std::string DumpInfo(const JSON::Info::InfoEngine& info);

} // namespace Orvanel::Story
