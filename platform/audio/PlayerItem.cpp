#include "platform/audio/PlayerItem.h"

#include "platform/concurrency/MainActor.h"

#include <boost/asio/post.hpp>

#include <algorithm>

namespace platform::audio {

std::shared_ptr<PlayerItem> PlayerItem::create(std::string url) {
  return std::make_shared<PlayerItem>(std::move(url));
}

std::unique_ptr<StatusObservation> PlayerItem::observeStatus(StatusHandler handler) {
  return observeStatus(std::move(handler), MainActor::executor());
}

std::unique_ptr<StatusObservation> PlayerItem::observeStatus(StatusHandler handler,
                                                             Executor executor) {
  auto active = std::make_shared<std::atomic<bool>>(true);
  std::lock_guard lock(mutex_);
  std::erase_if(observers_, [](const Observer& observer) { return !observer.active->load(); });
  observers_.push_back(
      {active, std::make_shared<const StatusHandler>(std::move(handler)), std::move(executor)});
  return std::make_unique<StatusObservation>(std::move(active));
}

void PlayerItem::setStatus(PlayerItemStatus status) {
  PlayerItemStatus old = status_.load();
  do {
    if (old == status || old == PlayerItemStatus::failed) {
      return;
    }
  } while (!status_.compare_exchange_weak(old, status));
  std::vector<Observer> observers;
  {
    std::lock_guard lock(mutex_);
    observers = observers_;
  }
  for (const auto& observer : observers) {
    // The flag is looked at again where the handler runs, so an invalidation made there before
    // this call comes up still stops it.
    boost::asio::post(observer.executor, [observer, status] {
      if (observer.active->load()) {
        (*observer.handler)(status);
      }
    });
  }
}

}  // namespace platform::audio
