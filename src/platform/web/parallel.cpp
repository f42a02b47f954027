// The browser build has no threads: the parts run one after another.
#include "platform/parallel.hpp"

namespace Orvanel::Platform {

unsigned ParallelLanes() {
  return 1;
}

void ForEachPart(std::size_t parts, const std::function<void(std::size_t)>& part) {
  for (std::size_t i = 0; i < parts; ++i) {
    part(i);
  }
}

void ReleaseLater(std::shared_ptr<const void> held) {
  held.reset();
}

} // namespace Orvanel::Platform
