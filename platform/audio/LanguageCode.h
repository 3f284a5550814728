#pragma once

#include <string>
#include <string_view>

namespace platform::audio {

// Language codes compare without regard to ASCII case and with "_" and "-" alike: "en-US",
// "en_us" and "EN-us" name one language.
std::string normalizedLanguageCode(std::string_view code);
bool sameLanguageCode(std::string_view a, std::string_view b);

}  // namespace platform::audio
