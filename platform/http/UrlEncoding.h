#pragma once

#include <string>
#include <string_view>

namespace platform::http {

// Percent-encodes every byte except the unreserved `A-Z a-z 0-9 - . _ ~`, as %XX with upper-case
// hex digits: the form for a query name, a query value or one path segment. Never leaves a `+`
// or a space literal. Pure; any thread.
std::string percentEncoded(std::string_view text);
// The same, keeping also the characters of `alsoKept` literal (e.g. "/" for a whole path).
std::string percentEncoded(std::string_view text, std::string_view alsoKept);

// Decodes each %XX escape (hex digits of either case); an escape that is not two hex digits
// stays as it stands. With `plusIsSpace`, a `+` is a space, as in form-encoded values. Pure.
std::string percentDecoded(std::string_view text, bool plusIsSpace = false);

// The URL for error texts and diagnostics: scheme, host, port and path only (no user info,
// query or fragment, which may hold credentials). "<invalid URL>" when it cannot be parsed.
std::string redactedURL(std::string_view url);

}  // namespace platform::http
