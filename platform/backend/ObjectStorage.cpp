#include "platform/backend/ObjectStorage.h"

namespace platform::backend {

ObjectStorage BackendClient::storage() { return ObjectStorage(shared_from_this()); }

}  // namespace platform::backend
