// Sessions are separate objects: each keeps its own panels, front end and
// run reports, and tells its client what its panels do.
#include <gtest/gtest.h>

#include <vector>

#include "host/services/host_services.h"
#include "host/toolkit/control.h"
#include "host/toolkit/toolkit.h"

namespace tintaro::host {
namespace {

using toolkit::InputEvent;

PanelHandle panelWithCheck(toolkit::Session &session, PanelControl **check = nullptr) {
    PanelServices &services = session.services();
    PanelHandle panel = services.create("P", &services);
    const ControlDesc desc{controlKindBool, {}};
    PanelControl *made = services.addControl(panel, "BoolControl", &desc, "Check");
    if (check != nullptr) *check = made;
    return panel;
}

toolkit::Session scripted(const char *steps, toolkit::Client *client = nullptr) {
    Result<std::unique_ptr<toolkit::FrontEnd>> script = toolkit::scriptFrontEnd(steps, "test");
    EXPECT_TRUE(script);
    return toolkit::Session({}, client, script ? std::move(*script) : nullptr);
}

TEST(Sessions, KeepTheirPanelsAndReportsApart) {
    toolkit::Session quiet;
    toolkit::Session confirming = scripted("ok");
    EXPECT_EQ(toolkit::Session::of(&quiet.services()), &quiet);
    EXPECT_EQ(toolkit::Session::of(&confirming.services()), &confirming);

    PanelHandle a = panelWithCheck(quiet), b = panelWithCheck(confirming);
    EXPECT_EQ(confirming.services().open(b, 7), 1);
    EXPECT_EQ(confirming.lastRun().panelsOpened, 1);
    EXPECT_EQ(quiet.lastRun().panelsOpened, 0);
    EXPECT_EQ(quiet.services().open(a, 7), 0); // headless: Cancel
    EXPECT_EQ(quiet.lastRun().panelsOpened, 1);

    // A handle used after destroy, or a table that is none, is refused.
    quiet.services().destroy(a);
    EXPECT_EQ(quiet.services().open(a, 7), 0);
    int32_t width = -1;
    quiet.services().getAttribute(a, panelWidth, &width);
    EXPECT_EQ(width, -1);
    EXPECT_EQ(quiet.lastRun().panelsOpened, 1);
    EXPECT_EQ(quiet.services().create("none", nullptr), nullptr);
    confirming.services().destroy(b);
}

// What a client gives as a panel opens is the panel's input before the front
// end's, and goes unheard; the front end's input is heard, in order.
struct Recorder final : toolkit::Client {
    PanelControl *check = nullptr;
    int opened_ = 0;
    std::vector<InputEvent::Kind> heardKinds;
    void opened(toolkit::Panel &) override { ++opened_; }
    void ready(toolkit::Panel &panel, toolkit::Modal &modal) override {
        const toolkit::Rect box = toolkit::Control::from(check)->area();
        modal.give(panel, InputEvent::mouse(InputEvent::Kind::mouseDown, box.x + 2, box.y + 2, 1));
        modal.give(panel, InputEvent::mouse(InputEvent::Kind::mouseUp, box.x + 2, box.y + 2));
    }
    void heard(const InputEvent &event, int depth) override {
        EXPECT_EQ(depth, 1);
        heardKinds.push_back(event.kind);
    }
};

TEST(Sessions, TellTheirClientWhatThePanelsTake) {
    Recorder recorder;
    toolkit::Session session = scripted("click \"Check\"\nclick \"Check\"\nok", &recorder);
    PanelHandle panel = panelWithCheck(session, &recorder.check);
    EXPECT_EQ(session.services().open(panel, 7), 1);
    EXPECT_EQ(session.lastRun().reason(), "");
    EXPECT_EQ(recorder.opened_, 1);
    // Given once, clicked twice: on.
    ControlValue value{valueKindInteger, {}};
    recorder.check->get(recorder.check, tagValue, &value);
    EXPECT_EQ(value.value.integer, 1);
    using Kind = InputEvent::Kind;
    const std::vector<Kind> expected = {Kind::mouseDown, Kind::mouseUp, Kind::mouseDown,
                                        Kind::mouseUp, Kind::answer};
    EXPECT_EQ(recorder.heardKinds, expected);
    session.services().destroy(panel);
}

// Served puts a session into one host only, and takes it out again, leaving
// a table that host has served since.
TEST(Sessions, AreServedIntoOneHostAndTakenOutAgain) {
    HostServices host, other;
    toolkit::Session session, later;
    void *envelope = host.envelopes.create();
    {
        const toolkit::Served served(host, session);
        EXPECT_EQ(host.registry.lookup(GLOBAL_PANEL_SERVICES), &session.services());
        EXPECT_EQ(other.registry.lookup(GLOBAL_PANEL_SERVICES), nullptr);
        // The host's envelopes are edited in the session's panels (headless: Cancel).
        EXPECT_EQ(host.envelopes.edit(envelope, nullptr), envelopeEditRestore);
        EXPECT_EQ(session.lastRun().panelsOpened, 1);
    }
    EXPECT_EQ(host.registry.lookup(GLOBAL_PANEL_SERVICES), nullptr);
    EXPECT_EQ(host.envelopes.edit(envelope, nullptr), envelopeEditKeep) << "no editor left";
    EXPECT_EQ(session.lastRun().panelsOpened, 1);
    {
        const toolkit::Served served(host, session);
        host.registry.serve(GLOBAL_PANEL_SERVICES, &later.services());
    }
    EXPECT_EQ(host.registry.lookup(GLOBAL_PANEL_SERVICES), &later.services());
    host.envelopes.destroy(envelope);
}

} // namespace
} // namespace tintaro::host
