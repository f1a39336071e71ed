// White-box fixture: the module's code linked in, the host's envelope service
// in place, and checks that a record is unchanged and nothing leaked.
#pragma once

#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "core/settings_model.h"
#include "module/instance.h"

namespace tintaro::test {

// Everything a load or a preset may change: the persisted values (as preset
// bytes, envelope contents included) and which key and envelope storage the
// record holds.
struct RecordSnapshot {
    std::vector<uint8_t> settings;
    int32_t version;
    std::vector<const MorphKey *> keys;
    std::array<void *, envelopeSlotCount> envelopes;
    std::array<EnvelopeDescriptor *, envelopeSlotCount> descriptors;
    bool operator==(const RecordSnapshot &) const = default;
};
RecordSnapshot snapshot(const ShaderInstance &record);
void PrintTo(const RecordSnapshot &shot, std::ostream *out);

// The value of an envelope at a handful of times inside and outside its keys.
std::vector<double> sampleCurve(void *envelope);

class InstanceTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A new instance destroyed at tear-down.
    ShaderInstance &newInstance();
    // A new instance holding settings (through applySettings).
    ShaderInstance &instanceWith(const SettingsData &settings);

  private:
    std::vector<void *> instances_;
    std::size_t envelopesBefore_ = 0;
};

} // namespace tintaro::test
