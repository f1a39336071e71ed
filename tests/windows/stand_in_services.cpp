// Minimal host services for the Windows test host, in plain C++.
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "tests/windows/windows_host.h"

namespace tintaro::test {

// Supplies the three service tables that a loaded module can ask for by name: render memory,
// envelopes and info messages. lookup picks the table unless the hidden flags conceal it, and the
// module then calls through its function pointers. Envelope keys enter through addKey and leave
// through freeKeys, which keeps each record's keyCount and the global tally in step with the
// lists. The state is file-level and unlocked, so tests see the effect of earlier calls through
// the counters and the last error. Saving and loading run over byte vectors instead of files.
Hidden hidden;

namespace {

// ---- Render memory ----

std::map<std::string, std::unique_ptr<unsigned char[]>> blocks;
// Counts accepted requests only. Nothing erases from blocks, so a name stays taken until the
// process ends.
int creates = 0;

void *findBlock(const char *name) {
    const auto found = blocks.find(name);
    return found == blocks.end() ? nullptr : found->second.get();
}

void *createBlock(const char *name, int32_t bytes) {
    // A taken name yields null, not the existing block, so a caller that wants to share a block
    // has to try findBlock first.
    if (bytes <= 0 || blocks.count(name) != 0) return nullptr;
    ++creates;
    // Filled with a pattern: the module must not rely on zeroed blocks.
    auto block = std::make_unique<unsigned char[]>(static_cast<std::size_t>(bytes));
    std::memset(block.get(), 0x5a, static_cast<std::size_t>(bytes));
    return (blocks[name] = std::move(block)).get();
}

// Slots are filled by position; the null ones have no implementation behind them and must not be
// called.
const RenderMemoryService renderMemory = {nullptr, nullptr,   nullptr,
                                          nullptr, findBlock, createBlock};

// ---- Envelopes: the record the module reads, then nothing of the host's own ----

int envelopeCount = 0;
// Counts keys linked into envelopes. A key from newKey is not included until addKey takes it.
int keyCount = 0;

EnvelopeRecord &recordOf(void *envelope) { return *static_cast<EnvelopeRecord *>(envelope); }

void freeKeys(EnvelopeRecord &record) {
    for (KeyRecord *key = record.firstKey; key != nullptr;) {
        // Read before the free, because the link lives inside the block being released.
        KeyRecord *next = key->next;
        std::free(key); // keys of any origin are calloc'd blocks of the shared C runtime
        --keyCount;
        key = next;
    }
    // Leaves the record as a valid empty envelope, which copyEnvelope and loadEnvelope then
    // refill.
    record.firstKey = nullptr;
    record.keyCount = 0;
}

void *createEnvelope(int32_t *word) {
    // The word passed in must be 0; any other value is refused with null.
    if (word == nullptr || *word != 0) return nullptr;
    ++envelopeCount;
    return new EnvelopeRecord{};
}

void destroyEnvelope(void *envelope) {
    // The keys go first, since the head of their list is stored in the record deleted next.
    freeKeys(recordOf(envelope));
    delete static_cast<EnvelopeRecord *>(envelope);
    --envelopeCount;
}

// Takes ownership of key and inserts it after the keys of equal or earlier time.
int32_t addKey(void *envelope, KeyRecord *key) {
    if (key == nullptr) return 1;
    ++keyCount;
    // Points at the pointer to be rewritten, so inserting at the head needs no separate case. With
    // keys at 0, 1 and 1, a new key at 1 goes last and one at 0.5 goes second.
    KeyRecord **link = &recordOf(envelope).firstKey;
    while (*link != nullptr && (*link)->keyReal1 <= key->keyReal1)
        link = &(*link)->next;
    key->next = *link;
    *link = key;
    ++recordOf(envelope).keyCount;
    return 0;
}

// calloc zeroes the fields not set here and matches the free in freeKeys. The caller owns the key
// until addKey takes it.
KeyRecord *newKey(double time, double value) {
    auto *key = static_cast<KeyRecord *>(std::calloc(1, keyRecordSize));
    if (key == nullptr) std::abort();
    key->keyReal1 = time;
    key->keyReal2 = value;
    return key;
}

void copyEnvelope(void *source, void *destination) {
    // Without this check, freeKeys would destroy the very keys about to be copied.
    if (source == destination) return;
    EnvelopeRecord &target = recordOf(destination);
    freeKeys(target);
    const EnvelopeRecord &from = recordOf(source);
    target.envWord1 = from.envWord1;
    target.envWord2 = from.envWord2;
    target.envWord3 = from.envWord3;
    for (const KeyRecord *key = from.firstKey; key != nullptr; key = key->next)
        addKey(destination, newKey(key->keyReal1, key->keyReal2));
}

// Linear between keys, the end key's value outside them.
int32_t evaluateEnvelope(void *envelope, double time, double *value) {
    const KeyRecord *key = recordOf(envelope).firstKey;
    *value = 0;
    // An envelope without keys evaluates to 0 and still reports success.
    if (key == nullptr) return 0;
    if (time <= key->keyReal1) {
        *value = key->keyReal2;
        return 0;
    }
    for (; key->next != nullptr; key = key->next) {
        const KeyRecord *next = key->next;
        // Takes the first segment whose end reaches time, so at a shared time the earlier key
        // wins: with values 10 and 20 both at time 1, evaluating at 1 gives 10, and anything later
        // starts from 20.
        if (time <= next->keyReal1) {
            const double span = next->keyReal1 - key->keyReal1;
            // time is already past key, so share lies above 0 and at most 1. Keys (0, 10) and (4,
            // 30) at time 1 give share 0.25 and value 15.
            const double share = span > 0 ? (time - key->keyReal1) / span : 1.0;
            *value = key->keyReal2 + (next->keyReal2 - key->keyReal2) * share;
            return 0;
        }
    }
    *value = key->keyReal2;
    return 0;
}

// Opens no editor and returns 1, the value addKey and loadEnvelope give on failure.
int32_t editEnvelope(void *, EnvelopeDescriptor *) { return 1; }

// Envelope data: int32 key count, the three words, then per key time and value
// as doubles; little-endian, field by field.
constexpr int32_t maxStoredKeys = 4096;

// A short read counts as failure, so a truncated field is not accepted.
bool readBytes(const LoadState *state, void *out, int32_t bytes) {
    return state->read(state->userData, static_cast<char *>(out), bytes) == bytes;
}

int32_t loadEnvelope(void *envelope, const LoadState *state) {
    int32_t count = 0;
    int32_t words[3] = {};
    // The count is checked before it sizes the vector below; 4096 passes and 4097 is refused.
    if (!readBytes(state, &count, 4) || count < 0 || count > maxStoredKeys) return 1;
    for (int32_t &word : words)
        if (!readBytes(state, &word, 4)) return 1;
    // All keys are read here before the envelope is touched, so a failed load leaves its old
    // contents intact, though the bytes read stay consumed.
    std::vector<KeySpec> keys(static_cast<std::size_t>(count));
    for (KeySpec &key : keys)
        if (!readBytes(state, &key.time, 8) || !readBytes(state, &key.value, 8)) return 1;
    EnvelopeRecord &record = recordOf(envelope);
    freeKeys(record);
    record.envWord1 = words[0];
    record.envWord2 = words[1];
    record.envWord3 = words[2];
    for (const KeySpec &key : keys)
        addKey(envelope, newKey(key.time, key.value));
    return 0;
}

int32_t saveEnvelope(void *envelope, const SaveState *state) {
    const EnvelopeRecord &record = recordOf(envelope);
    const auto put = [state](const void *field, int32_t bytes) {
        state->write(state->userData, static_cast<const char *>(field), bytes);
    };
    // This order must match loadEnvelope. Two keys take 16 + 2 * 16 = 48 bytes.
    put(&record.keyCount, 4);
    put(&record.envWord1, 4);
    put(&record.envWord2, 4);
    put(&record.envWord3, 4);
    for (const KeyRecord *key = record.firstKey; key != nullptr; key = key->next) {
        put(&key->keyReal1, 8);
        put(&key->keyReal2, 8);
    }
    return 0;
}

const EnvelopeService envelopeService = {
    nullptr,          createEnvelope, destroyEnvelope, copyEnvelope, nullptr, nullptr,
    evaluateEnvelope, editEnvelope,   loadEnvelope,    saveEnvelope, nullptr, addKey,
};

// ---- Info messages ----

std::vector<std::string> lastError;

void showInfo(const char *, const char *) {}
void showError(const char *line1, const char *line2) {
    // Replaces the previous error and stores two entries even for null lines, so an empty
    // lastError means no error since the last clear.
    lastError = {line1 != nullptr ? line1 : "", line2 != nullptr ? line2 : ""};
}

const InfoMessageService infoMessages = {showInfo, showError};

// ---- Memory states ----

struct Reader {
    // Held by reference, so the vector must outlive the reader.
    const std::vector<uint8_t> &bytes;
    std::size_t position = 0;
};

int32_t readChunk(void *userData, char *buffer, int32_t bytes) {
    auto &reader = *static_cast<Reader *>(userData);
    if (bytes <= 0) return 0;
    const std::size_t left = reader.bytes.size() - reader.position;
    // Clipping to what is left keeps position within the size, so the subtraction above cannot
    // wrap. With 10 bytes and position 8, a request for 4 copies and returns 2, and the next
    // returns 0.
    const std::size_t count = std::min(left, static_cast<std::size_t>(bytes));
    std::memcpy(buffer, reader.bytes.data() + reader.position, count);
    reader.position += count;
    return static_cast<int32_t>(count);
}

int32_t writeChunk(void *userData, const char *buffer, int32_t bytes) {
    if (bytes <= 0) return 0;
    static_cast<std::vector<uint8_t> *>(userData)->insert(
        static_cast<std::vector<uint8_t> *>(userData)->end(), buffer, buffer + bytes);
    return bytes;
}

} // namespace

void *lookup(const char *serviceName, int32_t useClient) {
    // A nonzero useClient is recorded as a failed check, but the lookup still goes on.
    if (useClient != 0) check(false, std::string("lookup of ") + serviceName + " with useClient 0");
    const std::string name = serviceName;
    // The flags are read on each call, so a test can change them between lookups; pointers already
    // handed out keep working.
    if (name == GLOBAL_RENDER_MEMORY && !hidden.renderMemory)
        return const_cast<RenderMemoryService *>(&renderMemory);
    if (name == GLOBAL_ENVELOPE_HANDLER && !hidden.envelopes)
        return const_cast<EnvelopeService *>(&envelopeService);
    if (name == GLOBAL_INFO_MESSAGES && !hidden.infoMessages)
        return const_cast<InfoMessageService *>(&infoMessages);
    return nullptr;
}

int renderMemoryCreates() { return creates; }
void *renderMemoryBlock(const char *name) { return findBlock(name); }

// Reaches the table directly, whatever hidden.envelopes says.
const EnvelopeService &envelopes() { return envelopeService; }

void *newEnvelope(const std::vector<KeySpec> &keys, int32_t preBehavior, int32_t postBehavior) {
    int32_t word = 0;
    void *envelope = createEnvelope(&word);
    for (const KeySpec &key : keys)
        addKey(envelope, newKey(key.time, key.value));
    // envWord3 keeps the value createEnvelope gave it.
    recordOf(envelope).envWord1 = preBehavior;
    recordOf(envelope).envWord2 = postBehavior;
    return envelope;
}

int liveEnvelopes() { return envelopeCount; }
int liveKeys() { return keyCount; }

std::vector<uint8_t> envelopeBytes(void *envelope) {
    std::vector<uint8_t> bytes;
    const SaveState state = {0, &bytes, writeChunk};
    saveEnvelope(envelope, &state);
    return bytes;
}

const std::vector<std::string> &errorLines() { return lastError; }
void clearErrors() { lastError.clear(); }

std::vector<uint8_t> saveInstance(const Module &module, void *instance, int32_t mode) {
    std::vector<uint8_t> bytes;
    const SaveState state = {mode, &bytes, writeChunk};
    // A failed save is recorded, and whatever was written up to then is still returned.
    check(module.ops.save(instance, &state) == 0, "save returns 0");
    return bytes;
}

int32_t loadInstance(const Module &module, void *instance, const std::vector<uint8_t> &bytes,
                     std::size_t *consumed, int32_t mode) {
    Reader reader{bytes};
    const LoadState state = {mode, &reader, readChunk};
    const int32_t result = module.ops.load(instance, &state);
    // Set even when load fails, so a test can see how far it read.
    if (consumed != nullptr) *consumed = reader.position;
    return result;
}

} // namespace tintaro::test
