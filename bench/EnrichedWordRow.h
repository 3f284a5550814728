#pragma once

// A fully enriched words row of about 1.3 kB, as the backend's listing returns them.

#include <cstdio>
#include <string>

#include "platform/foundation/Date.h"

namespace bench {

inline std::string enrichedWordRow(int n) {
  char id[40];
  std::snprintf(id, sizeof id, "6f1e0c9b-8a71-4b8e-9d6a-%012x", n);
  const std::string example =
      R"({"en":"The committee set the agenda for the next meeting well in advance.","zh":"委员会提前很久就定好了下次会议的议程。"})";
  const std::string created =
      platform::iso8601String(platform::Date::fromUnixTime(1714521600.0 + n));
  return std::string(R"({"id":")") + id +
         R"(","user_id":"0b4c3a52-7e9d-4b8e-9d6a-2f1e0c9b8a71","text":"word)" + std::to_string(n) +
         R"(","raw_text":"Word","original_sentence":"A sentence that holds the word as it was met.",)"
         R"("gist":"a list of things to be discussed at a meeting, or a plan","ipa_uk":"/əˈdʒendə/","ipa_us":"/əˈdʒendə/",)"
         R"("meanings":[{"pos":"n.","zh":"议程；议事日程","en":"a list of items to be discussed"},)"
         R"({"pos":"n.","zh":"（政治）纲领","en":"the underlying intentions of a person or group"}],)"
         R"("collocations":[{"en":"set the agenda","zh":"设定议程"},{"en":"hidden agenda","zh":"不可告人的目的"}],)"
         R"("example_sentences":[)" +
         example + "," + example + "," + example +
         R"(],)"
         R"("morphemes":[{"text":"ag","type":"root","gloss":"to do, to drive","root_key":"ag"},{"text":"enda","type":"suffix","gloss":"things to be"}],)"
         R"("status":"ready","ai_provider":"deepseek-chat","ai_generated_at":"2024-05-01T12:34:56.789Z",)"
         R"("created_at":")" +
         created + R"(","updated_at":")" + created + "\"}";
}

}  // namespace bench
