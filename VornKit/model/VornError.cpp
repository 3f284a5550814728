#include "VornKit/model/VornError.h"

#include <utility>

namespace vorn {

namespace {

// Each colon is the ASCII colon with nothing after it: the appended text follows directly.
std::string prefixOf(VornError::Case kind) {
  switch (kind) {
    case VornError::Case::aiProviderFailed: return "AI 服务调用失败:";
    case VornError::Case::ttsFailed: return "语音合成失败:";
    case VornError::Case::databaseError: return "数据库出错:";
    case VornError::Case::decodingError: return "数据解码失败:";
    case VornError::Case::invalidState: return "状态错误:";
    case VornError::Case::notAuthenticated: return "请先登录";
  }
  return {};
}

}  // namespace

VornError::VornError(Case kind, std::exception_ptr underlying, std::string message)
    : kind_(kind), underlying_(std::move(underlying)), message_(std::move(message)) {
  description_ = prefixOf(kind_);
  if (kind_ == Case::invalidState) {
    description_ += message_;
  } else if (kind_ != Case::notAuthenticated) {
    description_ += describeError(underlying_);
  }
}

VornError VornError::aiProviderFailed(std::exception_ptr underlying) {
  return VornError(Case::aiProviderFailed, std::move(underlying), {});
}

VornError VornError::ttsFailed(std::exception_ptr underlying) {
  return VornError(Case::ttsFailed, std::move(underlying), {});
}

VornError VornError::databaseError(std::exception_ptr underlying) {
  return VornError(Case::databaseError, std::move(underlying), {});
}

VornError VornError::decodingError(std::exception_ptr underlying) {
  return VornError(Case::decodingError, std::move(underlying), {});
}

VornError VornError::invalidState(std::string message) {
  return VornError(Case::invalidState, nullptr, std::move(message));
}

VornError VornError::notAuthenticated() { return VornError(Case::notAuthenticated, nullptr, {}); }

std::string describeError(const std::exception_ptr& error) {
  if (!error) return {};
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace vorn
