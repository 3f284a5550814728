#include "VornKit/model/StarterPack.h"

namespace vorn {

StarterPack StarterPack::fromJSON(const platform::json::Object& o) {
  return StarterPack{
      .theme = o.required<std::string>("theme"),
      .subtitle = o.required<std::string>("subtitle"),
      .words = o.required<std::vector<StarterWord>>("words"),
  };
}

}  // namespace vorn
