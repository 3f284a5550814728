#pragma once

#include <string>
#include <string_view>

namespace vorn {

// Checks of captured word text (typed, pasted or taken from another application's selection)
// before the app saves it as a word. None of them keeps state beyond constant sets built on
// first use, logs or throws; any UTF-8 is accepted (ill-formed bytes read as U+FFFD); they may
// run on any thread.

// Compatibility-composes the text (full-width letters become plain, ligatures split, a no-break
// space becomes a space), collapses every run of white space into one space, and strips quotes,
// brackets, trailing punctuation, dashes and white space from both ends. Letter case and inner
// punctuation are kept ("“Hello,   world!”" gives "Hello, world"; "e.g." gives "e.g").
std::string cleanWordInput(std::string_view text);

// Whether the text, canonically composed, looks like an English word or phrase: it starts with a
// Latin letter and holds only Latin letters, ASCII digits, spaces, hyphens, apostrophes (' and
// U+2019) and full stops.
bool isLikelyEnglishWordInput(std::string_view text);

// Whether the text, trimmed of white space and lower-cased, is a placeholder that scripts leave
// when a value is missing: "undefined", "null" or "object object".
bool isProgrammaticJunk(std::string_view text);

}  // namespace vorn
