// Scripted sessions: the built tintaro.p opens its panel in the host's real
// toolkit, driven by a script of clicks and typing, and the test reads the
// instance afterwards and the pictures the script saved.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/host_abi.h"
#include "host/image/png_writer.h"
#include "host/toolkit/toolkit.h"
#include "module/instance.h"

namespace tintaro::test {

// Script targets of the panel's controls without a label: the channel tabs
// and the point rows (in each row: position, rgb, hsv, active, swatch, value).
std::string tabs(int channel);
enum RowPart { position, rgb, hsv, active, swatch, value };
std::string point(int row, RowPart part);
// Steps that type text into field N of a control and confirm it.
std::string typeInto(const std::string &target, const std::string &text, int field = 0);

class SessionTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Every panel as it opens (dialogs included) goes to observer; empty: no longer.
    void observeOpen(std::function<void(PanelHandle)> observer) {
        client_.onOpen = std::move(observer);
    }

    // Opens the panel on instance with the module's interface entry and runs
    // script, which must parse and run to its end; the panel's close result
    // (non-zero OK). The panel is first put on the Color spectrum in RGB.
    int32_t run(void *instance, const std::string &script);
    // The same without the first steps and the check that the last was reached.
    int32_t runAsWritten(void *instance, const std::string &script);
    // A PNG the script saved.
    static host::Image readPicture(const std::string &path);
    std::string file(const std::string &name) const { return (folder_ / name).string(); }

    struct Observer final : host::toolkit::Client {
        std::function<void(PanelHandle)> onOpen;
        void opened(host::toolkit::Panel &panel) override {
            if (onOpen) onOpen(&panel);
        }
    } client_;
    host::toolkit::Session session_{{}, &client_};
    std::optional<host::toolkit::Served> served_;
    ServerEntry interfaceEntry_ = nullptr;
    std::filesystem::path folder_;
    std::size_t envelopesBefore_ = 0;
};

} // namespace tintaro::test
