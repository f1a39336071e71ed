// The scene data block through the host's load and save states. The settings
// part is parsed and built by the format library; the envelope entries are
// read and written here, each envelope's own data by the envelope service.
#include "persist/instance_block.h"

#include <climits>
#include <string>

#include "core/services.h"
#include "persist/format/block_format.h"
#include "persist/instance_commit.h"
#include "persist/instance_storage.h"

namespace tintaro {

namespace {

// The host's read function as a byte source. A result other than the count
// asked for, fewer or more, means the data is not there.
class StateSource : public format::ByteSource {
  public:
    explicit StateSource(const LoadState &state) : state_(state) {}

    bool read(uint8_t *buffer, std::size_t count) override {
        if (count > INT32_MAX) return false;
        const auto asked = static_cast<int32_t>(count);
        const int32_t got = state_.read(state_.userData, reinterpret_cast<char *>(buffer), asked);
        if (got > 0) position_ += static_cast<std::size_t>(got < asked ? got : asked);
        return got == asked;
    }
    std::size_t position() const override { return position_; }

  private:
    const LoadState &state_;
    std::size_t position_ = 0;
};

// Reads the 19 envelope entries into new envelopes, each filled by the
// service's load. The load's result has no agreed meaning and is not read:
// an envelope the service could not fill is the service's concern. false,
// with every envelope made here destroyed, when the data ends or an envelope
// cannot be made (its data could then not be read past).
bool loadEnvelopes(StateSource &source, const LoadState &state, EnvelopeHandles &handles) {
    const EnvelopeService *envelopes = services.envelopes;
    const bool complete = forEachEnvelopeSlot([&](int slot) {
        uint8_t presence = 0;
        if (!source.read(&presence, 1)) return false;
        if (presence != 1) return true;
        // Without an envelope service none is made, so load is only reached with one.
        handles[slot] = newEnvelope();
        if (handles[slot] == nullptr) return false;
        envelopes->load(handles[slot], &state);
        return true;
    });
    if (!complete) destroyEnvelopes(handles);
    return complete;
}

void loadBlock(InstanceSettings &self, const LoadState &state) {
    StateSource source(state);
    SettingsData settings{};
    format::BlockLayout layout{};
    std::string error;
    if (!format::decodeBlockSettings(source, settings, layout, error)) return;
    if (layout == format::BlockLayout::legacy) {
        commitLegacySettings(settings, self);
        return;
    }
    EnvelopeHandles handles{};
    if (!loadEnvelopes(source, state, handles)) return;
    commitSettings(settings, handles, self);
}

void writeBytes(const SaveState &state, const std::vector<uint8_t> &bytes) {
    state.write(state.userData, reinterpret_cast<const char *>(bytes.data()),
                static_cast<int32_t>(bytes.size()));
}

} // namespace

void loadSettings(InstanceSettings &settings, const LoadState *state) {
    if (state != nullptr && state->mode == 0) loadBlock(settings, *state);
    settings.version = currentVersion;
}

void saveSettings(const InstanceSettings &settings, const SaveState *state) {
    if (state == nullptr || state->mode != 0) return;
    writeBytes(*state, format::encodeBlockSettings(captureFields(settings)));
    const EnvelopeService *envelopes = services.envelopes;
    forEachEnvelopeSlot([&](int slot) {
        void *envelope = settings.envelopes[slot].envelope;
        const bool present = envelope != nullptr && envelopes != nullptr;
        const char presence = present ? 1 : 0;
        state->write(state->userData, &presence, 1);
        if (present) envelopes->save(envelope, state);
    });
}

} // namespace tintaro
