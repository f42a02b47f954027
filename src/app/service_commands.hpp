#pragma once
// The services' command-line printers:
//   --show-config  every setting's value in force and where it came from (secrets masked), with
//                  the remote configuration's last fetch and the values it activated;
//   --show-events  the events kept on this device, one JSON object a line, oldest first.
#include <filesystem>
#include <iosfwd>
#include <iostream>

#include "app/settings.hpp"

namespace Orvanel::App {

// Nothing is fetched: this shows what a launch would start with. Returns 0.
int ShowConfig(Settings settings, const std::filesystem::path& dataDir,
               const std::filesystem::path& assets, std::ostream& out);

// 0 (also when no event was ever kept), 2 when the event store cannot be read.
int ShowEvents(const std::filesystem::path& dataDir, std::ostream& out,
               std::ostream& err = std::cerr);

} // namespace Orvanel::App
