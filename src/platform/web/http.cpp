// HTTP for the local services in the page: the browser's own request machinery, answered before
// the call returns (the services call it from their jobs, which run between frames). The browser
// applies its own rules on top: same-origin or CORS-allowed addresses only, no credentials sent.
#include "platform/curl/http.hpp"

#include <emscripten.h>

#include "platform/web/js_bridge.hpp"

namespace {

// Returns the body (malloc'ed UTF-8); the status goes to *status (0: no answer), and a transport
// failure's words to *error.
EM_JS(char*, orvanel_http_request,
      (const char* method, const char* url, const char* body, const char* headers, int timeoutMs,
       int* status, char** error),
      {
        const answer =
            Orvanel.httpRequest(UTF8ToString(method), UTF8ToString(url),
                                body ? UTF8ToString(body) : null, UTF8ToString(headers), timeoutMs);
        HEAP32[status >> 2] = answer.status;
        HEAP32[error >> 2] = answer.error ? Orvanel.allocText(answer.error) : 0;
        return Orvanel.allocText(answer.body || "");
      });

} // namespace

namespace Orvanel::Platform::Http {
namespace {

Result Request(const char* method, const std::string& url, const std::string* body,
               const std::vector<std::string>& headers, const Options& options) {
  Result result;
  if (!IsHttpUrl(url)) {
    result.error = "unsupported address " + Redacted(url) + " (use http: or https:)";
    return result;
  }
  std::string headerLines;
  for (const std::string& header : headers) {
    headerLines += header;
    headerLines += '\n';
  }
  int status = 0;
  char* error = nullptr;
  result.body = Web::TakeJsText(orvanel_http_request(
      method, url.c_str(), body != nullptr ? body->c_str() : nullptr, headerLines.c_str(),
      static_cast<int>(options.totalTimeout.count()), &status, &error));
  result.status = status;
  std::string failure = Web::TakeJsText(error);
  if (result.body.size() > options.maxBodyBytes) {
    result.body.clear();
    result.error = "the answer from " + Redacted(url) + " is larger than " +
                   std::to_string(options.maxBodyBytes) + " bytes";
    return result;
  }
  if (status == 0) {
    result.error =
        (failure.empty() ? std::string("no answer") : failure) + " (" + Redacted(url) + ")";
    return result;
  }
  if (status < 200 || status > 299) {
    result.error = "HTTP " + std::to_string(status) + " from " + Redacted(url);
    return result;
  }
  result.ok = true;
  return result;
}

} // namespace

Result Get(const std::string& url, const Options& options) {
  return Request("GET", url, nullptr, {}, options);
}

Result Post(const std::string& url, const std::string& body,
            const std::vector<std::string>& headers, const Options& options) {
  return Request("POST", url, &body, headers, options);
}

bool IsHttpUrl(const std::string& url) {
  return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

std::string Redacted(const std::string& url) {
  auto scheme = url.find("://");
  if (scheme == std::string::npos) {
    return url;
  }
  auto authorityStart = scheme + 3;
  auto authorityEnd = url.find_first_of("/?#", authorityStart);
  auto at = url.rfind('@', authorityEnd == std::string::npos ? url.size() : authorityEnd);
  if (at == std::string::npos || at < authorityStart) {
    return url;
  }
  return url.substr(0, authorityStart) + "***@" + url.substr(at + 1);
}

} // namespace Orvanel::Platform::Http
