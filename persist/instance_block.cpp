// The scene data block through the host's load and save states. The settings
// part and the envelope entries are the codec's; each envelope's own data is
// the envelope service's.
#include "persist/instance_block.h"

#include <climits>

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

// Each present envelope made new and filled by the service's load from the
// state. The load's result has no agreed meaning and is not read: an
// envelope the service could not fill is the service's concern. An envelope
// that cannot be made stops the entries (its data could not be read past).
class LoadedEnvelopes : public format::EnvelopeEntryReader {
  public:
    LoadedEnvelopes(const LoadState &state, EnvelopeHandles &handles)
        : state_(state), handles_(handles) {}

    bool read(int slot, base::Fault &) override {
        // Without an envelope service none is made, so load is only reached with one.
        handles_[slot] = newEnvelope();
        if (handles_[slot] == nullptr) return false;
        services.envelopes->load(handles_[slot], &state_);
        return true;
    }

  private:
    const LoadState &state_;
    EnvelopeHandles &handles_;
};

// The host's write function as a byte sink.
class StateSink : public format::ByteSink {
  public:
    explicit StateSink(const SaveState &state) : state_(state) {}
    void write(const uint8_t *bytes, std::size_t count) override {
        state_.write(state_.userData, reinterpret_cast<const char *>(bytes),
                     static_cast<int32_t>(count));
    }

  private:
    const SaveState &state_;
};

// Each present envelope written by the service's save to the state.
class SavedEnvelopes : public format::EnvelopeEntryWriter {
  public:
    SavedEnvelopes(const InstanceSettings &settings, const SaveState &state)
        : settings_(settings), state_(state) {}

    bool present(int slot) const override {
        return settings_.envelopes[slot].envelope != nullptr && services.envelopes != nullptr;
    }
    void write(int slot, format::ByteSink &) override {
        services.envelopes->save(settings_.envelopes[slot].envelope, &state_);
    }

  private:
    const InstanceSettings &settings_;
    const SaveState &state_;
};

void loadBlock(InstanceSettings &self, const LoadState &state) {
    StateSource source(state);
    SettingsData settings{};
    format::BlockLayout layout{};
    base::Fault fault;
    if (!format::decodeBlockSettings(source, settings, layout, fault)) return;
    if (layout == format::BlockLayout::legacy) {
        commitLegacySettings(settings, self);
        return;
    }
    EnvelopeHandles handles{};
    LoadedEnvelopes envelopes(state, handles);
    if (!format::decodeEnvelopeEntries(source, envelopes, fault)) {
        destroyEnvelopes(handles);
        return;
    }
    commitSettings(settings, handles, self);
}

} // namespace

void loadSettings(InstanceSettings &settings, const LoadState *state) {
    if (state != nullptr && state->mode == 0) loadBlock(settings, *state);
    settings.version = currentVersion;
}

void saveSettings(const InstanceSettings &settings, const SaveState *state) {
    if (state == nullptr || state->mode != 0) return;
    StateSink sink(*state);
    const std::vector<uint8_t> fields = format::encodeBlockSettings(captureFields(settings));
    sink.write(fields.data(), fields.size());
    SavedEnvelopes envelopes(settings, *state);
    format::encodeEnvelopeEntries(sink, envelopes);
}

} // namespace tintaro
