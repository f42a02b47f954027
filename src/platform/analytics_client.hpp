#pragma once
// The analytics service's client: named events, automatic session events, its own log lines.
#include <string>
#include <string_view>

namespace Orvanel::Platform {

class IAnalyticsClient {
public:
  virtual ~IAnalyticsClient() = default;
  virtual void SetServerUrl(const std::string& address) = 0;
  virtual void SetLogging(bool enabled) = 0;
  virtual void SetAutomaticSessionEvents(bool enabled) = 0;
  // The API key is a credential: the client checks it and never writes it to a log.
  virtual void Initialize(const std::string& apiKey) = 0;
  virtual void LogEvent(std::string_view name) = 0;
};

} // namespace Orvanel::Platform
