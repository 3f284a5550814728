#include "platform/backend/StorageBucket.h"

#include "platform/backend/JsonAnswer.h"
#include "platform/foundation/Json.h"
#include "platform/http/UrlEncoding.h"

#include <deque>
#include <string_view>
#include <unordered_map>

namespace platform::backend {
namespace {

constexpr const char* service = "storage/v1";

// The segments of an object name. Each is percent-encoded on its own, so a segment cannot add
// one; the backend client refuses the empty and dot segments, which would name another object.
std::vector<std::string> objectSegments(std::string_view path) {
  std::vector<std::string> segments;
  while (true) {
    const auto slash = path.find('/');
    segments.emplace_back(path.substr(0, slash));
    if (slash == std::string_view::npos) return segments;
    path.remove_prefix(slash + 1);
  }
}

struct UploadAnswer {
  std::string key;
  std::optional<std::string> id;
  static UploadAnswer fromJSON(const json::Object& o) {
    return {o.required<std::string>("Key"), o.optional<std::string>("Id")};
  }
};

struct SignRequest {
  std::int64_t expiresIn;
  const std::vector<std::string>& paths;
  void toJSON(json::Writer& w) const {
    w.field("expiresIn", expiresIn);
    w.field("paths", paths);
  }
};

struct SignAnswerEntry {
  std::optional<std::string> path;
  std::optional<std::string> signedURL;
  std::optional<std::string> error;
  static SignAnswerEntry fromJSON(const json::Object& o) {
    return {o.optional<std::string>("path"), o.optional<std::string>("signedURL"),
            o.optional<std::string>("error")};
  }
};

// The service names signed URLs relative to its base and leaves their paths unencoded: the path
// is encoded here as a URL path (its slashes kept), the query (the token) kept as it is but
// for characters no URL may hold.
std::string absoluteSignedURL(const std::string& storageBase, std::string_view relative) {
  const auto question = relative.find('?');
  const auto path = relative.substr(0, question);
  std::string url = storageBase;
  if (!path.starts_with('/')) url += '/';
  url += http::percentEncoded(path, "/!$&'()*+,;=:@");
  if (question != std::string_view::npos)
    url += "?" + http::percentEncoded(relative.substr(question + 1), "/?!$&'()*+,;=:@%");
  return url;
}

std::vector<SignedURL> pairWithPaths(const std::vector<std::string>& paths,
                                     const std::vector<SignAnswerEntry>& entries,
                                     const std::string& storageBase) {
  // Per path, its entries in answer order: a path asked for twice takes them one after another.
  std::unordered_map<std::string_view, std::deque<const SignAnswerEntry*>> byPath;
  for (const auto& entry : entries) {
    if (entry.path) byPath[*entry.path].push_back(&entry);
  }
  std::vector<SignedURL> results;
  results.reserve(paths.size());
  for (const auto& path : paths) {
    SignedURL result{path, std::nullopt, std::nullopt};
    auto found = byPath.find(path);
    if (found == byPath.end() || found->second.empty()) {
      result.error = "the answer holds no entry for this path";
    } else {
      const SignAnswerEntry& entry = *found->second.front();
      found->second.pop_front();
      if (entry.signedURL) {
        result.url = absoluteSignedURL(storageBase, *entry.signedURL);
      } else {
        result.error = entry.error.value_or("the answer holds no signed URL for this path");
      }
    }
    results.push_back(std::move(result));
  }
  return results;
}

Task<UploadedObject> uploadTo(std::shared_ptr<BackendClient> client, std::string bucket,
                              std::string path, std::string bytes, UploadOptions options) {
  BackendRequest request;
  request.method = "POST";
  request.service = service;
  request.path = {"object", std::move(bucket)};
  for (auto& segment : objectSegments(path)) request.path.push_back(std::move(segment));
  request.headers = {{"Content-Type", std::move(options.contentType)},
                     {"Cache-Control", "max-age=" + options.cacheControl},
                     {"x-upsert", options.upsert ? "true" : "false"}};
  request.body = std::move(bytes);
  auto pending = client->performChecked(std::move(request));
  const auto response = co_await std::move(pending);
  auto answer = decodeJSONAnswer<UploadAnswer>(response);
  co_return UploadedObject{std::move(path), std::move(answer.key), std::move(answer.id)};
}

Task<std::vector<SignedURL>> sign(std::shared_ptr<BackendClient> client, BackendRequest request,
                                  std::vector<std::string> paths) {
  if (paths.empty()) co_return std::vector<SignedURL>{};
  auto pending = client->performChecked(std::move(request));
  const auto response = co_await std::move(pending);
  const auto entries = decodeJSONAnswer<std::vector<SignAnswerEntry>>(response);
  BackendRequest base;
  base.service = service;
  co_return pairWithPaths(paths, entries, client->urlOf(base));
}

}  // namespace

StorageBucket::StorageBucket(std::shared_ptr<BackendClient> client, std::string bucket)
    : client_(std::move(client)), bucket_(std::move(bucket)) {}

Task<UploadedObject> StorageBucket::upload(std::string path, std::string bytes,
                                           UploadOptions options) const {
  return uploadTo(client_, bucket_, std::move(path), std::move(bytes), std::move(options));
}

Task<std::vector<SignedURL>> StorageBucket::createSignedURLs(std::vector<std::string> paths,
                                                             std::int64_t expiresIn) const {
  BackendRequest request;
  request.method = "POST";
  request.service = service;
  request.path = {"object", "sign", bucket_};
  request.body = json::encode(SignRequest{expiresIn, paths}, json::DateForm::iso8601);
  return sign(client_, std::move(request), std::move(paths));
}

}  // namespace platform::backend
