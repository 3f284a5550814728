#include "platform/backend/StorageBucket.h"

#include "platform/backend/BackendError.h"
#include "platform/backend/ObjectStorage.h"
#include "platform/foundation/JsonError.h"
#include "testing/LoopbackBackend.h"
#include "testing/LoopbackStorage.h"
#include "testing/RunToCompletion.h"

#include <gtest/gtest.h>

namespace platform::backend {
namespace {

using platform::testing::LoopbackBackend;
using platform::testing::LoopbackFault;
using platform::testing::LoopbackObject;
using platform::testing::LoopbackStorage;
using platform::testing::runToCompletion;

class StorageBucketTest : public ::testing::Test {
 protected:
  LoopbackBackend server;
  LoopbackStorage storage{server};
  std::shared_ptr<http::HttpClient> http = http::HttpClient::create();
  std::shared_ptr<BackendClient> client =
      BackendClient::create(server.url(), std::string(LoopbackBackend::publishableKey), http);
  StorageBucket feedback = client->storage().from("feedback");
  StorageBucket audio = client->storage().from("audio");
  const UploadOptions jpeg{"3600", "image/jpeg", false};

  std::vector<SignedURL> sign(std::vector<std::string> paths) {
    return runToCompletion(audio.createSignedURLs(std::move(paths), 604800));
  }
  std::string fetch(const std::string& url) {
    http::HttpRequest request;
    request.url = url;
    const auto response = runToCompletion(http->send(std::move(request)));
    EXPECT_EQ(response.status, 200) << response.body;
    return response.body;
  }
};

TEST_F(StorageBucketTest, AnUploadSendsTheBytesUnchangedUnderItsNameWithItsOptions) {
  const std::string bytes("\xFF\xD8\xFF\xE0\0\x10JFIF\0\r\n", 13);
  const auto uploaded = runToCompletion(feedback.upload("u1/r1/0.jpg", bytes, jpeg));
  EXPECT_EQ(uploaded.path, "u1/r1/0.jpg");
  EXPECT_EQ(uploaded.key, "feedback/u1/r1/0.jpg");
  EXPECT_TRUE(uploaded.id.has_value());

  const auto sent = server.requests().at(0);
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.path, "/storage/v1/object/feedback/u1/r1/0.jpg");
  EXPECT_EQ(sent.header("Content-Type"), "image/jpeg");
  EXPECT_EQ(sent.header("Cache-Control"), "max-age=3600");
  EXPECT_EQ(sent.header("x-upsert"), "false");
  EXPECT_EQ(sent.header("Apikey"), std::string(LoopbackBackend::publishableKey));
  EXPECT_EQ(sent.header("Authorization"), "Bearer " + std::string(LoopbackBackend::publishableKey));
  EXPECT_EQ(sent.body, bytes);
  EXPECT_EQ(storage.object("feedback", "u1/r1/0.jpg"),
            (LoopbackObject{bytes, "image/jpeg", "max-age=3600"}));

  // Each segment is encoded on its own and the slashes stay.
  runToCompletion(feedback.upload("a b/中?#%/x.jpg", "x", jpeg));
  EXPECT_EQ(server.requests().at(1).rawPath,
            "/storage/v1/object/feedback/a%20b/%E4%B8%AD%3F%23%25/x.jpg");
  EXPECT_EQ(storage.objectNames("feedback"),
            (std::vector<std::string>{"u1/r1/0.jpg", "a b/中?#%/x.jpg"}));
}

TEST_F(StorageBucketTest, ADuplicateWithoutOverwriteFailsAndKeepsTheStoredObject) {
  runToCompletion(feedback.upload("u/r/0.jpg", "first", jpeg));
  try {
    runToCompletion(feedback.upload("u/r/0.jpg", "second", jpeg));
    ADD_FAILURE() << "a duplicate was stored";
  } catch (const BackendError& error) {
    EXPECT_EQ(error.status(), 400);
    EXPECT_EQ(error.code(), "KeyAlreadyExists");
  }
  EXPECT_EQ(storage.object("feedback", "u/r/0.jpg")->bytes, "first");

  runToCompletion(feedback.upload("u/r/0.jpg", "third", {"60", "image/png", true}));
  EXPECT_EQ(server.requests().back().header("x-upsert"), "true");
  EXPECT_EQ(storage.object("feedback", "u/r/0.jpg"),
            (LoopbackObject{"third", "image/png", "max-age=60"}));
}

TEST_F(StorageBucketTest, ANameThatCouldReachAnotherObjectIsRefusedBeforeSending) {
  for (const std::string name :
       {"", "/a.jpg", "a//b.jpg", "a/", "../audio/x.mp3", "a/./b", "a/.."}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(runToCompletion(feedback.upload(name, "x", jpeg)), std::invalid_argument);
  }
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(StorageBucketTest, SignedURLsComeBackPerPathInOrderAndFetchTheirObjects) {
  storage.put("audio", "w1/us.mp3", {"us-audio"});
  storage.put("audio", "w 2/英.mp3", {"uk-audio"});
  const auto results = sign({"w1/us.mp3", "missing.mp3", "w 2/英.mp3", "w1/us.mp3"});

  const auto sent = server.requests().at(0);
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.path, "/storage/v1/object/sign/audio");
  EXPECT_EQ(sent.header("Content-Type"), "application/json");
  EXPECT_EQ(sent.body,
            R"({"expiresIn":604800,"paths":["w1/us.mp3","missing.mp3","w 2/英.mp3","w1/us.mp3"]})");

  ASSERT_EQ(results.size(), 4u);
  const std::vector<std::string> paths = {"w1/us.mp3", "missing.mp3", "w 2/英.mp3", "w1/us.mp3"};
  for (std::size_t i = 0; i < results.size(); ++i) {
    EXPECT_EQ(results[i].path, paths[i]);
    EXPECT_NE(results[i].url.has_value(), results[i].error.has_value());
  }
  EXPECT_EQ(results[1].error, "Either the object does not exist or you do not have access to it");
  const std::string base = server.url() + "/storage/v1/object/sign/audio/";
  EXPECT_TRUE(results[0].url->starts_with(base + "w1/us.mp3?token=")) << *results[0].url;
  EXPECT_TRUE(results[2].url->starts_with(base + "w%202/%E8%8B%B1.mp3?token=")) << *results[2].url;
  EXPECT_NE(results[0].url, results[3].url);  // each entry of a repeated path is its own
  EXPECT_EQ(fetch(*results[0].url), "us-audio");
  EXPECT_EQ(fetch(*results[2].url), "uk-audio");
  EXPECT_EQ(fetch(*results[3].url), "us-audio");

  server.clearRequests();
  EXPECT_TRUE(sign({}).empty());
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(StorageBucketTest, AnAnswerThatDoesNotMatchTheRequestNeverPairsAURLWithAnotherPath) {
  const auto entry = [](std::string path) {
    return R"({"error":null,"path":")" + path + R"(","signedURL":"/object/sign/audio/)" + path +
           R"(?token=t-)" + path + "\"}";
  };
  const std::string noEntry = "the answer holds no entry for this path";
  struct Case {
    std::string name, answer;
    std::vector<std::optional<std::string>> urls, errors;
  };
  const std::string base = server.url() + "/storage/v1/object/sign/audio/";
  const std::vector<Case> cases = {
      {"shorter",
       "[" + entry("b") + "]",
       {std::nullopt, base + "b?token=t-b"},
       {noEntry, std::nullopt}},
      {"longer, with a path not asked for",
       "[" + entry("x") + "," + entry("a") + "," + entry("b") + "," + entry("a") + "]",
       {base + "a?token=t-a", base + "b?token=t-b"},
       {std::nullopt, std::nullopt}},
      {"entries without a path",
       R"([{"signedURL":"/object/sign/audio/b?token=t"},{"path":null,"signedURL":"/x"}])",
       {std::nullopt, std::nullopt},
       {noEntry, noEntry}},
      {"neither URL nor error",
       R"([{"path":"a"},{"path":"b","signedURL":"object/sign/audio/b?token=t"}])",
       {std::nullopt, base + "b?token=t"},
       {"the answer holds no signed URL for this path", std::nullopt}},
      {"empty", "[]", {std::nullopt, std::nullopt}, {noEntry, noEntry}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.failNext(LoopbackFault::errorStatus(200, c.answer));
    const auto results = sign({"a", "b"});
    ASSERT_EQ(results.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(results[i].path, i == 0 ? "a" : "b");
      EXPECT_EQ(results[i].url, c.urls[i]);
      EXPECT_EQ(results[i].error, c.errors[i]);
    }
  }
}

TEST_F(StorageBucketTest, AFailedSigningThrowsWithoutShowingAToken) {
  const auto failure = [&](std::string_view answer, int status = 200) -> std::string {
    server.failNext(LoopbackFault::errorStatus(status, std::string(answer)));
    try {
      sign({"a"});
    } catch (const json::DecodingError& error) {
      return error.what();
    } catch (const BackendError& error) {
      return error.what();
    }
    ADD_FAILURE() << "no failure for " << answer;
    return {};
  };
  for (const auto answer :
       {R"({"path":"a","signedURL":"/object/sign/audio/a?token=SECRET"})",
        R"([{"path":"a","signedURL":"/object/sign/audio/a?token=SECRET","error":7}])",
        R"([{"path":"a","signedURL":"/object/sign/audio/a?token=SECRET"},)",
        "<html>SECRET</html>"}) {
    const auto description = failure(answer);
    EXPECT_EQ(description.find("SECRET"), std::string::npos) << description;
  }
  EXPECT_EQ(
      failure(
          R"({"statusCode":"400","error":"Bad Request","message":"body/expiresIn must be >= 1"})",
          400),
      "body/expiresIn must be >= 1 (HTTP 400)");
  EXPECT_THROW(runToCompletion(audio.createSignedURLs({"a"}, 0)), BackendError);
}

}  // namespace
}  // namespace platform::backend
