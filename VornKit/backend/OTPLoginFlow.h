#pragma once

#include "platform/concurrency/Observable.h"
#include "platform/concurrency/OwnedProperty.h"
#include "platform/concurrency/Task.h"
#include "platform/concurrency/TaskHandle.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vorn {

// The model behind the two-step sign-in screen: the address and asking for a code, then the
// 8-digit code from the e-mail, with the resend countdown and a one-line message for the user.
// It talks to nothing itself: the app passes in how to send a code and how to verify one, and
// decides what follows a successful verification.
//
// Main actor only (debug builds check it). The screen observes the properties below; each
// notifies only when its value really changes (changing `email` in place and each tick of the
// countdown always notify). The countdown sleeps through the process's Sleeper, so tests move it
// on virtual time. Created by `create`; a running countdown holds the model only weakly.
class OTPLoginFlow : public std::enable_shared_from_this<OTPLoginFlow> {
 public:
  enum class Step { email, code };
  enum class VerifyState { idle, verifying, failed };

  struct SendResult {
    enum class Kind { ok, failed };
    Kind kind = Kind::ok;
    std::string message;  // for failed: the text to show
    static SendResult ok() { return {}; }
    static SendResult failed(std::string message) { return {Kind::failed, std::move(message)}; }
    friend bool operator==(const SendResult&, const SendResult&) = default;
  };

  struct VerifyResult {
    enum class Kind { ok, wrongCode, failed };
    Kind kind = Kind::ok;
    std::string message;  // for failed: the text to show
    static VerifyResult ok() { return {}; }
    static VerifyResult wrongCode() { return {Kind::wrongCode, {}}; }
    static VerifyResult failed(std::string message) { return {Kind::failed, std::move(message)}; }
    friend bool operator==(const VerifyResult&, const VerifyResult&) = default;
  };

  // Sends a code to the address; verifies the address's code.
  using Send = std::function<platform::Task<SendResult>(std::string email)>;
  using Verify = std::function<platform::Task<VerifyResult>(std::string email, std::string code)>;

  // An observable property that only the model writes.
  template <typename T>
  using Property = platform::OwnedProperty<T, OTPLoginFlow>;

  static constexpr std::int64_t codeLength = 8;

  // `resendCooldown`: seconds before a new code may be asked for in the code step; a negative
  // one counts as 0.
  static std::shared_ptr<OTPLoginFlow> create(std::int64_t resendCooldown, Send send,
                                              Verify verify);
  OTPLoginFlow(const OTPLoginFlow&) = delete;
  OTPLoginFlow& operator=(const OTPLoginFlow&) = delete;

  Property<Step> step{Step::email};
  // The typed address; the screen sets it.
  platform::Observable<std::string> email{std::string()};
  // The typed code: number characters only, at most 8, decimal digits as ASCII digits.
  Property<std::string> code{std::string()};
  Property<bool> isSending{false};
  Property<VerifyState> verifyState{VerifyState::idle};
  // Seconds until a new code may be asked for in the code step.
  Property<std::int64_t> resendRemaining{0};
  // A message for the user from a failed send or verification.
  Property<std::optional<std::string>> toast{std::nullopt};

  bool isEmailValid() const;
  // The address is valid and no send is running (the countdown is not looked at).
  bool canSend() const;
  // The code is complete and no verification is running.
  bool canVerify() const;
  // The countdown is over and no send is running (the address is not looked at).
  bool canResend() const;

  // Sends a code to the trimmed address unless it is invalid, a send is running, or the code
  // step's countdown is still running. On success the trimmed address replaces `email`, the code
  // step is shown and the countdown starts again; on failure only `toast` changes.
  // Never throws: a closure that throws fails with the error's text, and one cancelled (or a
  // cancelled caller) leaves everything but `isSending` as it was; the send ends either way.
  platform::Task<void> sendCode();
  // Verifies a complete code unless a verification is running. Success leaves the state
  // `verifying` (the app moves on); a wrong code sets `failed`; a failure sets `idle` and `toast`.
  // Never throws: a closure that throws fails with the error's text, and a cancellation sets
  // `idle` without a message.
  platform::Task<void> verifyCode();
  // Keeps the first 8 number characters of `text`, a decimal digit of any script (a full-width
  // one, say) as its ASCII digit and any other number character as it is; a change clears a
  // `failed` state.
  void setCode(std::string_view text);
  // Back to the address step with an empty code; the countdown goes on.
  void backToEmail();
  // To the code step without sending, when the address is valid.
  void jumpToCode();
  void clearToast();

  // One at sign with text before it, a domain holding a dot but not at either end, and no space,
  // after trimming space separators and tabs (line breaks stay).
  static bool isValidEmail(std::string_view text);

 private:
  OTPLoginFlow(std::int64_t resendCooldown, Send send, Verify verify);
  platform::Task<void> sendCodeBody();
  platform::Task<void> verifyCodeBody();
  void startResendCooldown();
  static platform::Task<void> countDown(std::weak_ptr<OTPLoginFlow> owner);

  const Send send_;
  const Verify verify_;
  const std::int64_t resendCooldown_;
  platform::TaskHandle cooldownTask_;
};

}  // namespace vorn
