/*
 * Masks the parts of web addresses that may hold secrets, either in one address or throughout a
 * longer text. For a text, each "://" is widened backwards over its scheme and forwards to the
 * address's end; that slice is masked and the text around it is copied unchanged. User information
 * turns into "***@" and whatever follows the first '?' or '#' into "***", while host and path stay
 * readable.
 */
#include "platform/redact.hpp"

#include <cctype>

namespace Orvanel::Platform {
namespace {

bool SchemeCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
}

// Where an address that starts at `start` ends in a text.
std::size_t AddressEnd(std::string_view text, std::size_t start) {
  std::size_t end = start;
  while (end < text.size()) {
    char c = text[end];
    if (std::isspace(static_cast<unsigned char>(c)) != 0 || c == '"' || c == '\'' || c == '<' ||
        c == '>' || c == '`') {
      break;
    }
    ++end;
  }
  // A sentence's full stop or closing bracket is not part of the address.
  while (end > start && (text[end - 1] == '.' || text[end - 1] == ',' || text[end - 1] == ')' ||
                         text[end - 1] == ';')) {
    --end;
  }
  return end;
}

} // namespace

std::string RedactedAddress(std::string_view address) {
  auto scheme = address.find("://");
  std::size_t authorityStart = scheme == std::string_view::npos ? 0 : scheme + 3;
  std::size_t authorityEnd = address.find_first_of("/?#", authorityStart);
  if (authorityEnd == std::string_view::npos) {
    authorityEnd = address.size();
  }
  std::string out(address.substr(0, authorityStart));
  std::string_view authority = address.substr(authorityStart, authorityEnd - authorityStart);
  auto at = authority.rfind('@');
  if (at != std::string_view::npos) {
    out += "***@";
    authority.remove_prefix(at + 1);
  }
  out += authority;
  std::string_view rest = address.substr(authorityEnd);
  auto query = rest.find_first_of("?#");
  out += rest.substr(0, query);
  if (query != std::string_view::npos) {
    // The separator is kept to show that something was cut: "/a?x=1#y" becomes "/a?***".
    out += rest[query];
    out += "***";
  }
  return out;
}

std::string RedactAddresses(std::string_view text) {
  std::string out;
  std::size_t done = 0;
  std::size_t search = 0;
  while (true) {
    auto mark = text.find("://", search);
    if (mark == std::string_view::npos) {
      break;
    }
    std::size_t start = mark;
    // Going back no further than `done` keeps text already copied from being copied twice, and
    // stops at the beginning of the text.
    while (start > done && SchemeCharacter(text[start - 1])) {
      --start;
    }
    if (start == mark) { // "://" with no scheme before it: not an address
      search = mark + 3;
      continue;
    }
    std::size_t end = AddressEnd(text, mark + 3);
    out.append(text.substr(done, start - done));
    out += RedactedAddress(text.substr(start, end - start));
    done = end;
    search = end;
  }
  if (done == 0) {
    return std::string(text);
  }
  out.append(text.substr(done));
  return out;
}

} // namespace Orvanel::Platform
