/*
 * Runs the white-box panel tests on a fake toolkit. SetUp calls the shader entry, then serves the
 * fake's table as the panel services, so that the interface entry opens its panel there. withPanel
 * and runPanel both end in openPanel, which hands the session to the toolkit before the entry is
 * called. The panel's state outlives an opening, so SetUp resets it for each test.
 */
#include "tests/panel/panel_fixture.h"

#include "host/services/info_messages.h"
#include "host/services/registry.h"
#include "module/slots.h"
#include "panel/panel_state.h"
#include "tests/support/envelopes.h"
#include "tests/support/scripted_editor.h"

namespace tintaro::test {

void PanelTest::SetUp() {
    InstanceTest::SetUp();
    ShaderOps ops{};
    ASSERT_EQ(shaderEntry(1, host::enterWith(test::testHost()), &ops, nullptr), 0);
    test::testHost().registry.serve(GLOBAL_PANEL_SERVICES, &toolkit.table());
    test::testHost().messages.setPrinted(false);
    test::testHost().messages.clearRecorded();
    host::clearScriptedEdits();
    test::testHost().envelopes.setEditor(host::scriptedEditor);
    // The state kept between openings starts as at module load.
    panel::PanelState &s = panel::state;
    s.currentSpectrum = s.hsvMode = s.editAlpha = s.copySource = 0;
    std::snprintf(s.presetPath, sizeof s.presetPath, "*.tnx");
}

void PanelTest::TearDown() {
    // The registry holds a pointer into this fixture's toolkit, which dies with the test, so the
    // default services go back first.
    test::testHost().restoreDefaultServices();
    test::testHost().envelopes.setEditor({});
    host::clearScriptedEdits();
    EXPECT_FALSE(toolkit.panelAlive()) << "panel left open";
    InstanceTest::TearDown();
}

int32_t PanelTest::openPanel(ShaderInstance &instance, std::function<int32_t()> session) {
    toolkit.session = std::move(session);
    return interfaceEntry(1, host::enterWith(test::testHost()), &instance, nullptr);
}

void PanelTest::runPanel(ShaderInstance &instance, int32_t result,
                         const std::function<void()> &session) {
    openPanel(instance, [&] {
        session();
        return result;
    });
}

void PanelTest::withPanel(const std::function<void()> &session) {
    runPanel(newInstance(), 0, session);
}

InstanceSettings &PanelTest::work() { return *panel::state.workRecord; }

FakeControl &PanelTest::row(int point, RowKind kind) {
    // Row controls follow the first 26: row(2, hsv) is control 26 + 6 * 2 + 2 = 40.
    constexpr std::size_t tableControls = 26, rowControls = 6;
    return *toolkit.controls.at(tableControls + rowControls * point + kind);
}

} // namespace tintaro::test
