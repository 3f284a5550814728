#include "VornKit/backend/OTPLoginFlow.h"

#include "VornKit/model/VornError.h"
#include "platform/concurrency/Cancellation.h"
#include "platform/concurrency/MainActor.h"
#include "platform/concurrency/Sleeper.h"
#include "platform/concurrency/Spawn.h"
#include "platform/foundation/Text.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <chrono>

namespace vorn {
namespace {

std::string trimmedAddress(std::string_view text) {
  return platform::text::trimming(text, [](char32_t c) {
    return c == U'\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
  });
}

// What a character of the code field keeps: a decimal digit of any script (full-width, Arabic-
// Indic, ...) becomes its ASCII digit, which is what the server compares; any other number in the
// Unicode sense (digit or numeric type: circled, superscript, fractions, CJK numerals) stays as it
// is; anything else is dropped. Read off the character's first scalar.
std::optional<std::string> codeCharacter(const std::string& character) {
  const auto scalars = platform::text::scalars(character);
  if (scalars.empty()) return std::nullopt;
  const auto scalar = static_cast<UChar32>(scalars.front());
  const auto type = u_getIntPropertyValue(scalar, UCHAR_NUMERIC_TYPE);
  if (type == U_NT_DECIMAL)
    return std::string(1, static_cast<char>('0' + u_charDigitValue(scalar)));
  if (type == U_NT_NONE) return std::nullopt;
  return character;
}

// The closure's answer, whatever it does: a thrown error is a failure with the error's text, and
// a cancellation (the app went away while it waited) gives nothing to show.
template <class Result>
platform::Task<std::optional<Result>> answerOf(std::function<platform::Task<Result>()> call) {
  try {
    auto pending = call();
    co_return co_await std::move(pending);
  } catch (const platform::CancellationError&) {
    co_return std::nullopt;
  } catch (...) {
    co_return Result::failed(describeError(std::current_exception()));
  }
}

}  // namespace

OTPLoginFlow::OTPLoginFlow(std::int64_t resendCooldown, Send send, Verify verify)
    : send_(std::move(send)),
      verify_(std::move(verify)),
      // A negative length would leave the countdown short of 0 for good, and no resend possible.
      resendCooldown_(std::max<std::int64_t>(resendCooldown, 0)) {}

std::shared_ptr<OTPLoginFlow> OTPLoginFlow::create(std::int64_t resendCooldown, Send send,
                                                   Verify verify) {
  return std::shared_ptr<OTPLoginFlow>(
      new OTPLoginFlow(resendCooldown, std::move(send), std::move(verify)));
}

bool OTPLoginFlow::isValidEmail(std::string_view text) {
  const auto characters = platform::text::graphemes(trimmedAddress(text));
  const auto at = std::ranges::find(characters, "@");
  if (at == characters.end() || std::find(at + 1, characters.end(), "@") != characters.end())
    return false;
  if (at == characters.begin()) return false;
  const std::vector<std::string> domain(at + 1, characters.end());
  if (std::ranges::find(domain, ".") == domain.end()) return false;
  if (domain.front() == "." || domain.back() == ".") return false;
  return std::ranges::find(characters, " ") == characters.end();
}

bool OTPLoginFlow::isEmailValid() const { return isValidEmail(*email); }
bool OTPLoginFlow::canSend() const { return isValidEmail(*email) && !*isSending; }
bool OTPLoginFlow::canVerify() const {
  return static_cast<std::int64_t>(platform::text::graphemeCount(*code)) == codeLength &&
         *verifyState != VerifyState::verifying;
}
bool OTPLoginFlow::canResend() const { return *resendRemaining == 0 && !*isSending; }

platform::Task<void> OTPLoginFlow::sendCode() {
  auto self = shared_from_this();
  return platform::MainActor::run([self] { return self->sendCodeBody(); });
}

platform::Task<void> OTPLoginFlow::sendCodeBody() {
  platform::assertOnMainActor("OTPLoginFlow::sendCode");
  const auto address = trimmedAddress(*email);
  if (!isValidEmail(address) || *isSending || (*step == Step::code && *resendRemaining != 0))
    co_return;
  isSending.value_ = true;
  auto pending = answerOf<SendResult>([this, address] { return send_(address); });
  const auto result = co_await std::move(pending);
  if (!result) {
    // Cancelled: nothing was settled, so the step stays and a new send is possible.
  } else if (result->kind == SendResult::Kind::failed) {
    toast.value_ = result->message;
  } else {
    email = address;
    step.value_ = Step::code;
    startResendCooldown();
  }
  isSending.value_ = false;
}

platform::Task<void> OTPLoginFlow::verifyCode() {
  auto self = shared_from_this();
  return platform::MainActor::run([self] { return self->verifyCodeBody(); });
}

platform::Task<void> OTPLoginFlow::verifyCodeBody() {
  platform::assertOnMainActor("OTPLoginFlow::verifyCode");
  if (!canVerify()) co_return;
  verifyState.value_ = VerifyState::verifying;
  auto pending = answerOf<VerifyResult>(
      [this, address = *email, typed = *code] { return verify_(address, typed); });
  const auto result = co_await std::move(pending);
  if (!result) {
    verifyState.value_ = VerifyState::idle;
    co_return;
  }
  switch (result->kind) {
    case VerifyResult::Kind::ok: break;
    case VerifyResult::Kind::wrongCode: verifyState.value_ = VerifyState::failed; break;
    case VerifyResult::Kind::failed:
      verifyState.value_ = VerifyState::idle;
      toast.value_ = result->message;
      break;
  }
}

void OTPLoginFlow::setCode(std::string_view text) {
  platform::assertOnMainActor("OTPLoginFlow::setCode");
  std::string digits;
  std::int64_t kept = 0;
  for (const auto& character : platform::text::graphemes(text)) {
    if (kept == codeLength) break;
    const auto number = codeCharacter(character);
    if (!number) continue;
    digits += *number;
    ++kept;
  }
  if (digits == *code) return;
  code.value_ = std::move(digits);
  if (*verifyState == VerifyState::failed) verifyState.value_ = VerifyState::idle;
}

void OTPLoginFlow::backToEmail() {
  platform::assertOnMainActor("OTPLoginFlow::backToEmail");
  step.value_ = Step::email;
  code.value_ = std::string();
  verifyState.value_ = VerifyState::idle;
}

void OTPLoginFlow::jumpToCode() {
  platform::assertOnMainActor("OTPLoginFlow::jumpToCode");
  if (!isValidEmail(*email)) return;
  email = trimmedAddress(*email);
  step.value_ = Step::code;
}

void OTPLoginFlow::clearToast() {
  platform::assertOnMainActor("OTPLoginFlow::clearToast");
  toast.value_ = std::nullopt;
}

void OTPLoginFlow::startResendCooldown() {
  resendRemaining.value_ = resendCooldown_;
  if (cooldownTask_) cooldownTask_.cancel();
  if (resendCooldown_ > 0)
    cooldownTask_ = platform::spawnOnMain(countDown(weak_from_this()), "Resend countdown");
}

platform::Task<void> OTPLoginFlow::countDown(std::weak_ptr<OTPLoginFlow> owner) {
  for (;;) {
    {
      const auto self = owner.lock();
      if (!self || *self->resendRemaining <= 0) co_return;
    }
    try {
      co_await platform::sleepFor(std::chrono::seconds(1));
    } catch (const platform::CancellationError&) {
      // A cancelled countdown ends below, leaving the figure as it stands.
    }
    const bool cancelled = co_await platform::isCancelled();
    if (cancelled) co_return;
    const auto self = owner.lock();
    if (!self) co_return;
    if (*self->resendRemaining > 0)
      self->resendRemaining.value_.modify([](std::int64_t& remaining) { --remaining; });
  }
}

}  // namespace vorn
