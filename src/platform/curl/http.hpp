#pragma once
// HTTP GET and POST over libcurl for the local services: http and https only, timeouts on
// connecting and on the whole exchange, a bounded answer, and the status code checked (libcurl
// itself calls a 404 a success).
#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace Orvanel::Platform::Http {

struct Options {
  std::chrono::milliseconds connectTimeout{5000};
  std::chrono::milliseconds totalTimeout{15000};
  std::size_t maxBodyBytes = 1 << 20;
  // Whether the caller reads the answer's body. When it does not, the body is read no further
  // than maxBodyBytes and a longer one is cut there: a 2xx is a success whatever its body.
  bool bodyNeeded = true;
  // When set, the exchange is given up within a few milliseconds of it turning true.
  const std::atomic<bool>* cancel = nullptr;
};

struct Result {
  bool ok = false;        // transport worked and the status is 2xx
  long status = 0;        // 0 when no answer arrived
  std::string body;       // the answer's body, also for a non-2xx status
  bool bodyCut = false;   // the body went on past maxBodyBytes and was not read further
  std::string error;      // what went wrong, in words; never contains request headers
  bool timedOut = false;  // no complete answer within the timeouts
  bool cancelled = false; // given up through Options::cancel
  std::optional<std::chrono::seconds> retryAfter; // the answer's Retry-After, when it has one
};

Result Get(const std::string& url, const Options& options = {});
// `headers` are "Name: value" lines. They may carry credentials: nothing here logs them.
Result Post(const std::string& url, const std::string& body,
            const std::vector<std::string>& headers, const Options& options = {});

// An address with user information ("user:password@host") is refused: nothing the game sends
// carries credentials in its address.
bool HasUserInfo(const std::string& url);
// The address without user information, query or fragment, for log lines.
std::string Redacted(const std::string& url);
bool IsHttpUrl(const std::string& url);

} // namespace Orvanel::Platform::Http
