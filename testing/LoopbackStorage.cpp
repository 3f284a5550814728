#include "testing/LoopbackStorage.h"

#include "platform/foundation/Json.h"
#include "platform/foundation/Uuid.h"

#include <map>
#include <mutex>
#include <utility>

namespace platform::testing {
namespace {

struct StorageError {
  int httpStatus;
  std::string statusCode;  // the real status, which the service sends as a string
  std::string code;
  std::string error;
  std::string message;
};

std::string errorBody(const StorageError& e) {
  json::Writer w(json::DateForm::iso8601);
  w.beginObject();
  w.field("statusCode", e.statusCode);
  w.field("code", e.code);
  w.field("error", e.error);
  w.field("message", e.message);
  w.endObject();
  return w.take();
}

StorageError badRequest(std::string message) {
  return {400, "400", "InvalidRequest", "Bad Request", std::move(message)};
}

struct SignBody {
  std::optional<std::int64_t> expiresIn;
  std::optional<std::vector<std::string>> paths;
  static SignBody fromJSON(const json::Object& o) {
    return {o.optional<std::int64_t>("expiresIn"), o.optional<std::vector<std::string>>("paths")};
  }
};

struct Bucket {
  std::vector<std::string> order;
  std::map<std::string, LoopbackObject, std::less<>> objects;
};

}  // namespace

struct LoopbackStorage::State {
  mutable std::mutex mutex;
  std::map<std::string, Bucket, std::less<>> buckets;                 // guarded by mutex
  std::map<std::string, std::pair<std::string, std::string>> tokens;  // token -> bucket, name

  void store(const std::string& bucket, const std::string& name, LoopbackObject object) {
    auto& b = buckets[bucket];
    if (!b.objects.contains(name)) b.order.push_back(name);
    b.objects[name] = std::move(object);
  }

  const LoopbackObject* find(std::string_view bucket, std::string_view name) const {
    const auto b = buckets.find(bucket);
    if (b == buckets.end()) return nullptr;
    const auto o = b->second.objects.find(name);
    return o == b->second.objects.end() ? nullptr : &o->second;
  }

  LoopbackResponse upload(const std::string& bucket, const std::string& name,
                          const LoopbackRequest& request) {
    if (bucket.empty() || name.empty()) throw badRequest("The object name is missing");
    if (request.header("x-upsert") != "true" && find(bucket, name)) {
      throw StorageError{400, "409", "KeyAlreadyExists", "Duplicate",
                         "The resource already exists"};
    }
    store(bucket, name,
          {request.body, request.header("Content-Type").value_or("application/octet-stream"),
           request.header("Cache-Control").value_or("no-cache")});
    json::Writer w(json::DateForm::iso8601);
    w.beginObject();
    w.field("Id", Uuid::random().lowercaseString());
    w.field("Key", bucket + "/" + name);
    w.endObject();
    return {200, {}, w.take()};
  }

  LoopbackResponse sign(const std::string& bucket, const LoopbackRequest& request) {
    SignBody body;
    try {
      body = json::decode<SignBody>(request.body, json::DateForm::iso8601);
    } catch (const json::DecodingError& error) {
      throw badRequest(std::string("body is not valid: ") + error.what());
    }
    if (!body.expiresIn || *body.expiresIn < 1) throw badRequest("body/expiresIn must be >= 1");
    if (!body.paths || body.paths->empty())
      throw badRequest("body/paths must NOT have fewer than 1 items");
    json::Writer w(json::DateForm::iso8601);
    w.beginArray();
    for (const auto& path : *body.paths) {
      w.beginObject();
      if (find(bucket, path)) {
        const std::string token = "loopback." + Uuid::random().lowercaseString();
        tokens[token] = {bucket, path};
        w.key("error");
        w.null();
        w.field("path", path);
        w.field("signedURL", "/object/sign/" + bucket + "/" + path + "?token=" + token);
      } else {
        w.field("error",
                std::string("Either the object does not exist or you do not have access to it"));
        w.field("path", path);
        w.key("signedURL");
        w.null();
      }
      w.endObject();
    }
    w.endArray();
    return {200, {}, w.take()};
  }

  LoopbackResponse download(const std::string& bucketAndName, const LoopbackRequest& request) {
    const auto token = request.queryValue("token");
    const auto issued = token ? tokens.find(*token) : tokens.end();
    if (issued == tokens.end() ||
        issued->second.first + "/" + issued->second.second != bucketAndName) {
      throw StorageError{400, "400", "InvalidJWT", "Unauthorized", "invalid signature"};
    }
    const auto* object = find(issued->second.first, issued->second.second);
    if (!object) throw StorageError{400, "404", "NoSuchKey", "not_found", "Object not found"};
    LoopbackResponse response{200, {{"Cache-Control", object->cacheControl}}, object->bytes};
    response.contentType = object->contentType;
    return response;
  }

  LoopbackResponse handle(const LoopbackRequest& request) {
    constexpr std::string_view signedPrefix = "/storage/v1/object/sign/";
    // A signed URL is the whole credential: it is fetched without a key.
    const bool signedFetch = request.method == "GET" && request.path.starts_with(signedPrefix);
    if (!signedFetch && request.header("Apikey") != LoopbackBackend::publishableKey) {
      return {401, {}, R"({"message":"Invalid API key"})"};
    }
    try {
      constexpr std::string_view objectPrefix = "/storage/v1/object/";
      constexpr std::string_view signPrefix = "sign/";
      if (!request.path.starts_with(objectPrefix))
        throw StorageError{400, "404", "NotFound", "Not Found", "Route not found"};
      const std::string rest = request.path.substr(objectPrefix.size());
      std::lock_guard lock(mutex);
      if (rest.starts_with(signPrefix)) {
        const std::string signed_ = rest.substr(signPrefix.size());
        if (request.method == "POST") return sign(signed_, request);
        if (request.method == "GET") return download(signed_, request);
      } else if (request.method == "POST") {
        const auto slash = rest.find('/');
        return upload(rest.substr(0, slash),
                      slash == std::string::npos ? "" : rest.substr(slash + 1), request);
      }
      throw StorageError{400, "405", "MethodNotAllowed", "Method Not Allowed",
                         "Method not allowed"};
    } catch (const StorageError& error) {
      return {error.httpStatus, {}, errorBody(error)};
    }
  }
};

LoopbackStorage::LoopbackStorage(LoopbackBackend& backend) : state_(std::make_shared<State>()) {
  backend.mount("/storage/v1", [state = state_](const LoopbackRequest& request) {
    return state->handle(request);
  });
}

void LoopbackStorage::put(std::string_view bucket, std::string_view name, LoopbackObject object) {
  std::lock_guard lock(state_->mutex);
  state_->store(std::string(bucket), std::string(name), std::move(object));
}

std::optional<LoopbackObject> LoopbackStorage::object(std::string_view bucket,
                                                      std::string_view name) const {
  std::lock_guard lock(state_->mutex);
  const auto* found = state_->find(bucket, name);
  return found ? std::optional(*found) : std::nullopt;
}

std::vector<std::string> LoopbackStorage::objectNames(std::string_view bucket) const {
  std::lock_guard lock(state_->mutex);
  const auto b = state_->buckets.find(bucket);
  return b == state_->buckets.end() ? std::vector<std::string>{} : b->second.order;
}

std::size_t LoopbackStorage::issuedTokenCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->tokens.size();
}

}  // namespace platform::testing
