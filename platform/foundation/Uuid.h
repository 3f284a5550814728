#pragma once

// A 128-bit universally unique identifier (RFC 4122), made and read by libuuid.
// Plain value; every function may run on any thread.

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class Uuid {
 public:
  using Bytes = std::array<std::uint8_t, 16>;

  // The nil UUID, all zero bits.
  constexpr Uuid() = default;
  constexpr explicit Uuid(const Bytes& bytes) : bytes_(bytes) {}

  // A new random (version 4) UUID.
  static Uuid random();

  // Reads the 36-character hyphenated form, hex digits in either case
  // ("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"); nothing for any other text.
  static std::optional<Uuid> parse(std::string_view text);

  // The canonical upper-case text, "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
  std::string uuidString() const;
  // The same in lower case, as table requests and directory names carry it.
  std::string lowercaseString() const;

  const Bytes& bytes() const { return bytes_; }

  // Byte order, which is also the order of the texts.
  friend constexpr bool operator==(const Uuid&, const Uuid&) = default;
  friend constexpr auto operator<=>(const Uuid&, const Uuid&) = default;

 private:
  Bytes bytes_{};
};

}  // namespace platform

template <>
struct std::hash<platform::Uuid> {
  std::size_t operator()(const platform::Uuid& uuid) const noexcept;
};
