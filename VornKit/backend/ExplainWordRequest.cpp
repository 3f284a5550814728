#include "VornKit/backend/ExplainWordRequest.h"

namespace vorn {

void ExplainWordRequest::toJSON(platform::json::Writer& w) const {
  w.field("word", word);
  w.field("sentence", sentence);
}

}  // namespace vorn
