#include "VornKit/backend/ExplainWordClient.h"

#include "VornKit/backend/EdgeFunctionFixture.h"
#include "platform/backend/FunctionsError.h"
#include "platform/foundation/JsonError.h"
#include "platform/http/HttpError.h"

namespace vorn::testing {
namespace {

using platform::backend::FunctionsError;
using platform::testing::LoopbackFault;

const std::string fullAnswer = R"({
  "gist": "意外发现美好事物的运气",
  "ipa_uk": "ˌserənˈdɪpəti", "ipa_us": "ˌserənˈdɪpət̬i",
  "meanings": [{"pos": "n.", "zh": "机缘巧合", "en": "a happy accident"}],
  "collocations": [{"en": "pure serendipity", "zh": "纯属巧合"}],
  "examples": [{"en": "It was serendipity.", "zh": "这是机缘巧合。", "audio_url": "audio/ex1.mp3"}],
  "morphemes": [{"text": "serendip", "type": "root", "gloss": "锡兰", "root_key": "serendip"}],
  "ai_provider": "deepseek", "model": "ignored", "tokens": 812
})";

AIResult expectedResult() {
  return AIResult{"意外发现美好事物的运气",
                  "ˌserənˈdɪpəti",
                  "ˌserənˈdɪpət̬i",
                  {{"n.", "机缘巧合", "a happy accident"}},
                  {{"pure serendipity", "纯属巧合"}},
                  {{"It was serendipity.", "这是机缘巧合。", "audio/ex1.mp3"}},
                  {{"serendip", MorphemeType::root, "锡兰", "serendip"}},
                  "deepseek"};
}

// `fullAnswer` with `from` replaced by `to`.
std::string answerWith(const std::string& from, const std::string& to) {
  std::string answer = fullAnswer;
  answer.replace(answer.find(from), from.size(), to);
  return answer;
}

class ExplainWordClientTest : public EdgeFunctionFixture {
 protected:
  ExplainWordClientTest() { functions.answer("explain-word", {200, fullAnswer}); }
  ExplainWordClient explainer{client};
};

TEST_F(ExplainWordClientTest, SendsTheWordAndSentenceAsGivenAndDecodesTheEnrichment) {
  EXPECT_EQ(run(explainer.explain(" Serendipity ")), expectedResult());
  const auto sent = onlyRequest();
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.path, "/functions/v1/explain-word");
  EXPECT_EQ(sent.header("Content-Type"), "application/json");
  EXPECT_EQ(sent.body, R"({"word":" Serendipity "})");

  run(explainer.explain("serendipity", "Finding it was \"pure serendipity\".\n"));
  EXPECT_EQ(onlyRequest().body,
            R"({"word":"serendipity","sentence":"Finding it was \"pure serendipity\".\n"})");
}

TEST_F(ExplainWordClientTest, MorphemesMayBeMissingButEveryOtherKeyIsRequired) {
  for (
      const std::string& answer :
      {answerWith(
           R"("morphemes": [{"text": "serendip", "type": "root", "gloss": "锡兰", "root_key": "serendip"}],)",
           ""),
       answerWith(
           R"([{"text": "serendip", "type": "root", "gloss": "锡兰", "root_key": "serendip"}])",
           "null")}) {
    functions.answer("explain-word", {200, answer});
    auto expected = expectedResult();
    expected.morphemes.clear();
    EXPECT_EQ(run(explainer.explain("serendipity")), expected) << answer;
  }
  struct Case {
    std::string name, answer;
  };
  const std::vector<Case> cases = {
      {"ipa_uk missing", answerWith(R"("ipa_uk": "ˌserənˈdɪpəti",)", "")},
      {"ipa_uk null", answerWith(R"("ˌserənˈdɪpəti")", "null")},
      {"the examples under the word row's key",
       answerWith(R"("examples")", R"("example_sentences")")},
      {"a morpheme type outside the enumeration",
       answerWith(R"("type": "root")", R"("type": "stem")")},
      {"ai_provider missing", answerWith(R"("ai_provider": "deepseek",)", "")},
      {"a meaning without its English", answerWith(R"(, "en": "a happy accident")", "")},
      {"not JSON", "<html>502 Bad Gateway</html>"},
      {"a list", "[" + fullAnswer + "]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    functions.answer("explain-word", {200, c.answer});
    expectFailure<platform::json::DecodingError>(VornError::Case::aiProviderFailed,
                                                 explainer.explain("serendipity"));
  }
}

TEST_F(ExplainWordClientTest, EveryFailureIsAnAIProviderFailureCarryingTheClientsError) {
  const auto expectFunctionsError = [&](FunctionsError::Kind kind, int status) {
    expectFailure<FunctionsError>(VornError::Case::aiProviderFailed,
                                  explainer.explain("serendipity"),
                                  [&](const FunctionsError& error) {
                                    EXPECT_EQ(error.kind(), kind);
                                    EXPECT_EQ(error.status(), status);
                                  });
  };
  functions.answer("explain-word", {500, R"({"error":"provider timed out"})"});
  expectFunctionsError(FunctionsError::Kind::httpError, 500);
  functions.answer("explain-word", {200, fullAnswer, true});
  expectFunctionsError(FunctionsError::Kind::relayError, 200);

  functions.answer("explain-word", {200, fullAnswer});
  server.failNext(LoopbackFault::dropAfterHandling());
  expectFailure<platform::http::HttpError>(VornError::Case::aiProviderFailed,
                                           explainer.explain("serendipity"));
  try {
    server.failNext(LoopbackFault::errorStatus(401, R"({"msg":"Invalid JWT"})"));
    run(explainer.explain("serendipity"));
    ADD_FAILURE() << "no error";
  } catch (const VornError& error) {
    EXPECT_EQ(std::string(error.what()), "AI 服务调用失败:the edge function answered HTTP 401");
  }
}

}  // namespace
}  // namespace vorn::testing
