#include "VornKit/model/WordFormVariants.h"

#include <iterator>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vorn {
namespace {

using platform::text::textEquals;
using platform::text::TextSet;
using Characters = std::vector<std::string>;  // user-perceived characters, in order

const std::vector<std::vector<std::string>>& irregularFormGroups() {
  static const std::vector<std::vector<std::string>> groups = {
      {"run", "runs", "ran", "running"},
      {"go", "goes", "went", "gone", "going"},
      {"be", "is", "am", "are", "was", "were", "been", "being"},
      {"have", "has", "had", "having"},
      {"do", "does", "did", "done", "doing"},
      {"say", "says", "said", "saying"},
      {"make", "makes", "made", "making"},
      {"take", "takes", "took", "taken", "taking"},
      {"come", "comes", "came", "coming"},
      {"see", "sees", "saw", "seen", "seeing"},
      {"know", "knows", "knew", "known", "knowing"},
      {"get", "gets", "got", "gotten", "getting"},
      {"give", "gives", "gave", "given", "giving"},
      {"find", "finds", "found", "finding"},
      {"think", "thinks", "thought", "thinking"},
      {"leave", "leaves", "left", "leaving"},
      {"feel", "feels", "felt", "feeling", "feelings"},
      {"child", "children"},
      {"man", "men"},
      {"woman", "women"},
      {"foot", "feet"},
      {"tooth", "teeth"},
      {"mouse", "mice"},
      {"person", "people"},
  };
  return groups;
}

// For each form of the irregular groups, the groups holding it: a word's forms are looked up here
// rather than each group being searched for each form.
const std::unordered_map<std::string, std::vector<std::size_t>, platform::text::TextHash,
                         platform::text::TextEqual>&
groupsByForm() {
  static const auto index = [] {
    std::unordered_map<std::string, std::vector<std::size_t>, platform::text::TextHash,
                       platform::text::TextEqual>
        map;
    const auto& groups = irregularFormGroups();
    for (std::size_t g = 0; g < groups.size(); ++g)
      for (const auto& form : groups[g]) map[form].push_back(g);
    return map;
  }();
  return index;
}

const TextSet& variantStopWords() {
  static const TextSet words = {"a",  "i",  "an", "as", "at",  "be", "bee", "by", "do",
                                "go", "he", "hi", "if", "in",  "is", "it",  "me", "my",
                                "no", "of", "oh", "on", "or",  "ox", "so",  "to", "up",
                                "us", "we", "ye", "am", "are", "was"};
  return words;
}

Characters characters(std::string_view text) { return platform::text::graphemes(text); }

bool isOneOf(const std::string& character, std::string_view letters) {
  for (char letter : letters)
    if (textEquals(character, std::string_view(&letter, 1))) return true;
  return false;
}

bool isVowel(const std::string& character) { return isOneOf(character, "aeiou"); }

// Suffix tests compare whole characters: "cafe" + U+0301 does not end in "e".
bool endsWith(const Characters& chars, std::string_view suffix) {
  if (chars.size() < suffix.size()) return false;
  const std::size_t start = chars.size() - suffix.size();
  for (std::size_t i = 0; i < suffix.size(); ++i)
    if (!textEquals(chars[start + i], suffix.substr(i, 1))) return false;
  return true;
}

std::string droppingLast(const Characters& chars, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i + count < chars.size(); ++i) out += chars[i];
  return out;
}

// "runn" -> "run", "stopp" -> "stop"; nothing for "see" or "ru".
std::optional<std::string> undoubledStem(const std::string& b) {
  const Characters chars = characters(b);
  const std::size_t n = chars.size();
  if (n < 2 || !textEquals(chars[n - 1], chars[n - 2]) || isVowel(chars[n - 1]))
    return std::nullopt;
  return droppingLast(chars, 1);
}

// "run" -> "runn", "visit" -> "visitt"; nothing for "play", "fix", "snow", "read" or "go".
std::optional<std::string> doubledFinalConsonantStem(const std::string& s) {
  const Characters chars = characters(s);
  const std::size_t n = chars.size();
  if (n < 3 || isVowel(chars[n - 3]) || !isVowel(chars[n - 2]) || isVowel(chars[n - 1]) ||
      isOneOf(chars[n - 1], "wxy"))
    return std::nullopt;
  return s + chars[n - 1];
}

TextSet inflectedForms(const std::string& s) {
  const Characters chars = characters(s);
  if (chars.size() < 2) return {s};
  TextSet forms{s};
  const bool sibilant = endsWith(chars, "s") || endsWith(chars, "x") || endsWith(chars, "z") ||
                        endsWith(chars, "ch") || endsWith(chars, "sh");
  if (endsWith(chars, "y") && !isVowel(chars[chars.size() - 2])) {
    const std::string withoutY = droppingLast(chars, 1);
    forms.insert(withoutY + "ies");
    forms.insert(withoutY + "ied");
    forms.insert(s + "ing");
  } else {
    forms.insert(s + (sibilant ? "es" : "s"));
  }
  if (endsWith(chars, "e")) {
    forms.insert(s + "d");
    forms.insert(droppingLast(chars, 1) + "ing");
  } else if (endsWith(chars, "y")) {
    // A stem such as "play" keeps only its "s" form.
  } else {
    forms.insert(s + "ed");
    forms.insert(s + "ing");
    if (const auto doubled = doubledFinalConsonantStem(s)) {
      forms.insert(*doubled + "ed");
      forms.insert(*doubled + "ing");
    }
  }
  return forms;
}

bool isWholeWordOnly(const Characters& chars) {
  if (chars.size() < 2) return true;
  for (const auto& c : chars)
    if (isOneOf(c, " -'") || textEquals(c, "\xE2\x80\x99")) return true;
  return false;
}

std::vector<std::string> stems(const std::string& w, const Characters& chars) {
  std::vector<std::string> found{w};
  const auto add = [&](std::string candidate) {
    if (platform::text::graphemeCount(candidate) >= 2) found.push_back(std::move(candidate));
  };
  const std::size_t n = chars.size();
  if (endsWith(chars, "ies") && n >= 5) add(droppingLast(chars, 3) + "y");
  if (endsWith(chars, "ied") && n >= 5) add(droppingLast(chars, 3) + "y");
  const auto addBase = [&](std::size_t suffixLength) {
    const std::string b = droppingLast(chars, suffixLength);
    add(b);
    add(b + "e");
    if (auto undoubled = undoubledStem(b)) add(std::move(*undoubled));
  };
  if (endsWith(chars, "ing") && n >= 5) addBase(3);
  if (endsWith(chars, "ed") && n >= 4) addBase(2);
  if (endsWith(chars, "es") && n >= 4) add(droppingLast(chars, 2));
  if (endsWith(chars, "s") && !endsWith(chars, "ss") && n >= 3) add(droppingLast(chars, 1));
  return found;
}

}  // namespace

// Far longer than any word, a Zalgo-decorated one or a sentence without spaces included. The
// rules split the headword into characters several times over, which a text of many kilobytes
// makes costly for nothing: it gets no other forms, like a phrase.
constexpr std::size_t kLongestInflectedHeadwordBytes = 4096;

TextSet wordFormVariants(std::string_view headword) {
  const std::string w =
      platform::text::trimmingWhitespacesAndNewlines(platform::text::lowercased(headword));
  if (w.empty()) return {};
  if (w.size() > kLongestInflectedHeadwordBytes) return {w};
  const Characters chars = characters(w);
  if (isWholeWordOnly(chars)) return {w};

  TextSet forms;
  for (const auto& stem : stems(w, chars)) forms.merge(inflectedForms(stem));

  // Groups are taken in table order, once: a group joins when it shares a form with the forms so
  // far, which include the groups that joined before it.
  const auto& groups = irregularFormGroups();
  const auto& index = groupsByForm();
  std::vector<bool> shares(groups.size(), false);
  const auto markGroupsOf = [&](const std::string& form) {
    if (const auto found = index.find(form); found != index.end())
      for (std::size_t g : found->second) shares[g] = true;
  };
  for (const auto& form : forms) markGroupsOf(form);
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (!shares[g]) continue;
    for (const auto& form : groups[g]) {
      markGroupsOf(form);
      forms.insert(form);
    }
  }

  const auto& stopWords = variantStopWords();
  for (auto it = forms.begin(); it != forms.end();)
    it = stopWords.contains(*it) && !textEquals(*it, w) ? forms.erase(it) : std::next(it);
  return forms;
}

}  // namespace vorn
