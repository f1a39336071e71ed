/*
 * Turns a live record into a value that tests can compare, and runs each test between two counts
 * of live envelopes. SetUp points the shared services at the host's envelope service and takes the
 * first count; newInstance remembers what it makes, and TearDown destroys those instances before
 * it takes the second. sampleCurve reads through the same shared pointer, so a service that a test
 * swaps in answers it too.
 */
#include "tests/persist/instance_fixture.h"

#include "core/services.h"
#include "host/services/envelope_service.h"
#include "module/slots.h"
#include "persist/format/preset_format.h"
#include "persist/preset_instance.h"
#include "tests/support/envelopes.h"

namespace tintaro::test {

RecordSnapshot snapshot(const ShaderInstance &record) {
    SettingsData settings = captureSettings(record.settings);
    settings.version = 0; // kept on its own
    RecordSnapshot shot{format::encodePreset(settings), record.settings.version, {}, {}, {}};
    // Keys are kept by address, so a key replaced by an equal copy still makes two snapshots
    // differ.
    for (int i = 0; i < record.settings.morphKeyCount; ++i)
        shot.keys.push_back(record.settings.morphKeys[i]);
    for (int slot = 0; slot < envelopeSlotCount; ++slot) {
        shot.envelopes[slot] = record.settings.envelopes[slot].envelope;
        shot.descriptors[slot] = record.settings.envelopes[slot].descriptor;
    }
    return shot;
}

void PrintTo(const RecordSnapshot &shot, std::ostream *out) {
    *out << "version " << shot.version << ", " << shot.keys.size() << " keys, "
         << shot.settings.size() << " preset bytes, envelopes";
    for (void *envelope : shot.envelopes)
        *out << ' ' << envelope;
}

std::vector<double> sampleCurve(void *envelope) {
    static const double times[] = {-3.0, 0.0, 0.4, 1.0, 1.3, 2.75, 4.0, 9.5};
    std::vector<double> values;
    for (double time : times) {
        // A call that writes no value leaves -1 in the result instead of an indeterminate number.
        double value = -1;
        services.envelopes->evaluate(envelope, time, &value);
        values.push_back(value);
    }
    return values;
}

void InstanceTest::SetUp() {
    services.envelopes = &host::envelopeService();
    envelopesBefore_ = test::testHost().envelopes.liveCount();
}

void InstanceTest::TearDown() {
    for (void *instance : instances_)
        destroy(instance);
    services.envelopes = &host::envelopeService();
    EXPECT_EQ(test::testHost().envelopes.liveCount(), envelopesBefore_) << "envelopes leaked";
}

ShaderInstance &InstanceTest::newInstance() {
    void *instance = create();
    // ASSERT macros need a function returning void; this one returns a reference and so has to
    // throw.
    if (instance == nullptr) throw std::bad_alloc();
    instances_.push_back(instance);
    return *static_cast<ShaderInstance *>(instance);
}

ShaderInstance &InstanceTest::instanceWith(const SettingsData &settings) {
    ShaderInstance &record = newInstance();
    EXPECT_TRUE(applySettings(settings, record.settings));
    return record;
}

} // namespace tintaro::test
