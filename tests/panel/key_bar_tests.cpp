// The key bar and the envelope buttons.
#include <cstring>

#include "persist/instance_storage.h"

#include "panel/panel_state.h"
#include "tests/panel/panel_cases.h"
#include "tests/panel/panel_fixture.h"
#include "tests/persist/faulty_envelopes.h"
#include "tests/persist/format/sample_settings.h"
#include "tests/support/envelopes.h"

namespace tintaro::test {
namespace {

class KeyBarTest : public PanelTest {
  protected:
    // An instance whose keys are told apart by position 0 of spectrum 11: key i holds 10 + i.
    ShaderInstance &keyedInstance(int count) {
        SettingsData settings = defaultSettings();
        // All keys start out identical and differ only in the tag written below.
        settings.keys.assign(count, defaultMorphKey());
        for (int i = 0; i < count; ++i)
            settings.keys[i].positions[11][0] = static_cast<uint8_t>(10 + i);
        return instanceWith(settings);
    }
    // The working copy's keys by their tags.
    static std::vector<int> tags() {
        std::vector<int> out;
        for (int i = 0; i < work().morphKeyCount; ++i)
            out.push_back(work().morphKeys[i]->positions[11][0] - 10);
        // Keys holding 10, 11 and 12 read as {0, 1, 2}. The tag is part of the key's data and
        // travels with it, so the list shows both the order and where a pasted key came from.
        return out;
    }
    void press(const char *label, int times = 1) {
        for (int i = 0; i < times; ++i)
            control(label).fire(0);
    }
};

TEST_F(KeyBarTest, KeyOperationsMoveAddDeleteCopyAndPaste) {
    for (const KeyBarCase &c : keyBarCases) {
        SCOPED_TRACE(c.name);
        // The copy source is kept from one panel to the next, so each case has to start from a
        // known one.
        panel::state.copySource = 0;
        // The checks run inside the session, since the working copy and the controls exist only
        // while the panel is open. The result 0 cancels it.
        runPanel(keyedInstance(c.keys), 0, [&] {
            for (const char *label : c.presses)
                press(label);
            EXPECT_EQ(tags(), c.tags);
            EXPECT_EQ(control("Key No.").text, c.display);
        });
    }
}

TEST_F(KeyBarTest, AddKeyAtTheLimitChangesNothing) {
    runPanel(keyedInstance(maxMorphKeys), 0, [&] {
        // With the list full the press must change neither the count nor the current key.
        press("Add Key");
        EXPECT_EQ(work().morphKeyCount, maxMorphKeys);
        EXPECT_EQ(panel::state.currentKey, 0);
        // Deleting one key makes room, so the next add succeeds and fills the list again. The
        // added key becomes the current one, at index 1 after the former current key 0.
        press("Del Key");
        press("Add Key");
        EXPECT_EQ(work().morphKeyCount, maxMorphKeys);
        EXPECT_EQ(panel::state.currentKey, 1);
    });
}

TEST_F(KeyBarTest, TheCopySourceOutlivesThePanelAndDynamicMorphTouchesNoKey) {
    runPanel(keyedInstance(3), 0, [&] {
        // Two steps on from key 0, so the copy remembers index 2.
        press(">", 2);
        press("Copy");
    });
    EXPECT_EQ(panel::state.copySource, 2);
    runPanel(keyedInstance(1), 0, [&] {
        press("Paste"); // index 2 is not held here
        EXPECT_EQ(tags(), std::vector<int>{0});
        // A copy by value, so the comparison below covers every byte of the key after the switch
        // is turned off.
        const MorphKey before = *work().morphKeys[0];
        control("Dynamic Morph").fire(0);
        EXPECT_EQ(work().dynamicMorph, 0);
        EXPECT_EQ(std::memcmp(&before, work().morphKeys[0], sizeof before), 0);
    });
}

TEST_F(KeyBarTest, EnvelopeButtonResults) {
    for (const EnvelopeResultCase &c : envelopeResultCases) {
        SCOPED_TRACE(c.name);
        ShaderInstance &instance = newInstance();
        if (c.existing) {
            envelopeOf(instance.settings, groupEdgeOpacity, 2).envelope = newEnvelope();
            // The held envelope gets one key with a known value, which lets a kept original be
            // told from an edited curve.
            test::testHost().envelopes.addKey(
                envelopeOf(instance.settings, groupEdgeOpacity, 2).envelope,
                {.time = 0, .value = heldValue});
        }
        // Edits and recorded calls would otherwise pile up over the cases, and the count of
        // exactly one call below would hold only for the first.
        host::clearScriptedEdits();
        host::queueScriptedEdit(editTo(editedValue, c.result));
        runPanel(instance, 1, [&] {
            // The channel is chosen before the button is pressed, because the button works on the
            // slot of the channel being shown. The result is looked for in slot 2 of the edge
            // opacity group.
            control("").fire(2);
            control("Edit ").fire(1); // alpha of channel 2: still its envelopes
            control("E", 1).fire(1);
            EXPECT_EQ(control("E", 1).integer, c.kept ? 1 : 0);
        });
        ASSERT_EQ(host::editCalls().size(), 1u);
        EXPECT_EQ(host::editCalls()[0].title, "Envelope: Edge Opacity");
        EXPECT_EQ(host::editCalls()[0].panelServices, &toolkit.table());
        void *envelope = envelopeOf(instance.settings, groupEdgeOpacity, 2).envelope;
        // The panel was closed with OK, so the instance itself must show whether the envelope was
        // kept, in agreement with the button.
        ASSERT_EQ(envelope != nullptr, c.kept);
        if (envelope != nullptr) {
            EXPECT_EQ(sampleCurve(envelope)[1], c.value);
        }
    }
}

TEST_F(KeyBarTest, AnEnvelopeThatCannotBeMadeLeavesTheSlotEmptyAndTheButtonOff) {
    runPanel(newInstance(), 1, [&] {
        // Replaced only once the panel is open. Earlier, the failing create could prevent the
        // working copy instead of the new morph envelope.
        services.envelopes = &faultyEnvelopes({.create = 0});
        control("Morph Envelope").fire(1);
        EXPECT_EQ(control("Morph Envelope").integer, 0);
        EXPECT_EQ(work().envelopes[morphSlot].envelope, nullptr);
        // With no envelope to edit, the editor must not be opened at all.
        EXPECT_TRUE(host::editCalls().empty());
    });
}

TEST_F(KeyBarTest, WithoutABackupARestoreKeepsTheEdits) {
    ShaderInstance &instance = newInstance();
    instance.settings.envelopes[morphSlot].envelope = newEnvelope();
    test::testHost().envelopes.addKey(instance.settings.envelopes[morphSlot].envelope,
                                      {.time = 0, .value = 1});
    // The editor changes the value from 1 to 2 and then asks for the old curve to be restored.
    host::queueScriptedEdit(editTo(2, envelopeEditRestore));
    runPanel(instance, 1, [&] {
        services.envelopes = &faultyEnvelopes({.create = 0}); // the backup
        control("Morph Envelope").fire(1);
        EXPECT_EQ(control("Morph Envelope").integer, 1);
    });
    // With no backup to go back to, the edited value 2 stays and the envelope is kept instead of
    // being lost.
    EXPECT_EQ(sampleCurve(instance.settings.envelopes[morphSlot].envelope)[1], 2);
}

} // namespace
} // namespace tintaro::test
