#pragma once
// Addresses in text shown to people (log lines, --show-config) lose what may be a credential:
// the user information ("user:password@") and the query and fragment ("?token=..."). The scheme,
// host, port and path stay, so a reader still sees where something went.
#include <string>
#include <string_view>

namespace Orvanel::Platform {

// One address: "https://***@host:8080/collect?***".
std::string RedactedAddress(std::string_view address);
// Every address ("scheme://...", up to the next blank or quote) in a text, redacted.
std::string RedactAddresses(std::string_view text);

} // namespace Orvanel::Platform
