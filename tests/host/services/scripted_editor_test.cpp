// The envelope service's edit slot, its replaceable editor, and the tests'
// scripted editor.
#include <gtest/gtest.h>

#include "host/services/envelope_service.h"
#include "host/services/host_services.h"
#include "tests/support/envelopes.h"
#include "tests/support/scripted_editor.h"

namespace {

using namespace tintaro::host;
using tintaro::test::ScopedEnvelope;
using tintaro::test::valueAt;

// The editor is set on the shared test host, and the queue and call log are reached through free
// functions, so all three outlast a single test. Clearing them on both sides keeps leftover edits
// from reaching the next test, and TearDown leaves the host with no editor.
class ScriptedEditor : public ::testing::Test {
  protected:
    void SetUp() override {
        clearScriptedEdits();
        tintaro::test::testHost().envelopes.setEditor(scriptedEditor);
    }
    void TearDown() override {
        clearScriptedEdits();
        tintaro::test::testHost().envelopes.setEditor({});
    }
    EnvelopeDescriptor descriptor{nullptr, "Envelope: Edge Opacity", "Edge Opacity", 0, 100.0f, {}};
};

// A call that finds the queue empty is still logged, but with scripted false.
TEST_F(ScriptedEditor, WithNothingQueuedKeepsTheEnvelopeAsItIs) {
    ScopedEnvelope envelope({{0, 3}});
    EXPECT_EQ(envelopeService().edit(envelope.get(), &descriptor), scriptedKeepResult);
    EXPECT_EQ(envelope.record().keyCount, 1);
    ASSERT_EQ(editCalls().size(), 1u);
    EXPECT_FALSE(editCalls()[0].scripted);
}

TEST_F(ScriptedEditor, AppliesQueuedEditsInOrderAndReturnsTheirResults) {
    ScopedEnvelope envelope({{0, 3}, {1, 4}});
    // The leading true replaces the keys: the two old ones go and two new ones remain. At time 1,
    // halfway along the linear span from 10 at 0 to 30 at 2, the value is 20.
    queueScriptedEdit({true,
                       {{0, 10}, {2, 30, 0, 0, envelopeShapeLinear}},
                       envelopeBehaviorRepeat,
                       envelopeBehaviorLinear,
                       envelopeEditRestore});
    // The leading false adds to the keys already there, so 2 become 3. The new key at time 1 holds
    // the 20 that was interpolated before, so the value there stays the same.
    queueScriptedEdit({false, {{1, 20, 0, 0, envelopeShapeLinear}}, {}, {}, envelopeEditRemove});
    EXPECT_EQ(pendingScriptedEdits(), 2u);

    EXPECT_EQ(envelopeService().edit(envelope.get(), &descriptor), envelopeEditRestore);
    EXPECT_EQ(envelope.record().keyCount, 2);
    EXPECT_EQ(envelope.record().envWord1, envelopeBehaviorRepeat);
    EXPECT_EQ(envelope.record().envWord2, envelopeBehaviorLinear);
    EXPECT_EQ(valueAt(envelope.get(), 1), 20.0);

    EXPECT_EQ(envelopeService().edit(envelope.get(), &descriptor), envelopeEditRemove);
    EXPECT_EQ(envelope.record().keyCount, 3);
    EXPECT_EQ(valueAt(envelope.get(), 1), 20.0);
    EXPECT_EQ(pendingScriptedEdits(), 0u);
}

TEST_F(ScriptedEditor, LogsTheDescriptorOfEveryCall) {
    ScopedEnvelope envelope;
    // Even a default edit counts as queued, so the first call is logged as scripted. It uses up
    // the queue, and the second call is not.
    queueScriptedEdit({});
    envelopeService().edit(envelope.get(), &descriptor);
    envelopeService().edit(envelope.get(), nullptr);
    ASSERT_EQ(editCalls().size(), 2u);
    EXPECT_EQ(editCalls()[0].envelope, envelope.get());
    EXPECT_EQ(editCalls()[0].title, "Envelope: Edge Opacity");
    EXPECT_EQ(editCalls()[0].name, "Edge Opacity");
    EXPECT_EQ(editCalls()[0].scale, 100.0f);
    EXPECT_TRUE(editCalls()[0].scripted);
    // The null descriptor of the second call is logged with an empty title.
    EXPECT_EQ(editCalls()[1].title, "");
    EXPECT_FALSE(editCalls()[1].scripted);
}

TEST_F(ScriptedEditor, AnotherEditorOrNoneCanTakeItsPlace) {
    ScopedEnvelope envelope;
    EnvelopeDescriptor *seen = nullptr;
    // The lambda holds references to locals of this test, so it must be replaced before they go
    // out of scope.
    tintaro::test::testHost().envelopes.setEditor([&](void *handle, EnvelopeDescriptor *given) {
        seen = given;
        tintaro::test::testHost().envelopes.addKey(handle, {5, 5});
        return 42;
    });
    // The editor's result comes back unchanged, and the one key is the one it added to an empty
    // envelope.
    EXPECT_EQ(envelopeService().edit(envelope.get(), &descriptor), 42);
    EXPECT_EQ(seen, &descriptor);
    EXPECT_EQ(envelope.record().keyCount, 1);
    EXPECT_TRUE(editCalls().empty());

    tintaro::test::testHost().envelopes.setEditor(
        {}); // none: nothing changes, and the envelope is kept
    EXPECT_EQ(envelopeService().edit(envelope.get(), &descriptor), envelopeEditKeep);
    EXPECT_EQ(envelope.record().keyCount, 1);
    EXPECT_TRUE(editCalls().empty());

    tintaro::test::testHost().envelopes.setEditor(scriptedEditor);
    EXPECT_EQ(envelopeService().edit(envelope.get(), &descriptor), scriptedKeepResult);
    // The scripted editor does the logging itself, so the two calls made without it left no entry
    // and this is the first.
    EXPECT_EQ(editCalls().size(), 1u);
}

} // namespace
