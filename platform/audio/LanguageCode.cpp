#include "platform/audio/LanguageCode.h"

namespace platform::audio {

std::string normalizedLanguageCode(std::string_view code) {
  std::string normal(code);
  for (char& c : normal) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    } else if (c == '_') {
      c = '-';
    }
  }
  return normal;
}

bool sameLanguageCode(std::string_view a, std::string_view b) {
  return normalizedLanguageCode(a) == normalizedLanguageCode(b);
}

}  // namespace platform::audio
