#pragma once
// The adapter to the remote service suite: dependency check, installation token, and the remote
// configuration fetched (and activated) at every start.
#include <memory>
#include <mutex>

#include "platform/engine.hpp"
#include "platform/remote.hpp"
#include "platform/sequence.hpp"
#include "platform/tasks.hpp"

namespace Orvanel {

class FirebaseAdapter : public Platform::Object {
public:
  static inline FirebaseAdapter* instance = nullptr;

  explicit FirebaseAdapter(std::shared_ptr<Platform::Remote::IRemoteServices> services);
  ~FirebaseAdapter() override;

  // Ends after the dependency check, the token request and the fetch handler have all finished.
  Platform::Sequence Init();
  // Completes after FetchComplete has run on the main thread.
  Platform::Future<Platform::Done> FetchDataAsync();
  Platform::Remote::AppHandle App() const { return app; }

private:
  void FetchComplete(const Platform::Future<Platform::Done>& fetchTask);

  // Continuations may run after this object is gone (a worker finishing during shutdown): they
  // reach the adapter only through this, under its lock.
  struct Guard {
    std::mutex mutex;
    FirebaseAdapter* owner = nullptr;
  };

  Platform::Remote::AppHandle app; // set once by a successful dependency check
  std::shared_ptr<Platform::Remote::IRemoteServices> services;
  std::shared_ptr<Guard> guard;
};

} // namespace Orvanel
