// The holder rules where the auth client's tests cannot wait for them: what each write does once
// another holder has kept the session folder's lock past the bound.

#include "platform/backend/SessionHolder.h"

#include "platform/foundation/Diagnostics.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/FolderLock.h"
#include "testing/RunToCompletion.h"
#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <functional>

namespace platform::backend {
namespace {

using namespace std::chrono_literals;

class SessionHolderTest : public ::testing::Test {
 protected:
  AuthSession session(const std::string& refreshToken) const {
    return {"access-" + refreshToken,
            "bearer",
            3600,
            Date::fromUnixTime(clock->now().unixTime() + 3600),
            refreshToken,
            {*Uuid::parse("9d818a28-21be-4fc8-bfeb-839144889cc0"), "learner@example.com"}};
  }
  // The refresh token of the session the next start finds.
  std::optional<std::string> storedToken() const {
    const auto stored =
        SessionHolder(std::make_shared<keychain::SessionFile>(file->path().parent_path(), "origin"),
                      clock, 30)
            .load();
    if (!stored) return std::nullopt;
    return stored->refreshToken;
  }

  platform::testing::TemporaryDirectory folder;
  std::shared_ptr<SettableClock> clock =
      std::make_shared<SettableClock>(Date::fromUnixTime(1'780'000'000));
  std::shared_ptr<keychain::SessionFile> file =
      std::make_shared<keychain::SessionFile>(folder.path() / "keychain", "origin");
  std::shared_ptr<SessionHolder> holder = std::make_shared<SessionHolder>(file, clock, 30, 200ms);
};

TEST_F(SessionHolderTest, PastTheLockBoundTheUsersChoiceIsWrittenAndARefreshsWriteDropped) {
  const auto always = [] { return true; };
  struct Case {
    std::string name;
    std::function<Task<void>()> write;
    std::optional<std::string> stored;  // afterwards; "old" was stored before
  };
  const std::vector<Case> cases = {
      {"sign-in", [&] { return holder->replace(session("new")); }, "new"},
      {"sign-out", [&] { return holder->replace(std::nullopt); }, std::nullopt},
      {"a refresh's result",
       [&] { return holder->storeRefreshed(session("new"), session("old"), always); }, "old"},
      {"a refusal that ends the session",
       [&]() -> Task<void> {
         auto settling = holder->afterRefusal(session("old"), false, always);
         EXPECT_EQ(co_await std::move(settling), std::nullopt);
       },
       "old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::testing::runToCompletion(holder->replace(session("old")));
    const auto stalled = FolderLock::tryLock(file->path().parent_path());
    ASSERT_TRUE(stalled.held());
    DiagnosticCapture lines;
    const auto start = std::chrono::steady_clock::now();
    platform::testing::runToCompletion(c.write());
    EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
    EXPECT_EQ(storedToken(), c.stored);
    ASSERT_EQ(lines.lines().size(), 1u);
    EXPECT_TRUE(lines.lines()[0].starts_with("Another holder kept the folder of "))
        << lines.lines()[0];
  }
}

// The holder that kept the lock was stalled inside its change (a stopped process, a stalled
// fsync): it lands its older write after the user's choice went beside the file.
TEST_F(SessionHolderTest, AChoiceMadePastTheBoundOutlastsTheStalledHoldersLateWrite) {
  struct Case {
    std::string name;
    std::optional<AuthSession> choice;
  };
  const std::vector<Case> cases = {
      {"sign-in", session("new")},
      {"sign-out", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::testing::runToCompletion(holder->replace(session("old")));
    auto stalled = std::make_optional(FolderLock::tryLock(file->path().parent_path()));
    ASSERT_TRUE(stalled->held());
    platform::testing::runToCompletion(holder->replace(c.choice));
    const auto chosen = c.choice ? std::optional(c.choice->refreshToken) : std::nullopt;
    EXPECT_EQ(storedToken(), chosen);
    writeFileAtomically(file->path(), session("older").encode(),
                        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(storedToken(), chosen) << "the stalled holder's write counts";
    stalled.reset();
    // The next change under the lock, whatever it then does (here: nothing).
    platform::testing::runToCompletion(
        holder->storeRefreshed(session("refreshed"), session("new"), [] { return false; }));
    EXPECT_EQ(storedToken(), chosen);
    EXPECT_TRUE(file->contents().asides.empty()) << "the choice was not moved into the file";
  }
}

// The clock set back between two choices (by hand, or a correction of a clock that ran ahead):
// the later choice still counts, made by another holder or beside the file of a stalled one.
TEST_F(SessionHolderTest, AChoiceMadeAfterTheClockWasSetBackIsStillTheNewest) {
  const auto other = std::make_shared<SessionHolder>(
      std::make_shared<keychain::SessionFile>(file->path().parent_path(), "origin"), clock, 30,
      200ms);
  struct Case {
    std::string name;
    std::optional<AuthSession> later;
    bool stalled;  // another holder keeps the lock over both choices
  };
  const std::vector<Case> cases = {
      {"a sign-out", std::nullopt, false},
      {"a sign-in", session("later"), false},
      {"a sign-out while another holder stalls", std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<FolderLock> stalled;
    if (c.stalled) stalled = FolderLock::tryLock(file->path().parent_path());
    platform::testing::runToCompletion(holder->replace(session("earlier")));
    clock->advance(-3600);
    platform::testing::runToCompletion(other->replace(c.later));
    EXPECT_EQ(storedToken(), c.later ? std::optional(c.later->refreshToken) : std::nullopt);
    stalled.reset();
    clock->advance(3600);
  }
}

}  // namespace
}  // namespace platform::backend
