// The toolkit's envelope editor behind the envelope service's edit slot.
#include <gtest/gtest.h>

#include "host/services/envelope_service.h"
#include "host/services/host_services.h"
#include "host/toolkit/envelope_editor.h"
#include "host/toolkit/toolkit.h"
#include "tests/host/toolkit/sample_panel.h"
#include "tests/support/envelopes.h"

namespace {

using namespace tintaro::host;
using tintaro::test::chainOf;
using tintaro::test::envelopeBytes;
using tintaro::test::ScopedEnvelope;

// The envelope service lives in the shared test host, so the session's editor is put into its edit
// slot before a test and taken out after it. The tests reach the editor through envelopeService(),
// as a caller would, and judge it by the envelope's records afterwards. The starting envelope has
// two keys, (0, 0) and (1, 10).
class EnvelopeEditor : public ::testing::Test {
  protected:
    void SetUp() override {
        tintaro::test::testHost().envelopes.setEditor(tintaro::test::session().envelopeEditor());
    }
    // The host outlives the fixture, so both the editor and the last script are dropped here;
    // otherwise a later test would run with them.
    void TearDown() override {
        tintaro::test::testHost().envelopes.setEditor({});
        EXPECT_TRUE(tintaro::test::session().use(nullptr));
    }
    // Edits envelope through the service, the editor driven by steps.
    int32_t edit(const std::string &steps) {
        // A script that does not parse is reported with its message here, as the session then
        // keeps the front end it had.
        const Result<void> used = tintaro::test::useScript(steps, "edit");
        EXPECT_TRUE(used) << describe(used.error());
        return envelopeService().edit(envelope.get(), &descriptor);
    }
    // The chain is walked again on each call, as an edit can add, delete or reorder keys. An index
    // past the end throws from at() instead of reading a wrong record.
    const KeyRecord &key(std::size_t i) { return *chainOf(envelope.get()).at(i); }

    EnvelopeDescriptor descriptor{nullptr, "Envelope: Edge Opacity", "Edge Opacity", 0, 100.0f, {}};
    ScopedEnvelope envelope{{{0, 0}, {1, 10}}};
};

TEST_F(EnvelopeEditor, OkKeepsTheEditsCancelAndRemoveLeaveTheEnvelope) {
    const std::vector<uint8_t> before = envelopeBytes(envelope.get());
    struct Case {
        const char *closing;
        int32_t result;
    };
    // The order of the cases matters: the three that must leave the envelope alone run first,
    // since "ok" changes it and before would no longer match.
    for (const Case &c :
         {Case{"cancel", envelopeEditRestore}, Case{"key escape", envelopeEditRestore},
          Case{"click Remove", envelopeEditRemove}, Case{"ok", 1}}) {
        // A double click on empty ground adds a key.
        EXPECT_EQ(edit(std::string("doubleclick 270 190\n") + c.closing), c.result) << c.closing;
        EXPECT_EQ(tintaro::test::session().lastRun().reason(), "");
        if (c.result != 1) {
            EXPECT_EQ(envelopeBytes(envelope.get()), before) << c.closing;
        }
    }
    // One key more than the two at the start: the double clicks of the three discarded runs left
    // nothing behind.
    ASSERT_EQ(envelope.record().keyCount, 3);
    // The new key lies in time between those at 0 and 1, so it is number 1 in the chain. The
    // ranges are loose because its place comes from pixels.
    EXPECT_GT(key(1).keyReal1, 0.3);
    EXPECT_LT(key(1).keyReal1, 0.7);
    EXPECT_LT(key(1).keyReal2, 2.0) << "added where the double click was: low on the graph";
}

TEST_F(EnvelopeEditor, IsTitledWithTheDescriptorsTitle) {
    // The script has no closing step, so the run fails and its reason names the panel left open.
    // That is how the title can be read from outside.
    EXPECT_EQ(edit("click 1 1"), envelopeEditRestore);
    EXPECT_NE(tintaro::test::session().lastRun().reason().find("\"Envelope: Edge Opacity\""),
              std::string::npos)
        << tintaro::test::session().lastRun().reason();
}

TEST_F(EnvelopeEditor, DraggingAKeyMovesItInTimeAndValue) {
    // Left is earlier and down is lower, so the key at (1, 10) must lose both time and value.
    EXPECT_EQ(edit("drag Curve item 1 by -100 60\nok"), 1);
    ASSERT_EQ(envelope.record().keyCount, 2);
    EXPECT_LT(key(1).keyReal1, 0.9);
    EXPECT_GT(key(1).keyReal1, 0.5);
    EXPECT_LT(key(1).keyReal2, 8.0);
    // Dragged past its neighbour, a key stops in time: the order holds.
    EXPECT_EQ(edit("drag Curve item 1 by -600 0\nok"), 1);
    // Both keys must still be there: a drag that runs into a neighbour neither merges with it nor
    // replaces it.
    ASSERT_EQ(envelope.record().keyCount, 2);
    EXPECT_GT(key(1).keyReal1, key(0).keyReal1);
}

TEST_F(EnvelopeEditor, TheSelectedKeyIsDeletedByKeyOrButton) {
    // Deleting item 0 leaves the key that was at time 1, which then becomes item 0 for the second
    // script. Deleting that too shows that an envelope may end up without keys.
    EXPECT_EQ(edit("click Curve item 0\nkey delete\nok"), 1);
    ASSERT_EQ(envelope.record().keyCount, 1);
    EXPECT_EQ(key(0).keyReal1, 1.0);
    EXPECT_EQ(edit("click Curve item 0\nclick \"Delete Key\"\nok"), 1);
    EXPECT_EQ(envelope.record().keyCount, 0);
}

TEST_F(EnvelopeEditor, FieldsEditTheSelectedKeyAndTheBehaviours) {
    // Tab stores the typed number and moves to the next field, so one click on Tension fills three
    // fields in a row. Enter in the third stores it without closing the panel, as the clicks after
    // it still work.
    EXPECT_EQ(edit("click Curve item 1\nclick Shape item 1\n"
                   "click Tension\ntype 0.5\nkey tab\ntype -0.25\nkey tab\ntype 0.3\nkey enter\n"
                   "click Before item 1\nclick After item 2\nok"),
              1);
    EXPECT_EQ(key(1).keyWord1, envelopeShapeLinear);
    EXPECT_DOUBLE_EQ(key(1).keyReal3, 0.5);
    EXPECT_DOUBLE_EQ(key(1).keyReal4, -0.25);
    EXPECT_EQ(key(1).keyWord2, 30) << "bias in hundredths";
    EXPECT_EQ(envelope.record().envWord1, envelopeBehaviorRepeat);
    EXPECT_EQ(envelope.record().envWord2, envelopeBehaviorLinear);
}

TEST_F(EnvelopeEditor, TypedTimesKeepKeysInOrderAndRefuseATakenTime) {
    // The other key is at time 1, so the typed time is refused and the key stays at 0; the panel
    // can still be closed with OK.
    EXPECT_EQ(edit("click Curve item 0\nclick Time\ntype 1\nkey enter\nok"), 1);
    EXPECT_EQ(key(0).keyReal1, 0.0) << "1 is taken";
    // Going from 0 to 2 passes the key at 1, so the moved key changes from number 0 to number 1.
    // The value typed next must follow it there.
    EXPECT_EQ(edit("click Curve item 0\nclick Time\ntype 2\nkey enter\nclick Value\ntype 7\n"
                   "key enter\nok"),
              1);
    ASSERT_EQ(envelope.record().keyCount, 2);
    EXPECT_EQ(key(0).keyReal1, 1.0);
    EXPECT_EQ(key(1).keyReal1, 2.0);
    EXPECT_EQ(key(1).keyReal2, 7.0) << "the moved key stays selected";
}

TEST_F(EnvelopeEditor, WithoutASelectedKeyItsFieldsTakeNoInput) {
    const std::vector<uint8_t> before = envelopeBytes(envelope.get());
    EXPECT_EQ(edit("click Tension\ntype 5\nkey enter"), 1)
        << "Enter, with no field taking it, is OK";
    EXPECT_EQ(envelopeBytes(envelope.get()), before);
}

// Opening, picking, deleting and keeping must each stay about linear in
// the keys (quadratic, this took minutes); bench/ times a million.
TEST_F(EnvelopeEditor, EditsAnEnvelopeOfManyKeys) {
    // 131072 keys in all. The fixture supplies the first two, so the loop begins at i = 2, with
    // time 2.002, after the key at 1.
    constexpr int count = 1 << 17;
    for (int i = 2; i < count; ++i)
        tintaro::test::testHost().envelopes.addKey(envelope.get(), {2 + i * 0.001, (i % 97) * 0.1});
    EXPECT_EQ(edit("click Curve item 1000\nclick \"Delete Key\"\nclick Curve item 90000\n"
                   "click Value\ntype 50\nkey enter\nok"),
              1);
    EXPECT_EQ(tintaro::test::session().lastRun().reason(), "");
    ASSERT_EQ(envelope.record().keyCount, count - 1);
    const std::vector<const KeyRecord *> keys = chainOf(envelope.get());
    ASSERT_EQ(keys.size(), std::size_t{count - 1});
    // The values added are at most 9.6 (96 * 0.1) and the fixture's at most 10, so 50 can come
    // only from the edit. Finding it once shows that a single key was changed.
    int edited = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        edited += keys[i]->keyReal2 == 50.0 ? 1 : 0;
        if (i > 0) {
            ASSERT_LT(keys[i - 1]->keyReal1, keys[i]->keyReal1) << i;
        }
    }
    EXPECT_EQ(edited, 1);
}

TEST_F(EnvelopeEditor, WithoutAnEditorTheEnvelopeIsKeptAsItIs) {
    tintaro::test::testHost().envelopes.setEditor({});
    const std::vector<uint8_t> before = envelopeBytes(envelope.get());
    EXPECT_EQ(envelopeService().edit(envelope.get(), &descriptor), envelopeEditKeep);
    EXPECT_EQ(envelopeBytes(envelope.get()), before);
}

TEST(EnvelopeDraft, ShowsTheCurveTheServiceEvaluates) {
    ScopedEnvelope envelope({{0, 1, 0.2, -0.3, envelopeShapeTcb, 40},
                             {1, 5},
                             {2.5, -2, 0, 0, envelopeShapeTcb, 0},
                             {3, 4, 0, 0, envelopeShapeStepped}},
                            envelopeBehaviorRepeat, envelopeBehaviorLinear);
    // The draft is filled by hand, field by field from the records, so that the test compares the
    // two evaluations and not a conversion.
    toolkit::EnvelopeDraft draft;
    for (const KeyRecord *key : chainOf(envelope.get()))
        draft.keys.push_back({key->keyReal1, key->keyReal2, key->keyReal3, key->keyReal4,
                              key->keyWord1, key->keyWord2});
    draft.preBehavior = envelopeBehaviorRepeat;
    draft.postBehavior = envelopeBehaviorLinear;
    // The range reaches past the first key (0) and the last (3), so both behaviours are evaluated
    // too. With this step no sample falls on a key.
    for (double t = -2; t <= 5; t += 0.37)
        EXPECT_DOUBLE_EQ(draft.valueAt(t), tintaro::test::valueAt(envelope.get(), t)) << t;
    EXPECT_EQ(draft.addKey(1, 3), -1) << "a key is there";
    // The result is the new key's index: 0.5 goes between the keys at 0 and 1.
    EXPECT_EQ(draft.addKey(0.5, 3), 1);
}

} // namespace
