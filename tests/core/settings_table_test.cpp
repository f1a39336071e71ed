// The table of the settings against the settings model it describes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/settings_table.h"

namespace {

using namespace tintaro;

// Walks the rows of settingFields and holds them against what they describe: the values of a new
// instance, the byte layout of SavedFields, and each row's own limits, names and envelope key.
// withValue turns a row into a typed reference, from which the tests read a value and placeOf
// takes an address; sizeOf supplies the widths for the layout check. The tests share no changing
// state, so their order does not matter.
std::size_t sizeOf(Storage storage) {
    switch (storage) {
    case Storage::uint8:
        return 1;
    case Storage::int32:
        return 4;
    case Storage::float64:
        return 8;
    case Storage::morphKey:
        return sizeof(MorphKey);
    }
    return 0;
}

// Where field starts in a SavedFields and how many bytes it spans.
std::pair<std::size_t, std::size_t> placeOf(const SettingField &field) {
    static const SavedFields fields{};
    const auto *base = reinterpret_cast<const unsigned char *>(&fields);
    // Channel 0 marks the start of a per-channel array. The lambda takes a reference because a
    // copy's address would say nothing about the place in fields.
    const auto *start = withValue(field, fields, 0, [](const auto &value) {
        return reinterpret_cast<const unsigned char *>(&value);
    });
    const std::size_t count = perChannel(field) ? channelCount : 1;
    return {static_cast<std::size_t>(start - base), count * sizeOf(storageOf(field))};
}

TEST(SettingsTable, DefaultsAreThoseOfANewInstance) {
    const SettingsData defaults = defaultSettings();
    for (const SettingField &field : settingFields) {
        for (int i = 0; i < (perChannel(field) ? channelCount : 1); ++i) {
            SCOPED_TRACE(std::string(field.key) + " channel " + std::to_string(i));
            withValue(field, defaults, i, [&](const auto &value) {
                // A morph key has no single number to compare and would not convert to double, so
                // its bytes are held against a zeroed key.
                if constexpr (std::is_same_v<std::remove_cvref_t<decltype(value)>, MorphKey>) {
                    const MorphKey zero{};
                    EXPECT_EQ(std::memcmp(&value, &zero, sizeof zero), 0);
                } else {
                    // With defaultOwnChannel set, channel 3 must hold 3; otherwise every channel
                    // holds the row's default.
                    EXPECT_EQ(static_cast<double>(value),
                              field.defaultOwnChannel ? i : field.defaultValue);
                }
            });
        }
    }
}

// Rows in stored order, with nothing between them but alignment: a field of
// SavedFields without a row shows as a gap.
TEST(SettingsTable, HasARowForEverySavedFieldInStoredOrder) {
    std::size_t end = 0;
    for (const SettingField &field : settingFields) {
        SCOPED_TRACE(field.key);
        const auto [offset, bytes] = placeOf(field);
        const std::size_t align = std::min<std::size_t>(sizeOf(storageOf(field)), alignof(double));
        // A morph key is made of bytes and follows without padding; the others round up to their
        // width: after 13 bytes, a four-byte field starts at 16.
        EXPECT_EQ(offset,
                  storageOf(field) == Storage::morphKey ? end : (end + align - 1) / align * align);
        // Continues from the real offset, so that one misplaced row does not make all later ones
        // fail.
        end = offset + bytes;
    }
    EXPECT_EQ((end + alignof(SavedFields) - 1) / alignof(SavedFields) * alignof(SavedFields),
              sizeof(SavedFields));
}

TEST(SettingsTable, RowsAgreeWithThemselves) {
    std::set<std::string> keys;
    for (const SettingField &field : settingFields) {
        SCOPED_TRACE(field.key);
        EXPECT_TRUE(keys.insert(field.key).second) << "key given twice";
        EXPECT_LE(field.min, field.max);
        EXPECT_LE(field.min, field.defaultValue);
        EXPECT_GE(field.max, field.defaultValue);
        EXPECT_EQ(field.form == Form::key, storageOf(field) == Storage::morphKey);
        EXPECT_EQ(field.form == Form::real, storageOf(field) == Storage::float64);
        if (field.form == Form::flag) {
            EXPECT_TRUE(field.min == 0 && field.max == 1);
        }
        if (field.form != Form::named) {
            EXPECT_TRUE(field.names.empty());
            continue;
        }
        // Asserted, not expected: the count below reads through this pointer up to its closing
        // null.
        ASSERT_NE(field.choices, nullptr);
        ASSERT_NE(field.noun, nullptr);
        EXPECT_EQ(field.min, 0);
        // Values count from 0, so five names need a maximum of 4.
        EXPECT_EQ(field.max, static_cast<double>(field.names.size() - 1));
        std::size_t choices = 0;
        while (field.choices[choices] != nullptr)
            ++choices;
        EXPECT_EQ(choices, field.names.size()) << "a panel spelling for every name";
    }
    for (int g = 0; g < groupMorph; ++g) {
        SCOPED_TRACE(g);
        bool found = false;
        for (const SettingField &field : settingFields) {
            if (field.envelopeGroup != g) continue;
            EXPECT_FALSE(found) << "one field per envelope group";
            found = true;
            EXPECT_TRUE(perChannel(field));
            EXPECT_EQ(std::string(field.envelopeKey), std::string(field.key) + "Envelope");
            EXPECT_EQ(channelEnvelopeKeys[static_cast<std::size_t>(g)], field.envelopeKey);
        }
        EXPECT_TRUE(found);
    }
}

} // namespace
