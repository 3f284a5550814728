#include "VornKit/services/ClipboardFallbackReader.h"

#include "VornKit/services/FixedSecureInputGuard.h"
#include "VornKit/services/InMemoryPasteboard.h"
#include "VornKit/services/RecordingCopyKeystroke.h"
#include "VornKit/services/VirtualFallbackClock.h"
#include "platform/concurrency/Cancellation.h"
#include "platform/concurrency/MainActor.h"
#include "platform/concurrency/Spawn.h"
#include "testing/RunToCompletion.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace {

using testing::InMemoryPasteboard;
using Kind = testing::VirtualFallbackClock::Kind;
using Answer = std::optional<std::string>;

// A collaborator failure the reader must survive.
struct Broken : std::runtime_error {
  Broken() : std::runtime_error("broken") {}
};

// Calls `hook(operation)` before each of its operations, so a test can fail or disturb a chosen
// one.
class TestPasteboard : public InMemoryPasteboard {
 public:
  std::function<void(const std::string&)> hook;

  std::int64_t changeCount() const override {
    touch("changeCount");
    return InMemoryPasteboard::changeCount();
  }
  PasteboardState currentState() const override {
    touch("currentState");
    return InMemoryPasteboard::currentState();
  }
  SnapshotResult snapshot() override {
    touch("snapshot");
    return InMemoryPasteboard::snapshot();
  }
  std::optional<std::int64_t> restore(const PasteboardSnapshot& snapshot,
                                      std::int64_t observed) override {
    touch("restore");
    return InMemoryPasteboard::restore(snapshot, observed);
  }

 private:
  void touch(const std::string& operation) const {
    if (hook) {
      hook(operation);
    }
  }
};

// A virtual clock that can fail a chosen wait (after its time has passed) or hold the retry
// pause until the reading task is cancelled.
class TestClock : public testing::VirtualFallbackClock {
 public:
  std::function<void(Kind)> hook;  // called after each wait's time has passed
  bool holdSleepsUntilCancelled = false;
  bool holding = false;  // set on the main actor, where the test looks, once a sleep holds

  platform::Task<void> pollSleep(std::int64_t ms) override {
    pass(Kind::poll, ms);
    runHook(Kind::poll);
    co_return;
  }
  platform::Task<void> sleep(std::int64_t ms) override {
    pass(Kind::sleep, ms);
    if (holdSleepsUntilCancelled) {
      auto tell = [this]() -> platform::Task<void> {
        holding = true;
        co_return;
      };
      co_await platform::MainActor::run(std::move(tell));
    }
    while (holdSleepsUntilCancelled) {
      const bool cancelled = co_await platform::isCancelled();
      if (cancelled) {
        throw platform::CancellationError();
      }
      co_await platform::yield();
    }
    runHook(Kind::sleep);
  }

 private:
  void runHook(Kind kind) {
    if (hook) {
      hook(kind);
    }
  }
};

// Runs `action` at the `nth` call (1-based) of `operation`, once.
template <typename Operation>
std::function<void(const Operation&)> atCall(Operation operation, int nth,
                                             std::function<void()> action) {
  auto seen = std::make_shared<int>(0);
  return [=](const Operation& called) {
    if (called == operation && ++*seen == nth) {
      action();
    }
  };
}

// The user's pasteboard before the read: two items, the first in three representations, the
// second binary with a NUL byte.
PasteboardSnapshot userContents() {
  return {{{{std::string(InMemoryPasteboard::plainTextType), "user's note"},
            {"public.html", "<b>user's note</b>"},
            {"public.rtf", "{\\rtf1 user's note}"}},
           {{"public.png", std::string("\x89PNG\r\n\x1a\n\0\x01", 10)}}}};
}

Answer same(const std::string& text) { return text; }

// The collaborators are public so that the case tables can arrange them.
class ClipboardFallbackReaderTest : public ::testing::Test {
 public:
  ClipboardFallbackReaderTest() {
    platform::MainActor::adoptCurrentThread();
    pb->write(userContents());
  }

  // The frontmost application answers each keystroke by putting `text` on the pasteboard `ms`
  // later.
  void copyAnswers(std::string text, std::int64_t ms = 10) {
    keys->onPost = [this, text, ms] { clock->after(ms, [this, text] { pb->writeString(text); }); };
  }

  std::shared_ptr<ClipboardFallbackReader> reader() {
    if (!reader_) {
      reader_ =
          std::make_shared<ClipboardFallbackReader>(pb, keys, secure, clock, config, sanitize);
    }
    return reader_;
  }

  Answer read(
      std::optional<std::int64_t> baseline = std::nullopt,
      std::function<bool()> isContextValid = [] { return true; }) {
    return platform::testing::runToCompletion(reader()->read(baseline, std::move(isContextValid)));
  }

  // After a read that failed: the reader is not stuck in flight and reads again.
  void expectReadsAgain() {
    pb->hook = nullptr;
    clock->hook = nullptr;
    clock->holdSleepsUntilCancelled = false;
    copyAnswers("again");
    EXPECT_EQ(read(), "again");
    EXPECT_EQ(pb->contents(), userContents());
  }

  std::shared_ptr<TestPasteboard> pb = std::make_shared<TestPasteboard>();
  std::shared_ptr<testing::RecordingCopyKeystroke> keys =
      std::make_shared<testing::RecordingCopyKeystroke>();
  std::shared_ptr<testing::FixedSecureInputGuard> secure =
      std::make_shared<testing::FixedSecureInputGuard>();
  std::shared_ptr<TestClock> clock = std::make_shared<TestClock>();
  ClipboardFallbackReader::Config config;
  ClipboardFallbackReader::Sanitize sanitize = same;

 private:
  std::shared_ptr<ClipboardFallbackReader> reader_;
};

TEST_F(ClipboardFallbackReaderTest, CapturesTheSelectionAndPutsBackEveryItemAndType) {
  struct Case {
    const char* name;
    ClipboardFallbackReader::Sanitize sanitize;
    Answer expected;
  };
  const std::vector<Case> cases = {
      {"accepted as copied", same, " serendipity\n"},
      {"rewritten", [](const std::string& text) { return Answer(text.substr(1, 11)); },
       "serendipity"},
      {"refused, yet restored", [](const std::string&) { return Answer(); }, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    *this->pb = TestPasteboard();
    pb->write(userContents());
    *this->clock = TestClock();
    sanitize = c.sanitize;
    config = {};
    keys = std::make_shared<testing::RecordingCopyKeystroke>();
    copyAnswers(" serendipity\n");
    auto reader =
        std::make_shared<ClipboardFallbackReader>(pb, keys, secure, clock, config, sanitize);

    const Answer answer =
        platform::testing::runToCompletion(reader->read(pb->changeCount(), [] { return true; }));

    EXPECT_EQ(answer, c.expected);
    EXPECT_EQ(keys->posts(), 1);
    EXPECT_EQ(pb->contents(), userContents());
    ASSERT_EQ(pb->restores().size(), 1u);
    EXPECT_EQ(pb->restores()[0].snapshot, userContents());
    EXPECT_EQ(pb->restores()[0].observedChangeCount, 3);  // the user's write was 2, the copy 3
    // The restored contents held for 80 ms (16 checks 5 ms apart), well before the deadline.
    EXPECT_EQ(clock->count(Kind::sleep), 16);
  }
}

TEST_F(ClipboardFallbackReaderTest, RefusesWithoutTouchingThePasteboardUnlessAllowed) {
  struct Case {
    const char* name;
    std::function<void(ClipboardFallbackReaderTest&)> arrange;
    std::optional<std::int64_t> baselineOffset;  // added to the current count; nothing: no baseline
    std::function<bool()> isContextValid;
    bool reads;
  };
  auto always = [] { return true; };
  auto nth = [](int valid) {
    return [calls = std::make_shared<int>(0), valid] { return ++*calls <= valid; };
  };
  const std::vector<Case> cases = {
      {"secure input", [](auto& t) { t.secure->secureInputActive = true; }, std::nullopt, always,
       false},
      {"read forbidden", [](auto& t) { t.secure->permits = false; }, std::nullopt, always, false},
      {"read allowed", [](auto& t) { t.secure->permits = true; }, std::nullopt, always, true},
      {"pasteboard moved since the baseline", [](auto&) {}, -1, always, false},
      {"baseline still current", [](auto&) {}, 0, always, true},
      {"context gone at once", [](auto&) {}, std::nullopt, nth(0), false},
      {"context gone after the snapshot", [](auto&) {}, std::nullopt, nth(1), false},
      {"context gone before the keystroke", [](auto&) {}, std::nullopt, nth(2), false},
      {"snapshot unsupported", [](auto& t) { t.pb->snapshotRefusal = "promised data"; },
       std::nullopt, always, false},
      {"pasteboard moved during the snapshot",
       [](auto& t) {
         t.pb->hook =
             atCall<std::string>("changeCount", 2, [&t] { t.pb->writeString("other app"); });
       },
       std::nullopt, always, false},
      {"no attempts", [](auto& t) { t.config.maxAttempts = 0; }, std::nullopt, always, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClipboardFallbackReaderTest& t = *this;
    *t.pb = TestPasteboard();
    pb->write(userContents());
    *t.secure = testing::FixedSecureInputGuard();
    t.config = {};
    keys = std::make_shared<testing::RecordingCopyKeystroke>();
    copyAnswers("selected");
    c.arrange(t);
    std::optional<std::int64_t> baseline;
    if (c.baselineOffset) {
      baseline = pb->changeCount() + *c.baselineOffset;
    }
    auto reader =
        std::make_shared<ClipboardFallbackReader>(pb, keys, secure, clock, config, sanitize);

    const Answer answer =
        platform::testing::runToCompletion(reader->read(baseline, c.isContextValid));

    EXPECT_EQ(answer, c.reads ? Answer("selected") : std::nullopt);
    // Only the keystroke and a restore write the pasteboard.
    EXPECT_EQ(keys->posts(), c.reads ? 1 : 0);
    EXPECT_EQ(pb->restores().size(), c.reads ? 1u : 0u);
    if (c.reads) {
      EXPECT_EQ(pb->contents(), userContents());
    }
  }
}

TEST_F(ClipboardFallbackReaderTest, GivesUpWhenTheCopyNeverChangesThePasteboard) {
  EXPECT_EQ(read(), std::nullopt);

  EXPECT_EQ(keys->posts(), 2);
  EXPECT_TRUE(pb->restores().empty());
  EXPECT_EQ(pb->contents(), userContents());
  EXPECT_EQ(clock->total(Kind::poll), 2 * 600);
  EXPECT_EQ(clock->count(Kind::poll), 2 * 120);
  EXPECT_EQ(clock->waits().at(120), (testing::VirtualFallbackClock::Wait{Kind::sleep, 150}));
  EXPECT_EQ(clock->count(Kind::sleep), 1);
}

TEST_F(ClipboardFallbackReaderTest, APollStepOfZeroOrLessCountsAsOneMillisecond) {
  for (const std::int64_t step : {0, -5}) {
    SCOPED_TRACE(step);
    *clock = TestClock();
    config.pollStepMs = step;
    config.primaryDeadlineMs = 20;
    config.maxAttempts = 1;
    auto reader =
        std::make_shared<ClipboardFallbackReader>(pb, keys, secure, clock, config, sanitize);

    EXPECT_EQ(platform::testing::runToCompletion(reader->read(std::nullopt, [] { return true; })),
              std::nullopt);
    EXPECT_EQ(clock->count(Kind::poll), 20);
    EXPECT_EQ(clock->total(Kind::poll), 20);
  }
}

TEST_F(ClipboardFallbackReaderTest, TextWrittenSoonAfterTheChangeIsTaken) {
  keys->onPost = [this] {
    clock->after(10, [this] { pb->writeNonText("public.png", "preview"); });
    clock->after(50, [this] { pb->writeString("written in two steps"); });
  };

  EXPECT_EQ(read(), "written in two steps");
  EXPECT_EQ(keys->posts(), 1);
  EXPECT_EQ(pb->contents(), userContents());
}

TEST_F(ClipboardFallbackReaderTest, NonTextCopyIsLeftAloneAndTriedAgain) {
  keys->onPost = [this] { clock->after(10, [this] { pb->writeNonText("public.png", "image"); }); };

  EXPECT_EQ(read(), std::nullopt);

  EXPECT_EQ(keys->posts(), 2);
  EXPECT_TRUE(pb->restores().empty());
  // Each attempt: 10 ms until the change, then the 150 ms settle window.
  EXPECT_EQ(clock->total(Kind::poll), 2 * 160);
  EXPECT_EQ(clock->count(Kind::sleep), 1);
}

PasteboardSnapshot plainText(const std::string& s) {
  return PasteboardSnapshot{{{{std::string(InMemoryPasteboard::plainTextType), s}}}};
}

TEST_F(ClipboardFallbackReaderTest, RestoreStopsAtForeignContentsAndRepeatsForItsOwnCopy) {
  struct Case {
    const char* name;
    std::function<void(ClipboardFallbackReaderTest&)> afterRestore;  // 12 ms after the restore
    size_t restores;
    PasteboardSnapshot finalContents;
  };
  const std::vector<Case> cases = {
      {"another application writes text", [](auto& t) { t.pb->writeString("other app"); }, 1,
       plainText("other app")},
      {"another application writes an image",
       [](auto& t) { t.pb->writeNonText("public.png", "image"); }, 1,
       PasteboardSnapshot{{{{"public.png", "image"}}}}},
      {"the copied text comes back", [](auto& t) { t.pb->writeString("selected"); }, 2,
       userContents()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClipboardFallbackReaderTest& t = *this;
    *t.pb = TestPasteboard();
    pb->write(userContents());
    *t.clock = TestClock();
    // The copy lands at 10 ms and is taken and restored then; the disturbance comes at 22 ms.
    keys->onPost = [&t, &c] {
      t.clock->after(10, [&t] { t.pb->writeString("selected"); });
      t.clock->after(22, [&t, &c] { c.afterRestore(t); });
    };
    auto reader =
        std::make_shared<ClipboardFallbackReader>(pb, keys, secure, clock, config, sanitize);

    EXPECT_EQ(platform::testing::runToCompletion(reader->read(std::nullopt, [] { return true; })),
              "selected");
    EXPECT_EQ(pb->restores().size(), c.restores);
    EXPECT_EQ(pb->contents(), c.finalContents);
    EXPECT_LT(clock->total(Kind::sleep), 700);
  }
}

TEST_F(ClipboardFallbackReaderTest, RestoresThatAnswerNoCountAreRepeatedWhileTheCopyLooksOwn) {
  using Mode = InMemoryPasteboard::RestoreMode;
  constexpr int always = -1;
  struct Case {
    const char* name;
    PasteboardSnapshot userHad;  // the pasteboard before the read
    Mode mode;
    int silentRestores;  // restores in `mode` before the pasteboard answers counts; -1: all
    size_t restores;
    PasteboardSnapshot finalContents;
    std::int64_t slept;  // the watch's time: 80 ms of settling after the last restore, or 700
  };
  // Each step of the 700 ms deadline but the last looks, so 1 + 139 restores in all.
  const std::vector<Case> cases = {
      {"one restore lost", userContents(), Mode::writesNothing, 1, 2, userContents(), 5 + 80},
      {"three restores lost", userContents(), Mode::writesNothing, 3, 4, userContents(), 15 + 80},
      {"every restore lost", userContents(), Mode::writesNothing, always, 140,
       plainText("selected"), 700},
      // Contents the reader may overwrite: without a count its restore looks like its copy.
      {"silent writes of an empty pasteboard", PasteboardSnapshot{}, Mode::writesSilently, always,
       140, PasteboardSnapshot{}, 700},
      {"silent writes of the very text copied", plainText("selected"), Mode::writesSilently, always,
       140, plainText("selected"), 700},
      // The user's own contents are foreign to the reader: the watch ends at its first look.
      {"a silent write of the user's contents", userContents(), Mode::writesSilently, always, 1,
       userContents(), 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClipboardFallbackReaderTest& t = *this;
    *t.pb = TestPasteboard();
    pb->write(c.userHad);
    pb->restoreMode = c.mode;
    if (c.silentRestores != always) {
      pb->hook = atCall<std::string>("restore", c.silentRestores + 1,
                                     [&t] { t.pb->restoreMode = Mode::answersCount; });
    }
    *t.clock = TestClock();
    keys = std::make_shared<testing::RecordingCopyKeystroke>();
    copyAnswers("selected");
    auto reader =
        std::make_shared<ClipboardFallbackReader>(pb, keys, secure, clock, config, sanitize);

    EXPECT_EQ(platform::testing::runToCompletion(reader->read(std::nullopt, [] { return true; })),
              "selected");
    EXPECT_EQ(keys->posts(), 1);
    ASSERT_EQ(pb->restores().size(), c.restores);
    EXPECT_EQ(pb->contents(), c.finalContents);
    EXPECT_EQ(clock->total(Kind::sleep), c.slept);
    // Every restore is of the user's contents, told the count the reader has just seen.
    EXPECT_EQ(pb->restores().back().snapshot, c.userHad);
    EXPECT_EQ(pb->restores().back().observedChangeCount,
              c.mode == Mode::writesNothing ? 3 : 2 + static_cast<std::int64_t>(c.restores));
  }
}

// Starts a second read from inside the first one's wait.
class ReentrantClock : public testing::VirtualFallbackClock {
 public:
  std::weak_ptr<ClipboardFallbackReader> reader;
  std::optional<Answer> second;

  platform::Task<void> pollSleep(std::int64_t ms) override {
    if (!second) {
      auto inner = reader.lock();
      std::function<bool()> valid = [] { return true; };
      second = co_await inner->read(std::nullopt, std::move(valid));
    }
    pass(Kind::poll, ms);
  }
};

TEST_F(ClipboardFallbackReaderTest, AReadWhileOneIsInFlightAnswersNothingAtOnce) {
  auto reentrant = std::make_shared<ReentrantClock>();
  keys->onPost = [this, reentrant] {
    reentrant->after(10, [this] { pb->writeString("selected"); });
  };
  auto reader =
      std::make_shared<ClipboardFallbackReader>(pb, keys, secure, reentrant, config, sanitize);
  reentrant->reader = reader;

  EXPECT_EQ(platform::testing::runToCompletion(reader->read(std::nullopt, [] { return true; })),
            "selected");

  ASSERT_TRUE(reentrant->second.has_value());
  EXPECT_EQ(*reentrant->second, std::nullopt);
  EXPECT_EQ(keys->posts(), 1);
  EXPECT_EQ(pb->contents(), userContents());
  // The first read's flag was left alone by the refused one and cleared by its own end.
  EXPECT_EQ(platform::testing::runToCompletion(reader->read(std::nullopt, [] { return true; })),
            "selected");
}

TEST_F(ClipboardFallbackReaderTest,
       ACollaboratorFailingMidwayEndsWithNothingAndPutsTheUserContentsBack) {
  struct Case {
    const char* name;
    std::function<void(ClipboardFallbackReaderTest&)> arrange;
    bool restored;  // whether the user's contents are back afterwards
  };
  const auto fail = [] { throw Broken(); };
  const std::vector<Case> cases = {
      {"clock fails once the copy has landed",
       [fail](auto& t) { t.clock->hook = atCall(Kind::poll, 2, fail); }, true},
      {"reading the copied text fails",
       [fail](auto& t) { t.pb->hook = atCall<std::string>("currentState", 1, fail); }, true},
      {"the restore's watch fails",
       [fail](auto& t) { t.clock->hook = atCall(Kind::sleep, 3, fail); }, true},
      {"sanitize fails once",
       [](auto& t) {
         t.sanitize = [calls = std::make_shared<int>(0)](const std::string& text) -> Answer {
           if (++*calls == 1) {
             throw Broken();
           }
           return text;
         };
       },
       true},
      {"the keystroke fails", [fail](auto& t) { t.keys->onPost = fail; }, true},
      {"the restore itself fails",
       [fail](auto& t) { t.pb->hook = atCall<std::string>("restore", 1, fail); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClipboardFallbackReaderTest& t = *this;
    *t.pb = TestPasteboard();
    pb->write(userContents());
    *t.clock = TestClock();
    sanitize = same;
    copyAnswers("selected");
    c.arrange(t);
    auto reader =
        std::make_shared<ClipboardFallbackReader>(pb, keys, secure, clock, config, sanitize);

    EXPECT_EQ(platform::testing::runToCompletion(reader->read(std::nullopt, [] { return true; })),
              std::nullopt);
    EXPECT_EQ(pb->contents() == userContents(), c.restored);

    pb->write(userContents());
    pb->hook = nullptr;
    clock->hook = nullptr;
    copyAnswers("again");
    EXPECT_EQ(platform::testing::runToCompletion(reader->read(std::nullopt, [] { return true; })),
              "again");
  }
}

platform::Task<void> readInto(std::shared_ptr<ClipboardFallbackReader> reader,
                              std::optional<Answer>& out) {
  std::function<bool()> valid = [] { return true; };
  out = co_await reader->read(std::nullopt, std::move(valid));
}

TEST_F(ClipboardFallbackReaderTest, CancellingTheCallerEndsTheReadBeforeTheNextAttempt) {
  clock->holdSleepsUntilCancelled = true;
  std::optional<Answer> answer;
  auto reader = this->reader();

  const platform::TaskHandle handle = platform::spawnOnMain(readInto(reader, answer));
  ASSERT_TRUE(platform::testing::runUntil([&] { return clock->holding; }));
  handle.cancel();
  ASSERT_TRUE(platform::testing::runUntil([&] { return answer.has_value(); }));

  EXPECT_EQ(*answer, std::nullopt);
  EXPECT_EQ(keys->posts(), 1);
  expectReadsAgain();
}

}  // namespace
}  // namespace vorn
