#include "platform/foundation/Uuid.h"

#include <uuid/uuid.h>

#include <cstring>

namespace platform {

Uuid Uuid::random() {
  uuid_t raw;
  uuid_generate_random(raw);
  Bytes bytes;
  std::memcpy(bytes.data(), raw, bytes.size());
  return Uuid(bytes);
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
  // uuid_parse wants a terminated string of exactly this form; check the shape here so that
  // nothing longer or shorter reaches it.
  if (text.size() != 36) return std::nullopt;
  char buffer[37];
  std::memcpy(buffer, text.data(), 36);
  buffer[36] = '\0';
  uuid_t raw;
  if (uuid_parse(buffer, raw) != 0) return std::nullopt;
  Bytes bytes;
  std::memcpy(bytes.data(), raw, bytes.size());
  return Uuid(bytes);
}

std::string Uuid::uuidString() const {
  char buffer[37];
  uuid_unparse_upper(bytes_.data(), buffer);
  return buffer;
}

std::string Uuid::lowercaseString() const {
  char buffer[37];
  uuid_unparse_lower(bytes_.data(), buffer);
  return buffer;
}

}  // namespace platform

std::size_t std::hash<platform::Uuid>::operator()(const platform::Uuid& uuid) const noexcept {
  // The bytes are random already (for v4); folding them is enough.
  std::uint64_t high;
  std::uint64_t low;
  std::memcpy(&high, uuid.bytes().data(), 8);
  std::memcpy(&low, uuid.bytes().data() + 8, 8);
  return static_cast<std::size_t>(high ^ (low * 0x9E3779B97F4A7C15ull));
}
