#include "VornKit/backend/IsoTimestampFormatter.h"

namespace vorn {

const IsoTimestampFormatter& isoTimestampFormatter() {
  static const IsoTimestampFormatter formatter;
  return formatter;
}

}  // namespace vorn
