#pragma once

// The loopback backend's object storage, "/storage/v1", objects kept in memory. It answers as
// the real service does:
// - POST /object/<bucket>/<name>: stores the raw body with its Content-Type (default
//   application/octet-stream) and its Cache-Control header verbatim (default "no-cache");
//   "x-upsert: true" replaces an object, anything else makes a duplicate fail with HTTP 400 and
//   {"statusCode":"409","code":"KeyAlreadyExists","error":"Duplicate",...}; answers
//   {"Id":"<uuid>","Key":"<bucket>/<name>"};
// - POST /object/sign/<bucket> with {"expiresIn":n>=1,"paths":[...]} (at least one): one entry
//   {"error","path","signedURL"} per path in order, the URL relative to "/storage/v1" and not
//   percent-encoded, an error text for a missing object;
// - GET /object/sign/<bucket>/<name>?token=<token>: the object's bytes for a token it issued.
// Every request but the signed fetch needs the publishable key in "Apikey" (401 otherwise).

#include "testing/LoopbackBackend.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::testing {

struct LoopbackObject {
  std::string bytes;
  std::string contentType = "application/octet-stream";
  std::string cacheControl = "no-cache";
  friend bool operator==(const LoopbackObject&, const LoopbackObject&) = default;
};

class LoopbackStorage {
 public:
  // Mounts the service on `backend`, every bucket empty.
  explicit LoopbackStorage(LoopbackBackend& backend);

  void put(std::string_view bucket, std::string_view name, LoopbackObject object);
  std::optional<LoopbackObject> object(std::string_view bucket, std::string_view name) const;
  // The bucket's object names in the order they were first stored.
  std::vector<std::string> objectNames(std::string_view bucket) const;
  // How many signed URLs the service has issued so far.
  std::size_t issuedTokenCount() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace platform::testing
