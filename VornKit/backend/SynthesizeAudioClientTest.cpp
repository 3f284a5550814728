#include "VornKit/backend/SynthesizeAudioClient.h"

#include "VornKit/backend/EdgeFunctionFixture.h"
#include "platform/backend/FunctionsError.h"
#include "platform/foundation/JsonError.h"

namespace vorn::testing {
namespace {

using platform::backend::FunctionsError;

const platform::Uuid wordId = *platform::Uuid::parse("6f1e0c9b-8a71-4b8e-9d6a-2f1e0c9b8a71");

class SynthesizeAudioClientTest : public EdgeFunctionFixture {
 protected:
  SynthesizeAudioClient synthesizer{client};
};

TEST_F(SynthesizeAudioClientTest, SendsTheWordIdInUpperCaseAndReturnsTheAnswerAsItCame) {
  struct Case {
    std::string answer;
    platform::Uuid wordId;
    bool success;
  };
  const auto other = *platform::Uuid::parse("00000000-0000-4000-8000-000000000001");
  const std::vector<Case> cases = {
      {R"({"word_id":"6f1e0c9b-8a71-4b8e-9d6a-2f1e0c9b8a71","success":true,"url":"audio/x.mp3"})",
       wordId, true},
      {R"({"word_id":"6F1E0C9B-8A71-4B8E-9D6A-2F1E0C9B8A71","success":false})", wordId, false},
      {R"({"word_id":"00000000-0000-4000-8000-000000000001","success":true})", other, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    functions.answer("synthesize-audio", {200, c.answer});
    const auto result = run(synthesizer.synthesize(wordId));
    EXPECT_EQ(result.wordId, c.wordId);
    EXPECT_EQ(result.success, c.success);
    const auto sent = onlyRequest();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, "/functions/v1/synthesize-audio");
    EXPECT_EQ(sent.body, R"({"word_id":"6F1E0C9B-8A71-4B8E-9D6A-2F1E0C9B8A71"})");
  }
}

TEST_F(SynthesizeAudioClientTest, EveryFailureIsATtsFailureCarryingTheClientsError) {
  for (const std::string answer :
       {R"({"word_id":"6F1E0C9B-8A71-4B8E-9D6A-2F1E0C9B8A71"})",
        R"({"word_id":"word-1","success":true})", R"({"success":true})", "ok"}) {
    SCOPED_TRACE(answer);
    functions.answer("synthesize-audio", {200, answer});
    expectFailure<platform::json::DecodingError>(VornError::Case::ttsFailed,
                                                 synthesizer.synthesize(wordId));
  }
  functions.answer("synthesize-audio", {503, "BOOT_ERROR"});
  expectFailure<FunctionsError>(
      VornError::Case::ttsFailed, synthesizer.synthesize(wordId),
      [](const FunctionsError& error) { EXPECT_EQ(error.body(), "BOOT_ERROR"); });
  functions.answer("synthesize-audio", {502, "", true});
  expectFailure<FunctionsError>(VornError::Case::ttsFailed, synthesizer.synthesize(wordId),
                                [](const FunctionsError& error) {
                                  EXPECT_EQ(error.kind(), FunctionsError::Kind::relayError);
                                });
}

}  // namespace
}  // namespace vorn::testing
