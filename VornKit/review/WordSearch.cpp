#include "VornKit/review/WordSearch.h"

#include "VornKit/review/AnswerGrading.h"
#include "VornKit/review/GradingText.h"
#include "platform/foundation/Text.h"

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <string>
#include <utility>

namespace vorn {
namespace {

// Most headwords and glosses are plain ASCII or Chinese text. For those, every Unicode scalar
// is a character of its own, already in NFC and without case beyond ASCII, so the matching can
// run on scalars; any other text goes through grapheme clusters and NFC keys.
bool isSimpleScalar(char32_t c) {
  if (c < 0x80) return c != '\r';         // CR LF would be one character
  return (c >= 0x2010 && c <= 0x2027) ||  // dashes, quotes, ellipsis
         (c >= 0x3000 && c <= 0x3029) ||  // CJK punctuation (0x302A-0x302F are combining)
         (c >= 0x3030 && c <= 0x303F) ||  //
         (c >= 0x3400 && c <= 0x4DBF) ||  // CJK extension A
         (c >= 0x4E00 && c <= 0x9FFF) ||  // CJK unified ideographs
         (c >= 0xFF01 && c <= 0xFF20) ||  // full-width punctuation and digits
         (c >= 0xFF3B && c <= 0xFF40) ||  //
         (c >= 0xFF5B && c <= 0xFF65);    //
}

// Appends the text's scalars to `out` when they are all simple, lower-casing ASCII letters;
// false as soon as a scalar is not simple or the text is ill-formed (`out` is then unspecified).
bool appendSimpleLowercased(std::string_view text, std::u32string& out) {
  std::size_t n = out.size();
  out.resize(n + text.size());  // never more scalars than bytes
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    char32_t c = 0;
    if (b0 < 0x80) {
      if (b0 == '\r') return false;
      c = (b0 >= 'A' && b0 <= 'Z') ? b0 + ('a' - 'A') : b0;
      i += 1;
    } else if (b0 >= 0xE0 && b0 <= 0xEF && i + 2 < text.size()) {
      // Every simple non-ASCII scalar lies in U+2000-U+FFFF: three bytes.
      const auto b1 = static_cast<unsigned char>(text[i + 1]);
      const auto b2 = static_cast<unsigned char>(text[i + 2]);
      if ((b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80) return false;
      c = (char32_t(b0 & 0x0F) << 12) | (char32_t(b1 & 0x3F) << 6) | char32_t(b2 & 0x3F);
      // An overlong form (below U+0800) is ill-formed: left to the full path, like any other.
      if (c < 0x800 || !isSimpleScalar(c)) return false;
      i += 3;
    } else {
      return false;
    }
    out[n++] = c;
  }
  out.resize(n);
  return true;
}

// A lower-cased text ready for matching: its simple scalars, or else its characters as NFC keys.
struct PreparedText {
  bool simple = false;
  std::u32string scalars;
  std::string lowered;            // set when not simple
  std::vector<std::string> keys;  // set when not simple, or on demand
  bool haveKeys = false;

  void prepare(std::string_view text) {
    haveKeys = false;
    scalars.clear();
    simple = appendSimpleLowercased(text, scalars);
    if (!simple) prepareSlowly(text);
  }

  // The gloss text: the word's gist, then a space and the Chinese text of each meaning.
  void prepareGloss(const Word& word) {
    haveKeys = false;
    scalars.clear();
    simple = appendSimpleLowercased(word.gist ? std::string_view(*word.gist) : std::string_view(),
                                    scalars);
    for (const Meaning& meaning : word.meanings) {
      if (!simple) break;
      scalars.push_back(U' ');
      simple = appendSimpleLowercased(meaning.zh, scalars);
    }
    if (simple) return;
    std::string text = word.gist.value_or(std::string());
    for (const Meaning& meaning : word.meanings) {
      text += ' ';
      text += meaning.zh;
    }
    prepareSlowly(text);
  }

  void prepareSlowly(std::string_view text) {
    lowered = platform::text::lowercased(text);
    keys = grading::characterSequence(lowered).keys;
    haveKeys = true;
  }

  // Needed when this text is simple and the other is not.
  const std::vector<std::string>& characterKeys() {
    if (!haveKeys) {
      haveKeys = true;
      keys.clear();
      keys.reserve(scalars.size());
      for (char32_t c : scalars)
        keys.push_back(platform::text::fromScalars(std::u32string_view(&c, 1)));
    }
    return keys;
  }

  std::string text() const { return simple ? platform::text::fromScalars(scalars) : lowered; }

  std::size_t size() const { return simple ? scalars.size() : keys.size(); }
};

template <class Sequence>
bool startsWith(const Sequence& t, const Sequence& q) {
  return q.size() <= t.size() && std::equal(q.begin(), q.end(), t.begin());
}

template <class Sequence>
bool contains(const Sequence& t, const Sequence& q) {
  return std::search(t.begin(), t.end(), q.begin(), q.end()) != t.end();
}

// Greedy, earliest match of q's characters in t in order.
template <class Sequence>
bool isSubsequence(const Sequence& q, const Sequence& t) {
  if (q.empty()) return false;
  std::size_t position = 0;
  for (const auto& c : t) {
    if (c == q[position] && ++position == q.size()) return true;
  }
  return false;
}

// Edit distance of two scalar sequences, computed only as far as the bound needs: anything
// over the bound is reported as bound + 1.
std::size_t boundedDistance(const std::u32string& a, const std::u32string& b, std::size_t bound) {
  const std::size_t n = a.size();
  const std::size_t m = b.size();
  if ((n > m ? n - m : m - n) > bound) return bound + 1;
  // Two rows kept per thread: this runs for most words of a search.
  thread_local std::vector<std::size_t> previous;
  thread_local std::vector<std::size_t> current;
  previous.resize(m + 1);
  current.resize(m + 1);
  std::iota(previous.begin(), previous.end(), std::size_t{0});
  for (std::size_t i = 1; i <= n; ++i) {
    current[0] = i;
    std::size_t rowMin = current[0];
    for (std::size_t j = 1; j <= m; ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      current[j] = std::min({previous[j - 1] + cost, current[j - 1] + 1, previous[j] + 1});
      rowMin = std::min(rowMin, current[j]);
    }
    if (rowMin > bound) return bound + 1;
    std::swap(previous, current);
  }
  return std::min(previous[m], bound + 1);
}

template <class Sequence>
int orderedScore(const Sequence& q, const Sequence& t) {
  if (t == q) return 1000;
  if (startsWith(t, q)) return 800;
  if (contains(t, q)) return 600;
  if (isSubsequence(q, t)) return 400;
  return 0;
}

// The headword score of the prepared query q against the lower-cased headword t.
int textScore(PreparedText& q, PreparedText& t) {
  int score = 0;
  if (q.simple && t.simple) {
    score = orderedScore(q.scalars, t.scalars);
  } else {
    // Per-character NFC keys also equate a compatibility ideograph with its unified form.
    score = orderedScore(q.characterKeys(), t.characterKeys());
  }
  if (score > 0) return score;

  const std::size_t bound = q.size() >= 5 ? 2 : 1;
  const std::size_t lengthGap = q.size() > t.size() ? q.size() - t.size() : t.size() - q.size();
  if (lengthGap > bound) return 0;  // the distance is at least the length gap
  const std::size_t d = q.simple && t.simple
                            ? boundedDistance(q.scalars, t.scalars, bound)
                            : static_cast<std::size_t>(levenshteinDistance(q.text(), t.text()));
  return d <= bound ? 300 - 10 * static_cast<int>(d) : 0;
}

bool glossContains(PreparedText& gloss, PreparedText& q) {
  if (gloss.simple && q.simple) return contains(gloss.scalars, q.scalars);
  return contains(gloss.characterKeys(), q.characterKeys());
}

struct Hit {
  const Word* word;
  int score;
  std::size_t characters;  // of the stored headword
};

bool ranksBefore(const Hit& a, const Hit& b) {
  if (a.score != b.score) return a.score > b.score;
  if (a.characters != b.characters) return a.characters < b.characters;
  return platform::text::textLess(a.word->text, b.word->text);
}

}  // namespace

std::vector<Word> WordSearch::search(std::string_view query, const std::vector<Word>& words,
                                     std::optional<std::int64_t> limit) {
  const std::string prepared = grading::normalised(query);
  if (prepared.empty()) return {};
  PreparedText q;
  q.prepare(prepared);

  std::vector<Hit> hits;
  PreparedText headword;
  PreparedText gloss;
  for (const Word& word : words) {
    headword.prepare(word.text);
    int score = textScore(q, headword);
    if (score < 500) {
      // A gloss hit can only raise a score below its own.
      gloss.prepareGloss(word);
      if (glossContains(gloss, q)) score = 500;
    }
    if (score > 0) hits.push_back({&word, score, 0});
  }
  for (Hit& hit : hits) hit.characters = platform::text::graphemeCount(hit.word->text);
  std::stable_sort(hits.begin(), hits.end(), ranksBefore);

  std::size_t count = hits.size();
  if (limit) count = std::min(count, static_cast<std::size_t>(std::max<std::int64_t>(*limit, 0)));
  std::vector<Word> result;
  result.reserve(count);
  for (std::size_t i = 0; i < count; ++i) result.push_back(*hits[i].word);
  return result;
}

}  // namespace vorn
