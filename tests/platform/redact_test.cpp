/*
 * Checks that addresses shown in messages keep their scheme, host and path, while user details,
 * queries and fragments become ***.
 */
#include <gtest/gtest.h>

#include "platform/redact.hpp"

namespace Orvanel::Platform {
namespace {

TEST(Redact, AddressesKeepWhereTheyGoAndLoseWhatMayBeACredential) {
  struct Case {
    std::string text;
    std::string shown;
  };
  // User details run to the last @, so "a@b@host" shows neither a nor b. A slash after the
  // question mark belongs to the query and is hidden with it. In a sentence, a closing quote or
  // bracket ends the address, but the full stop after "k=1" is taken as part of the query.
  const std::vector<Case> cases{
      {"https://collect.example/v1", "https://collect.example/v1"},
      {"https://ann:pw@collect.example:8443/v1", "https://***@collect.example:8443/v1"},
      {"https://collect.example/v1?token=abc&x=1", "https://collect.example/v1?***"},
      {"https://collect.example/v1#secret", "https://collect.example/v1#***"},
      {"http://a@b@host?q", "http://***@host?***"},
      {"https://host?x=1/y", "https://host?***"},
      {"file:///home/ann/remote.json", "file:///home/ann/remote.json"},
      // In a line: every address, with the sentence around it left alone.
      {"upload to https://u:p@h/c?k=1. failed", "upload to https://***@h/c?***. failed"},
      {"from \"http://h/a?b\" and (https://x@y/z)",
       "from \"http://h/a?***\" and (https://***@y/z)"},
      {"two: http://h/?a=1 http://g/?b=2", "two: http://h/?*** http://g/?***"},
      {"no address here, nor ://here", "no address here, nor ://here"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RedactAddresses(c.text), c.shown) << c.text;
  }
  EXPECT_EQ(RedactedAddress("https://u:p@h/c?k=1"), "https://***@h/c?***");
}

} // namespace
} // namespace Orvanel::Platform
