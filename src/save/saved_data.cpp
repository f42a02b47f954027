#include "save/saved_data.hpp"

namespace Orvanel::Story::JSON {

SavedData::SavedData() {
  if (instance == nullptr) {
    instance = this;
  } else {
    Destroy();
  }
  DontDestroyOnLoad();
}

SavedData::~SavedData() {
  if (instance == this) {
    instance = nullptr;
  }
}

} // namespace Orvanel::Story::JSON
