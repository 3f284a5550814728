#pragma once

#include <stdexcept>
#include <string>

namespace platform::json {

// Thrown by decoding: the first failing key ends the decode, and no partial value is kept.
// `description()` (also `what()`) names the key path, e.g. `meanings[2].pos: key not found`.
class DecodingError : public std::runtime_error {
 public:
  enum class Kind {
    keyNotFound,    // a required key is missing
    valueNotFound,  // a required key holds null
    typeMismatch,   // a value of the wrong JSON type, or a number that does not fit
    dataCorrupted,  // malformed JSON, invalid UTF-8, too deep, an unknown raw value, a bad date or
                    // id
  };

  DecodingError(Kind kind, std::string path, const std::string& message);

  Kind kind() const noexcept { return kind_; }
  // The key path of the failing value; empty for the top level.
  const std::string& path() const noexcept { return path_; }
  std::string description() const { return what(); }

 private:
  Kind kind_;
  std::string path_;
};

// Thrown by encoding: a value JSON cannot hold (a non-finite double).
class EncodingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  std::string description() const { return what(); }
};

}  // namespace platform::json
