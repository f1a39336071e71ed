/*
 * Builds a zero-filled key record and copies the six stored fields into it, so that whatever else
 * the record holds starts as zero bytes.
 */
#include "persist/format/key_record.h"

#include <cstdlib>

namespace tintaro::format {

KeyRecord *newKeyRecord(const EnvelopeKeyData &data) {
    auto *key = static_cast<KeyRecord *>(std::calloc(1, keyRecordSize));
    if (key == nullptr) return nullptr;
    key->keyWord1 = data.keyWord1;
    key->keyReal1 = data.keyReal1;
    key->keyReal2 = data.keyReal2;
    key->keyReal3 = data.keyReal3;
    key->keyReal4 = data.keyReal4;
    key->keyWord2 = data.keyWord2;
    return key;
}

} // namespace tintaro::format
