#include "VornKit/backend/VornSupabaseClient.h"

#include "VornKit/backend/RepositoryFixture.h"
#include "VornKit/model/VornError.h"
#include "VornKit/review/ReviewSession.h"
#include "platform/backend/AuthClient.h"
#include "platform/backend/BackendError.h"
#include "platform/concurrency/Spawn.h"
#include "platform/foundation/Diagnostics.h"
#include "testing/LoopbackAuth.h"
#include "testing/ScopedDataHome.h"
#include "testing/TemporaryDirectory.h"
#include "testing/VirtualSleeper.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace vorn {
namespace {

using platform::testing::LoopbackBackend;
using platform::testing::runToCompletion;
using platform::testing::runUntil;

const std::string email = "learner@example.com";

// The facade as the app makes it, on a loopback backend with the table and auth services, its
// session file in a temporary data folder.
class VornSupabaseClientTest : public ::testing::Test {
 protected:
  VornSupabaseClientTest() {
    client = std::make_shared<VornSupabaseClient>(server.url(),
                                                  std::string(LoopbackBackend::publishableKey));
  }

  template <class T>
  T run(platform::Task<T> task) {
    return runToCompletion(std::move(task));
  }

  platform::Uuid signIn() {
    run(client->auth.signInWithMagicLink(email, std::nullopt));
    return run(client->auth.verifyEmailOTP(email, auth.codeSentTo(email).value_or("")));
  }

  // A ready word due in the past for `user`, and its progress row.
  void seedDueWord(const platform::Uuid& user, int n, const std::string& text) {
    const auto word = testing::wordId(n).lowercaseString();
    rest.seed("words", R"({"id":")" + word + R"(","user_id":")" + user.lowercaseString() +
                           R"(","text":")" + text + R"(","raw_text":")" + text +
                           R"(","status":"ready"})");
    rest.seed("word_progress", R"({"word_id":")" + word + R"(","user_id":")" +
                                   user.lowercaseString() + R"(","due_at":"2024-04-0)" +
                                   std::to_string(n + 1) + R"(T00:00:00Z"})");
  }

  // The session file of the facade on `backend`: named after its whole origin.
  std::filesystem::path sessionFile(const LoopbackBackend& backend) const {
    const auto url = backend.url();
    return dataHome.path() / "vorn" / "keychain" /
           ("http_127.0.0.1_" + url.substr(url.rfind(':') + 1) + ".json");
  }

  std::vector<platform::testing::LoopbackRequest> requestsTo(std::string_view path) const {
    std::vector<platform::testing::LoopbackRequest> found;
    for (const auto& request : server.requests()) {
      if (request.path == path) found.push_back(request);
    }
    return found;
  }

  platform::testing::TemporaryDirectory dataHome;
  platform::testing::ScopedDataHome scopedDataHome{dataHome.path()};
  LoopbackBackend server;
  platform::testing::LoopbackRest rest{server};
  platform::testing::LoopbackAuth auth{server};
  std::shared_ptr<VornSupabaseClient> client;
};

TEST_F(VornSupabaseClientTest, EveryServiceSharesTheOneBackendClient) {
  for (const auto& held :
       {client->auth.supabase, client->words.supabase, client->progress.supabase,
        client->reviews.supabase, client->settings.supabase, client->milestones.supabase,
        client->explain.supabase, client->synthesize.supabase, client->feedback.supabase}) {
    EXPECT_EQ(held, client->supabase);
  }
  ASSERT_TRUE(client->supabase->auth());
  EXPECT_THROW(VornSupabaseClient("ftp://example.com", "key"), std::invalid_argument);
}

TEST_F(VornSupabaseClientTest, ServesAReviewAsItsDataSourceWithTheUsersToken) {
  EXPECT_EQ(run(client->currentUserId()), std::nullopt);
  const auto user = signIn();
  EXPECT_EQ(run(client->currentUserId()), user);
  const auto token = client->supabase->auth()->currentSession()->accessToken;
  seedDueWord(user, 0, "apple");
  seedDueWord(user, 1, "pear");
  rest.seed("user_settings",
            R"({"user_id":")" + user.lowercaseString() + R"(","daily_new_word_limit":12})");
  server.clearRequests();

  const auto due = run(client->dueWords(platform::Date::fromUnixTime(1'900'000'000), 1));
  ASSERT_EQ(due.size(), 1u);
  EXPECT_EQ(due[0].wordId, testing::wordId(0));
  EXPECT_EQ(run(client->listWords()).size(), 2u);
  EXPECT_EQ(run(client->loadSettings())->dailyNewWordLimit, 12);

  WordProgressUpdate update;
  update.easeFactor = 2.5;
  update.repetitions = 3;
  run(client->saveProgress(testing::wordId(1), user, update));
  EXPECT_NE(rest.rowsJSON("word_progress").find("\"repetitions\":3"), std::string::npos);

  ReviewInsert review;
  review.wordId = testing::wordId(1);
  review.mode = ReviewMode::listen;
  review.correct = true;
  review.rating = ReviewRating::good;
  run(client->insertReview(review, user));
  const auto inserted = requestsTo("/rest/v1/reviews").back();
  EXPECT_NE(inserted.body.find("\"input\":null"), std::string::npos);
  EXPECT_EQ(inserted.body.find("reviewed_at"), std::string::npos);

  EXPECT_EQ(run(client->pendingSyncCount()), 0);
  const auto sent = server.requestCount();
  run(client->flushPending());
  EXPECT_EQ(server.requestCount(), sent);

  for (const auto& request : server.requests()) {
    EXPECT_EQ(request.header("Authorization"), "Bearer " + token) << request.path;
  }
  // The words are read in pages up to the review's 5000.
  EXPECT_EQ(requestsTo("/rest/v1/words").front().queryValue("limit"), "1000");
}

TEST_F(VornSupabaseClientTest, AWriteTheBackendRefusesIsADatabaseError) {
  const auto user = signIn();
  ReviewInsert review;
  review.wordId = testing::wordId(7);  // no such word
  review.mode = ReviewMode::dictation;
  review.rating = ReviewRating::again;
  try {
    run(client->insertReview(review, user));
    ADD_FAILURE() << "stored";
  } catch (const VornError& error) {
    EXPECT_EQ(error.kind(), VornError::Case::databaseError);
  }
}

TEST_F(VornSupabaseClientTest, ASessionThatCannotBeRefreshedNeverReadsAnonymously) {
  // Tokens about to expire, so that every use refreshes first.
  auth.setTokenLifetime(5);
  signIn();
  // The user signs out everywhere from another device: the refresh token is dead.
  platform::backend::BackendRequest logout;
  logout.method = "POST";
  logout.service = "auth/v1";
  logout.path = {"logout"};
  logout.query = {{"scope", "global"}};
  logout.bearerToken = auth.issueSession(email).accessToken;
  logout.authorization = platform::backend::BackendAuthorization::publishableKey;
  run(client->supabase->performChecked(logout));
  server.clearRequests();
  try {
    run(client->listWords());
    ADD_FAILURE() << "read";
  } catch (const VornError& error) {
    EXPECT_EQ(error.kind(), VornError::Case::databaseError);
  }
  EXPECT_TRUE(requestsTo("/rest/v1/words").empty());
  EXPECT_EQ(run(client->currentUserId()), std::nullopt);  // signed out now, and told so
}

TEST_F(VornSupabaseClientTest, ARatedCardIsSavedOnlineOnce) {
  const auto user = signIn();
  seedDueWord(user, 0, "apple");
  auto session = ReviewSession::create(client);
  run(session->load(10, {ReviewMode::dictation}));
  ASSERT_EQ(session->cards->size(), 1u);
  server.clearRequests();
  session->submit("apple");
  run(session->rate(ReviewRating::good));
  ASSERT_TRUE(runUntil([&] { return rest.rowCount("reviews") == 1; }));
  EXPECT_EQ(requestsTo("/rest/v1/word_progress").size(), 1u);
  EXPECT_EQ(requestsTo("/rest/v1/word_progress").front().method, "POST");
  EXPECT_EQ(requestsTo("/rest/v1/reviews").size(), 1u);
  EXPECT_EQ(*session->unsavedCount, 0);
  const auto sent = server.requestCount();
  run(session->retryUnsaved());
  EXPECT_EQ(server.requestCount(), sent);
}

bool isProgressWrite(const platform::testing::LoopbackRequest& request) {
  return request.path == "/rest/v1/word_progress" && request.method == "POST";
}

TEST_F(VornSupabaseClientTest, OnASlowLinkTheNewestRatingOfAWordStaysStored) {
  const auto user = signIn();
  seedDueWord(user, 0, "apple");
  auto session = ReviewSession::create(client);
  run(session->load(10, {ReviewMode::dictation}));
  server.clearRequests();
  server.failNext(platform::testing::LoopbackFault::delayed(std::chrono::milliseconds(1000)), 1,
                  isProgressWrite);
  session->submit("x");
  auto first = platform::spawnOnMain(session->rate(ReviewRating::again), "first rating");
  ASSERT_TRUE(runUntil([&] { return !requestsTo("/rest/v1/word_progress").empty(); }));
  session->submit("apple");  // the re-queued copy, while the first save is still at the server
  run(session->rate(ReviewRating::good));
  ASSERT_TRUE(runUntil([&] { return first.isDone(); }));
  const auto rows = rest.rowsJSON("word_progress");
  EXPECT_NE(rows.find("\"total_reviews\":2"), std::string::npos) << rows;
  EXPECT_EQ(*session->unsavedCount, 0);
}

TEST_F(VornSupabaseClientTest, SavesOfAWordDeletedOnAnotherDeviceAreDroppedOnceRefused) {
  const platform::testing::ScopedSleeper instantPauses{
      std::make_shared<platform::testing::VirtualSleeper>()};
  const auto user = signIn();
  seedDueWord(user, 0, "apple");
  auto session = ReviewSession::create(client);
  run(session->load(10, {ReviewMode::dictation}));
  server.failNext(platform::testing::LoopbackFault::errorStatus(503), 3, isProgressWrite);
  session->submit("x");
  run(session->rate(ReviewRating::again));  // kept: the backend was down
  ASSERT_EQ(*session->unsavedCount, 1);

  run(client->words.delete_(testing::wordId(0)));
  server.clearRequests();
  platform::DiagnosticCapture capture;
  session->submit("apple");
  run(session->rate(ReviewRating::good));
  EXPECT_EQ(requestsTo("/rest/v1/word_progress").size(), 1u);  // refused once, not retried
  std::vector<std::string> saveLines;
  for (const auto& line : capture.lines()) {
    if (line.starts_with("ReviewSession progress save")) saveLines.push_back(line);
  }
  ASSERT_EQ(saveLines.size(), 1u);
  EXPECT_TRUE(saveLines[0].starts_with(
      "ReviewSession progress save dropped, its word no longer exists: 数据库出错:"))
      << saveLines[0];
  EXPECT_EQ(*session->unsavedCount, 0);  // the older kept save could never land either
  run(session->retryUnsaved());
  EXPECT_EQ(requestsTo("/rest/v1/word_progress").size(), 1u);
}

TEST_F(VornSupabaseClientTest, KeepsTheSessionInAnOwnerOnlyFileUnderTheDataFolder) {
  signIn();
  const auto folder = dataHome.path() / "vorn" / "keychain";
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(sessionFile(server).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // A new facade on the same project finds the user signed in.
  VornSupabaseClient again(server.url(), std::string(LoopbackBackend::publishableKey));
  EXPECT_EQ(run(again.currentUserId()), run(client->currentUserId()));
}

TEST_F(VornSupabaseClientTest, ABackendOnAnotherPortNeitherSeesNorEndsTheSession) {
  const auto user = signIn();
  const std::string key(LoopbackBackend::publishableKey);
  // Where the session was kept before it was bound to the origin: under the host's first label,
  // which both ports share. Such a file cannot say whose tokens it holds.
  const auto unbound = dataHome.path() / "vorn" / "keychain" / "sb-127-auth-token.json";
  std::filesystem::copy_file(sessionFile(server), unbound);

  LoopbackBackend other;
  platform::testing::LoopbackRest otherRest{other};
  platform::testing::LoopbackAuth otherAuth{other};
  VornSupabaseClient onOther(other.url(), key);
  EXPECT_FALSE(std::filesystem::exists(unbound));
  EXPECT_EQ(run(onOther.currentUserId()), std::nullopt);
  EXPECT_TRUE(run(onOther.listWords()).empty());
  run(onOther.auth.signOut());
  ASSERT_FALSE(other.requests().empty());
  for (const auto& request : other.requests()) {
    EXPECT_EQ(request.header("Authorization"), "Bearer " + key) << request.path;
  }

  EXPECT_EQ(run(client->currentUserId()), user);
  VornSupabaseClient again(server.url(), key);
  EXPECT_EQ(run(again.currentUserId()), user);
}

}  // namespace
}  // namespace vorn
