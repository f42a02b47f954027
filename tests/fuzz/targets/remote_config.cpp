// The remote configuration document, as any server may answer it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/local/remote_services.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  Orvanel::Platform::Remote::ConfigValues values;
  std::string error = Orvanel::Platform::Local::ParseConfigDocument(text, values);
  (void)error;
  return 0;
}
