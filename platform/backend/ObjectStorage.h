#pragma once

#include "platform/backend/BackendClient.h"
#include "platform/backend/StorageBucket.h"

#include <memory>
#include <string>

namespace platform::backend {

// The object-storage client of a backend client ("/storage/v1"): a small value that hands out
// the interface of one bucket. Any thread.
class ObjectStorage {
 public:
  explicit ObjectStorage(std::shared_ptr<BackendClient> client) : client_(std::move(client)) {}

  StorageBucket from(std::string bucket) const { return StorageBucket(client_, std::move(bucket)); }

 private:
  std::shared_ptr<BackendClient> client_;
};

}  // namespace platform::backend
