#include "platform/widgetkit/WidgetConfiguration.h"

#include <algorithm>

namespace platform::widgetkit {

bool WidgetConfiguration::supports(WidgetFamily family) const {
  return std::find(families_.begin(), families_.end(), family) != families_.end();
}

void WidgetConfiguration::requireOneAnswer(std::size_t calls, const char* request) {
  if (calls == 1) return;
  throw ProviderContractError(std::string("the provider answered the ") + request +
                              " request with " + std::to_string(calls) +
                              " completion calls instead of one");
}

}  // namespace platform::widgetkit
