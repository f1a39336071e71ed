// White-box fixture of the settings panel: the module's code linked in, the
// stand-in host's services, and a recording fake of the panel toolkit whose
// open() runs the test's session.
#pragma once

#include <functional>

#include <gtest/gtest.h>

#include "core/services.h"
#include "module/instance.h"
#include "module/slots.h"
#include "tests/panel/fake_toolkit.h"
#include "tests/panel/scripted_edits.h"
#include "tests/persist/instance_fixture.h"
#include "tests/support/scripted_editor.h"

namespace tintaro::test {

class PanelTest : public InstanceTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the panel on instance; session runs while it is open and gives
    // the close result (non-zero OK). interfaceEntry's result.
    int32_t openPanel(ShaderInstance &instance, std::function<int32_t()> session);
    // Runs session (which may ASSERT) with the panel open, then closes it
    // with result (non-zero OK).
    void runPanel(ShaderInstance &instance, int32_t result, const std::function<void()> &session);
    // Runs session with the panel open on a new default instance, then cancels.
    void withPanel(const std::function<void()> &session);

    // The working copy while the panel is open.
    static InstanceSettings &work();
    FakeControl &control(const std::string &label, int index = 0) {
        return toolkit.control(label, index);
    }
    // A control of point row p, in the order each row is made.
    enum RowKind { position, rgb, hsv, active, swatch, value };
    FakeControl &row(int point, RowKind kind);

    FakeToolkit toolkit;
};

} // namespace tintaro::test
