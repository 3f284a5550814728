#include "VornKit/model/VornError.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace vorn {
namespace {

std::exception_ptr errorWith(const std::string& description) {
  return std::make_exception_ptr(std::runtime_error(description));
}

TEST(VornError, DescriptionsAreThePrefixFollowedDirectlyByTheUnderlyingDescription) {
  struct Case {
    VornError (*make)(std::exception_ptr);
    std::string prefix;
    std::size_t prefixBytes;
  };
  const Case cases[] = {
      {&VornError::aiProviderFailed, "AI 服务调用失败:", 22},
      {&VornError::ttsFailed, "语音合成失败:", 19},
      {&VornError::databaseError, "数据库出错:", 16},
      {&VornError::decodingError, "数据解码失败:", 19},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.prefix.size(), c.prefixBytes);
    EXPECT_EQ(c.make(errorWith("T")).errorDescription(), c.prefix + "T");
    EXPECT_EQ(c.make(errorWith("")).errorDescription(), c.prefix);
    EXPECT_STREQ(c.make(errorWith("T")).what(), (c.prefix + "T").c_str());
  }
  EXPECT_EQ(VornError::invalidState("会话已结束").errorDescription(), "状态错误:会话已结束");
  EXPECT_EQ(VornError::invalidState("").errorDescription(), "状态错误:");
  EXPECT_EQ(std::string("状态错误:").size(), 13u);
  EXPECT_EQ(VornError::notAuthenticated().errorDescription(), "请先登录");
  EXPECT_EQ(VornError::notAuthenticated().errorDescription().size(), 12u);
}

TEST(VornError, NestedErrorsChainTheirPrefixesAndKeepTheUnderlyingError) {
  const VornError inner = VornError::notAuthenticated();
  const VornError outer = VornError::databaseError(std::make_exception_ptr(inner));
  EXPECT_EQ(outer.errorDescription(), "数据库出错:请先登录");
  EXPECT_EQ(outer.kind(), VornError::Case::databaseError);
  try {
    std::rethrow_exception(outer.underlying());
  } catch (const VornError& caught) {
    EXPECT_EQ(caught.kind(), VornError::Case::notAuthenticated);
  }
  EXPECT_EQ(VornError::ttsFailed(std::make_exception_ptr(42)).errorDescription(),
            "语音合成失败:unknown error");
  EXPECT_EQ(describeError(nullptr), "");
}

}  // namespace
}  // namespace vorn
