#include "VornKit/backend/FeedbackRepository.h"

#include "VornKit/backend/RepositoryFixture.h"
#include "platform/backend/BackendError.h"
#include "platform/foundation/Json.h"
#include "testing/LoopbackStorage.h"

namespace vorn::testing {
namespace {

using platform::testing::LoopbackFault;
using platform::testing::LoopbackObject;
using platform::testing::LoopbackRequest;

// An id whose canonical text has upper-case letters; names and rows carry it lower-cased.
const platform::Uuid upperCaseUser = *platform::Uuid::parse("ABCDEF01-2345-4678-9ABC-DEF012345678");

struct FeedbackRow {
  std::string id;
  std::vector<std::string> imagePaths;
  static FeedbackRow fromJSON(const platform::json::Object& o) {
    return {o.required<std::string>("id"), o.required<std::vector<std::string>>("image_paths")};
  }
};

class FeedbackRepositoryTest : public RepositoryFixture {
 protected:
  std::vector<FeedbackRow> rows() {
    return platform::json::decode<std::vector<FeedbackRow>>(rest.rowsJSON("feedback"),
                                                            platform::json::DateForm::iso8601);
  }
  std::vector<LoopbackRequest> uploads() {
    std::vector<LoopbackRequest> found;
    for (auto& request : server.requests()) {
      if (isUpload(request)) found.push_back(std::move(request));
    }
    return found;
  }
  static bool isUpload(const LoopbackRequest& request) {
    return request.path.starts_with("/storage/v1/");
  }

  platform::testing::LoopbackStorage storage{server};
  FeedbackRepository repository{client};
  const std::string user = "abcdef01-2345-4678-9abc-def012345678";
};

TEST_F(FeedbackRepositoryTest, ImagesAreUploadedInOrderUnderTheReportIdThenTheRowNamesThem) {
  const std::string first("\xFF\xD8\xFF\xE0\0first", 10), second("\xFF\xD8\xFF\xDBsecond", 10);
  run(repository.submit(upperCaseUser, "bug", "第一行\n\"second\" line", {first, second}, "1.4.0",
                        "14.6", "macOS"));

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  const auto report = rows().at(0).id;
  const std::vector<std::string> names = {user + "/" + report + "/0.jpg",
                                          user + "/" + report + "/1.jpg"};
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(requests[i].method, "POST");
    EXPECT_EQ(requests[i].path, "/storage/v1/object/feedback/" + names[i]);
    EXPECT_EQ(requests[i].header("x-upsert"), "false");
  }
  EXPECT_EQ(storage.objectNames("feedback"), names);
  EXPECT_EQ(storage.object("feedback", names[0]),
            (LoopbackObject{first, "image/jpeg", "max-age=3600"}));
  EXPECT_EQ(storage.object("feedback", names[1]),
            (LoopbackObject{second, "image/jpeg", "max-age=3600"}));

  EXPECT_EQ(
      sent(requests[2]),
      (SentRequest{"POST", "/rest/v1/feedback", "", "", "application/json",
                   R"({"id":")" + report + R"(","user_id":")" + user +
                       R"(","category":"bug","text":"第一行\n\"second\" line","image_paths":[")" +
                       names[0] + R"(",")" + names[1] +
                       R"("],"app_version":"1.4.0","os_version":"14.6","platform":"macOS"})"}));
  EXPECT_TRUE(platform::Uuid::parse(report));
  EXPECT_EQ(report, platform::Uuid::parse(report)->lowercaseString());
}

TEST_F(FeedbackRepositoryTest, AReportWithoutImagesOrOptionalsSendsOnlyTheRow) {
  run(repository.submit(upperCaseUser, std::nullopt, "", {}, std::nullopt, std::nullopt, "macOS"));
  ASSERT_EQ(server.requestCount(), 1u);
  const auto row = sent(server.requests()[0]);
  EXPECT_EQ(row.prefer, "");
  EXPECT_EQ(row.body, R"({"id":")" + rows().at(0).id + R"(","user_id":")" + user +
                          R"(","text":"","image_paths":[],"platform":"macOS"})");
}

TEST_F(FeedbackRepositoryTest, AFailedStepEndsTheSubmissionAndKeepsWhatWasUploaded) {
  server.failNext(
      LoopbackFault::errorStatus(
          400,
          R"({"statusCode":"403","error":"Unauthorized","message":"new row violates row-level security policy"})"),
      1, [n = 0](const LoopbackRequest& request) mutable { return isUpload(request) && ++n == 2; });
  expectDatabaseError<platform::backend::BackendError>(repository.submit(
      userId, std::nullopt, "t", {"a", "b", "c"}, std::nullopt, std::nullopt, "macOS"));
  EXPECT_EQ(uploads().size(), 2u);
  ASSERT_EQ(storage.objectNames("feedback").size(), 1u);
  EXPECT_TRUE(storage.objectNames("feedback")[0].ends_with("/0.jpg"));
  EXPECT_EQ(rest.rowCount("feedback"), 0u);

  // A retry is a new report: its names never meet the first attempt's, and a failing row
  // insert leaves its images in place.
  server.failNext(
      LoopbackFault::errorStatus(500, R"({"message":"down"})"), 1,
      [](const LoopbackRequest& request) { return request.path == "/rest/v1/feedback"; });
  expectDatabaseError<platform::backend::BackendError>(repository.submit(
      userId, std::nullopt, "t", {"a", "b", "c"}, std::nullopt, std::nullopt, "macOS"));
  EXPECT_EQ(storage.objectNames("feedback").size(), 4u);
  EXPECT_EQ(rest.rowCount("feedback"), 0u);
  run(repository.submit(userId, std::nullopt, "t", {"a"}, std::nullopt, std::nullopt, "macOS"));
  EXPECT_EQ(storage.objectNames("feedback").size(), 5u);
  EXPECT_EQ(rows().at(0).imagePaths,
            std::vector<std::string>{storage.objectNames("feedback").back()});
}

}  // namespace
}  // namespace vorn::testing
