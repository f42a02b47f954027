// The browser's JSON reader cannot split a document (its SplitRootArray is always false): a
// document read in pieces is refused the same way, and the caller reads it whole. The native
// reader splits pieces in simdjson/json.cpp. (Kept here until the browser's json.cpp holds it.)
#include "platform/json.hpp"

namespace Orvanel::Platform::Json {

#if defined(__EMSCRIPTEN__)
bool SplitRootArray(const ReadPiece& /*read*/, std::string_view /*key*/,
                    const PieceElement& /*element*/, std::size_t /*pieceSize*/) {
  return false;
}
#endif

} // namespace Orvanel::Platform::Json
