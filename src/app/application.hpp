#pragma once

namespace Orvanel::App {

// The game's command line: parses it, sets up the data folder, settings, front end and engine,
// and runs until the player quits. Returns the process exit code.
int Run(int argc, char** argv);

} // namespace Orvanel::App
