#pragma once

#include "VornKit/model/VornError.h"
#include "platform/backend/BackendClient.h"
#include "platform/backend/EdgeFunctions.h"
#include "platform/concurrency/Cancellation.h"
#include "platform/concurrency/Task.h"
#include "platform/foundation/Json.h"

#include <exception>
#include <memory>
#include <string>
#include <utility>

namespace vorn {

// Invokes edge function `name` with `request` as its JSON body (POST, nothing else set) and
// decodes the answer as Result. Every failure is thrown as `wrap(failure)`
// (VornError::aiProviderFailed or ttsFailed) carrying the client's error unchanged; a
// cancellation of the awaiting task passes unchanged, so a cancelled task ends quietly.
template <class Result, class Request>
platform::Task<Result> callEdgeFunction(std::shared_ptr<platform::backend::BackendClient> supabase,
                                        std::string name, Request request,
                                        VornError (*wrap)(std::exception_ptr)) {
  try {
    platform::backend::FunctionInvokeOptions options;
    options.body = platform::json::encode(request, platform::json::DateForm::iso8601);
    auto pending =
        supabase->functions().template invoke<Result>(std::move(name), std::move(options));
    co_return co_await std::move(pending);
  } catch (const platform::CancellationError&) {
    throw;
  } catch (...) {
    throw wrap(std::current_exception());
  }
}

}  // namespace vorn
