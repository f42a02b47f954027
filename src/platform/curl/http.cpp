#include "platform/curl/http.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace Orvanel::Platform::Http {

namespace {

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Sink {
  std::string body;
  std::size_t limit = 0;
  bool overflow = false;
};

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  std::size_t bytes = size * count;
  if (sink->body.size() + bytes > sink->limit) {
    sink->overflow = true;
    return 0; // makes libcurl stop with a write error
  }
  sink->body.append(data, bytes);
  return bytes;
}

struct HeaderList {
  curl_slist* list = nullptr;
  ~HeaderList() { curl_slist_free_all(list); }
};

Result Perform(const std::string& url, const std::string* postBody,
               const std::vector<std::string>& headers, const Options& options) {
  Result result;
  if (!IsHttpUrl(url)) {
    result.error = "not an http(s) address: " + Redacted(url);
    return result;
  }
  GlobalInit();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) {
    result.error = "cannot start an HTTP transfer";
    return result;
  }
  Sink sink;
  sink.limit = options.maxBodyBytes;
  HeaderList list;
  for (const auto& header : headers) {
    list.list = curl_slist_append(list.list, header.c_str());
  }
  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L); // safe on worker threads
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(options.connectTimeout.count()));
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(options.totalTimeout.count()));
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(handle, CURLOPT_USERAGENT, "orvanel/0.1");
  if (list.list != nullptr) {
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, list.list);
  }
  if (postBody != nullptr) {
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, postBody->data());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(postBody->size()));
  }
  CURLcode code = curl_easy_perform(handle);
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &result.status);
  result.body = std::move(sink.body);
  if (sink.overflow) {
    result.error = "the answer from " + Redacted(url) + " is larger than " +
                   std::to_string(options.maxBodyBytes) + " bytes";
    return result;
  }
  if (code != CURLE_OK) {
    result.error = std::string(curl_easy_strerror(code)) + " (" + Redacted(url) + ")";
    return result;
  }
  if (result.status < 200 || result.status > 299) {
    result.error = "HTTP " + std::to_string(result.status) + " from " + Redacted(url);
    return result;
  }
  result.ok = true;
  return result;
}

} // namespace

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

Result Get(const std::string& url, const Options& options) {
  return Perform(url, nullptr, {}, options);
}

Result Post(const std::string& url, const std::string& body,
            const std::vector<std::string>& headers, const Options& options) {
  return Perform(url, &body, headers, options);
}

} // namespace Orvanel::Platform::Http
