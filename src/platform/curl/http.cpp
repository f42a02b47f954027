/*
 * Runs one blocking HTTP exchange per call and turns every outcome into a Result instead of
 * throwing for a failed transfer. Get and Post both go through Perform, which refuses unsuitable
 * addresses before libcurl is involved, sets up a fresh handle, and lets Collect gather the body
 * under a size limit. What libcurl reports is then judged in a fixed order: cancellation, an
 * oversized body, a transport error, and last the status code. Addresses pass through Redacted
 * before they enter an error text.
 */
#include "platform/curl/http.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "platform/redact.hpp"

namespace Orvanel::Platform::Http {

namespace {

// Safe to call from several threads at once: call_once makes later callers wait until the first
// has finished. Perform calls it too, which covers a request made before this file's static
// initialisation has run.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// At program start, before any thread: the TLS library then ends after the thread pool has
// joined its threads (exit handlers run in reverse order), so each thread's TLS state is freed
// with it. Begun on a pool thread, its cleanup ran first and those states were left behind.
[[maybe_unused]] const bool StartedEarly = (GlobalInit(), true);

struct Sink {
  std::string body;
  std::size_t limit = 0;
  bool overflow = false;
};

// A chunk is taken whole or not at all. With a limit of 10 and 8 bytes held, a chunk of 4 is
// dropped and the body stays at 8, so a cut body can be shorter than the limit.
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

// libcurl does not copy the header list, so this owner has to live until the transfer is over.
struct HeaderList {
  curl_slist* list = nullptr;
  ~HeaderList() { curl_slist_free_all(list); }
};

// The transfer on a multi handle, woken every few milliseconds to look at `cancel`, so that a
// caller can give up at once instead of waiting for the timeouts.
CURLcode PerformCancellable(CURL* handle, const std::atomic<bool>* cancel) {
  if (cancel == nullptr) {
    return curl_easy_perform(handle);
  }
  std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi(curl_multi_init(),
                                                              curl_multi_cleanup);
  if (!multi || curl_multi_add_handle(multi.get(), handle) != CURLM_OK) {
    return CURLE_OUT_OF_MEMORY;
  }
  // The longest a poll sleeps before the flag is looked at again; socket activity ends it sooner.
  constexpr int PollMs = 20;
  CURLcode code = CURLE_OK;
  int running = 1;
  while (running != 0) {
    // Checked before the first perform, so a flag that is already set stops the exchange before
    // anything is sent.
    if (cancel->load()) {
      // No callback that could abort is installed on the handle, so Perform can read this code as
      // cancellation and nothing else.
      code = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
      code = CURLE_RECV_ERROR;
      break;
    }
    if (running != 0 && curl_multi_poll(multi.get(), nullptr, 0, PollMs, nullptr) != CURLM_OK) {
      code = CURLE_RECV_ERROR;
      break;
    }
  }
  // CURLM_OK above only says that the multi handle worked. The transfer's own result, such as a
  // timeout or a refused connection, arrives as a message once nothing is running.
  if (running == 0) {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
      if (message->msg == CURLMSG_DONE && message->easy_handle == handle) {
        code = message->data.result;
      }
    }
  }
  // The handle must leave the multi handle before that is cleaned up on return; Perform still
  // reads the status from it afterwards.
  curl_multi_remove_handle(multi.get(), handle);
  return code;
}

// A null `postBody` means GET, while an empty string still makes a POST. The status, body and
// retry delay are filled in before the later checks, so a failed Result can carry them too.
Result Perform(const std::string& url, const std::string* postBody,
               const std::vector<std::string>& headers, const Options& options) {
  Result result;
  if (!IsHttpUrl(url)) {
    result.error = "not an http(s) address: " + Redacted(url);
    return result;
  }
  if (HasUserInfo(url)) {
    result.error = "the address " + Redacted(url) +
                   " carries user information (user:password@), which is never sent; remove it";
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
  // Redirects are not followed: a 3xx answer ends up as an error in the status check below.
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
    // libcurl keeps only this pointer, so the body must outlive the transfer. The explicit size
    // lets it hold zero bytes.
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, postBody->data());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(postBody->size()));
  }
  CURLcode code = PerformCancellable(handle, options.cancel);
  if (code == CURLE_ABORTED_BY_CALLBACK) {
    result.cancelled = true;
    result.error = "given up (" + Redacted(url) + ")";
    return result;
  }
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &result.status);
  curl_off_t retryAfter = 0;
  // libcurl reports 0 when the header is absent, so only a positive delay is stored.
  if (curl_easy_getinfo(handle, CURLINFO_RETRY_AFTER, &retryAfter) == CURLE_OK && retryAfter > 0) {
    result.retryAfter = std::chrono::seconds(retryAfter);
  }
  result.timedOut = code == CURLE_OPERATION_TIMEDOUT;
  result.body = std::move(sink.body);
  result.bodyCut = sink.overflow;
  // Must come before the test of `code`, because Collect's refusal surfaces as a write error. If
  // the body is not needed, a 200 cut at the limit still ends with `ok` and `bodyCut` both true,
  // while a 500 goes on to the status check.
  if (sink.overflow && !options.bodyNeeded && result.status != 0) {
    code = CURLE_OK; // stopped on purpose: the status is what counts
  } else if (sink.overflow) {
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

// Only the part between "://" and the next slash, question mark or hash is searched, so an @ in a
// path or query does not count.
bool HasUserInfo(const std::string& url) {
  const std::size_t start = url.find("://");
  if (start == std::string::npos) {
    return false;
  }
  const std::size_t end = url.find_first_of("/?#", start + 3);
  // With "://" at 4 and the path starting at 11, the authority is the 11 - 4 - 3 = 4 characters
  // from 7. Without an end, npos takes the rest.
  const std::string_view authority =
      std::string_view(url).substr(start + 3, end == std::string::npos ? end : end - start - 3);
  return authority.find('@') != std::string_view::npos;
}

// rfind from position 0 can match only at the very start. The comparison is case-sensitive, so an
// upper-case scheme is refused.
bool IsHttpUrl(const std::string& url) {
  return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

std::string Redacted(const std::string& url) {
  return RedactedAddress(url);
}

Result Get(const std::string& url, const Options& options) {
  return Perform(url, nullptr, {}, options);
}

// Passing a pointer to the caller's body is fine because Perform returns only when the exchange is
// over.
Result Post(const std::string& url, const std::string& body,
            const std::vector<std::string>& headers, const Options& options) {
  return Perform(url, &body, headers, options);
}

} // namespace Orvanel::Platform::Http
