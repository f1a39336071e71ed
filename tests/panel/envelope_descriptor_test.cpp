// The envelope editor's descriptors of the per-channel groups against the
// settings table: the title names the setting and the scale is its top.
#include <gtest/gtest.h>

#include <string>

#include "core/settings_table.h"
#include "panel/envelope_descriptors.h"

namespace {

using namespace tintaro;

TEST(EnvelopeDescriptors, NameAndScaleAreThoseOfTheirSetting) {
    for (const SettingField &field : settingFields) {
        if (field.envelopeGroup < 0) continue;
        SCOPED_TRACE(field.key);
        const EnvelopeDescriptor &descriptor =
            groupDescriptor(static_cast<EnvelopeGroup>(field.envelopeGroup));
        EXPECT_EQ(std::string(descriptor.name), field.name);
        EXPECT_EQ(std::string(descriptor.title), std::string("Envelope: ") + field.name);
        EXPECT_EQ(descriptor.scale, static_cast<float>(field.max));
    }
}

} // namespace
