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
  // When set, the exchange is given up within a few milliseconds of it turning true.
  const std::atomic<bool>* cancel = nullptr;
};

struct Result {
  bool ok = false;        // transport worked and the status is 2xx
  long status = 0;        // 0 when no answer arrived
  std::string body;       // the answer's body, also for a non-2xx status
  std::string error;      // what went wrong, in words; never contains request headers
  bool timedOut = false;  // no complete answer within the timeouts
  bool cancelled = false; // given up through Options::cancel
  std::optional<std::chrono::seconds> retryAfter; // the answer's Retry-After, when it has one
};

Result Get(const std::string& url, const Options& options = {});
// `headers` are "Name: value" lines. They may carry credentials: nothing here logs them.
Result Post(const std::string& url, const std::string& body,
            const std::vector<std::string>& headers, const Options& options = {});

// The address without user information, query or fragment, for log lines.
std::string Redacted(const std::string& url);
bool IsHttpUrl(const std::string& url);

} // namespace Orvanel::Platform::Http
