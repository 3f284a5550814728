#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vorn {

// The name of the cache file of an audio reference: a storage path of the audio bucket
// ("user/word.mp3") or the absolute text of a signed URL for it. The name is the reference's
// last path component, percent-decoded, so a storage path and its signed URL (whose query and
// fragment take no part) name the same file.
//
// Nothing comes back for a reference that is not a URL (empty, or an authority that cannot be
// parsed, such as "http://["), and for a component that could name anything but a plain file
// inside the cache folder: empty (a reference ending in "/"), "." or "..", one holding a slash,
// a backslash or a NUL (also percent-encoded), one starting with a dot (the cache's own hidden
// temporaries), or one longer than a file name may be. Pure; any thread.
std::optional<std::string> audioCacheFileName(std::string_view reference);

}  // namespace vorn
