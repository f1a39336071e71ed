// Key records for the envelope service's addKey, made from stored key fields.
#pragma once

#include "core/host_abi.h"
#include "core/settings_model.h"

namespace tintaro::format {

// A key record allocated as addKey expects (calloc(1, keyRecordSize)) and
// filled with the six stored fields; null when memory runs out. The caller
// owns it until it hands it to addKey.
KeyRecord *newKeyRecord(const EnvelopeKeyData &data);

} // namespace tintaro::format
