#pragma once
// Work split over the machine's cores for one long computation (reading a large story): the
// caller blocks until every part is done. Parts run in no particular order, on the caller's
// thread and on helper threads started for the call; where there are no threads (the browser)
// they run one after another on the caller's thread.
#include <cstddef>
#include <functional>

namespace Orvanel::Platform {

// How many parts can usefully run at the same time here (at least 1).
unsigned ParallelLanes();

// Calls part(i) once for every i in [0, parts).
void ForEachPart(std::size_t parts, const std::function<void(std::size_t)>& part);

} // namespace Orvanel::Platform
