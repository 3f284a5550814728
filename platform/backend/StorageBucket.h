#pragma once

// One bucket of the object storage: uploads, and signed URLs for a batch of paths. A small
// value holding the backend client; the returned tasks do not refer to it. Any thread, any
// number of calls at once.
//
// Object names and paths are the names inside the bucket ("<user>/<report>/0.jpg"), without the
// bucket. Signed URLs carry a bearer token: they are credentials, never put into an error
// description or a printed line.

#include "platform/backend/BackendClient.h"
#include "platform/concurrency/Task.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::backend {

struct UploadOptions {
  // The seconds a cache may keep the object, sent as "Cache-Control: max-age=<cacheControl>".
  std::string cacheControl = "3600";
  std::string contentType = "application/octet-stream";
  // Replaces an object of the same name. Without it such an upload fails with a BackendError
  // whose code is "KeyAlreadyExists" (the service answers HTTP 400 with "statusCode" "409").
  bool upsert = false;
};

struct UploadedObject {
  std::string path;               // the object name as given
  std::string key;                // "<bucket>/<path>", as the service answered
  std::optional<std::string> id;  // the service's id of the object, when it sent one
};

// The outcome of signing one path: either its signed URL, absolute, or the service's error text.
struct SignedURL {
  std::string path;
  std::optional<std::string> url;
  std::optional<std::string> error;  // present exactly when `url` is absent
};

class StorageBucket {
 public:
  StorageBucket(std::shared_ptr<BackendClient> client, std::string bucket);

  const std::string& bucket() const noexcept { return bucket_; }

  // Sends `bytes` unchanged as the object `path`. Throws std::invalid_argument, before anything
  // is sent, for a name with an empty, "." or ".." segment; else the HTTP client's errors,
  // BackendError for an error answer and json::DecodingError for an answer without "Key".
  Task<UploadedObject> upload(std::string path, std::string bytes,
                              UploadOptions options = {}) const;

  // Signs every path in one request, each valid for `expiresIn` seconds, and gives one entry per
  // path in the order given (an empty list sends nothing). Entries are matched to paths by the
  // path the service names, never by position: a path the answer leaves out gets an error text,
  // and entries for paths not asked for are dropped. Throws the HTTP client's errors,
  // BackendError when the service refuses the whole request, and json::DecodingError for an
  // answer that is not a list of entries.
  Task<std::vector<SignedURL>> createSignedURLs(std::vector<std::string> paths,
                                                std::int64_t expiresIn) const;

 private:
  std::shared_ptr<BackendClient> client_;
  std::string bucket_;
};

}  // namespace platform::backend
