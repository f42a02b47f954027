#pragma once
// Work split over the machine's cores for one long computation (reading a large story): the
// caller blocks until every part is done. Parts run in no particular order, on the caller's
// thread and on helper threads kept from one computation to the next. While one computation
// runs, another (from another thread, or from inside a part) runs its parts one after another on
// its own thread, as they also run where there are no threads (the browser). Up to
// ParallelLanes() parts of a computation run at the same time, so such parts may wait for one
// another; parts run one after another start in order.
#include <cstddef>
#include <functional>
#include <memory>

namespace Orvanel::Platform {

// How many parts can usefully run at the same time here (at least 1).
unsigned ParallelLanes();

// Calls part(i) once for every i in [0, parts).
void ForEachPart(std::size_t parts, const std::function<void(std::size_t)>& part);

// Runs `job` on the program's one pool of threads (its worker jobs and the parts of long
// computations share it), after the jobs posted before it have started. Jobs still queued at the
// end of the process run before it ends. Not where there are no threads (the browser's task
// system runs its jobs itself).
void RunOnPool(std::function<void()> job);

// Lets go of `held` on a thread of its own, after the caller has gone on: a large reading that
// is no longer needed is freed piece by piece there, not on the way to the first screen. What is
// handed over is let go of before the process ends; where there are no threads, at once.
void ReleaseLater(std::shared_ptr<const void> held);

} // namespace Orvanel::Platform
