// The interface server: its versions, the error without a panel toolkit,
// and a panel opened and closed without a change.
#include "host/services/host_services.h"
#include "host/validator/checks.h"
#include "host/validator/panel_toolkit.h"
#include "host/validator/session.h"

namespace tintaro::host::validator {

namespace {

// Checks the module's other entry point, interfaceEntry, by its result, the messages the host
// recorded and the saved bytes of the instance passed in. A module without that entry is skipped,
// and so are the panel checks when no toolkit is registered. This pointer is the state shared
// between the checks: usePanelToolkit() sets it and closedUnchanged() reads it at its start, so it
// has to be set before those checks run. Nothing here releases the toolkit, so its owner must keep
// it alive for as long as the checks may use it.
PanelToolkit *registeredToolkit = nullptr;

// Skipped, not failed, since a module may do without this server.
Verdict noInterface() { return skipped("the module has no ShaderInterface server"); }

Verdict otherVersions(const CheckInput &input) {
    Result<Session> session = openSession(input.modulePath);
    if (!session) return withoutSession(session.error());
    if (session->interfaceEntry == nullptr) return noInterface();
    const ShaderOps &ops = session->ops;
    Instances instance{ops, {ops.create()}};
    if (instance.list[0] == nullptr) return failed("create returned null");
    const std::vector<uint8_t> before = saveBytes(ops, instance.list[0]).bytes;
    for (int32_t version : {0, 2}) {
        // Cleared for each version, so that a message shown for version 0 is not held against
        // version 2.
        session->host->messages.clearRecorded();
        const int32_t result =
            session->interfaceEntry(version, enterWith(*session->host), instance.list[0], nullptr);
        const std::string call = "interfaceEntry with version " + std::to_string(version);
        if (result != serverBadVersion)
            return failed(call + " gave " + std::to_string(result) + " (expected 1)");
        // A refused version must stay silent, unlike a missing toolkit, which has to be reported
        // to the user.
        if (!session->host->messages.recorded().empty()) return failed(call + " showed a message");
        if (saveBytes(ops, instance.list[0]).bytes != before)
            return failed(call + " changed the instance");
    }
    return passed();
}

Verdict withoutToolkit(const CheckInput &input) {
    Result<Session> session = openSession(input.modulePath);
    if (!session) return withoutSession(session.error());
    if (session->interfaceEntry == nullptr) return noInterface();
    // Puts null in the place of the panel services, in this session's registry alone, so the
    // module meets a host without a toolkit.
    session->host->registry.serve(GLOBAL_PANEL_SERVICES, nullptr);
    const ShaderOps &ops = session->ops;
    Instances samples{ops, sampleInstances(ops)};
    // With an empty list the loop would pass without testing anything, and the call after it would
    // read a first element that does not exist.
    if (samples.list.empty()) return failed("create returned null");
    for (std::size_t i = 0; i < samples.list.size(); ++i) {
        const std::vector<uint8_t> before = saveBytes(ops, samples.list[i]).bytes;
        // Exactly one message is expected per call, so those of the previous instance must go
        // first.
        session->host->messages.clearRecorded();
        const int32_t result = session->interfaceEntry(
            serverInterfaceVersion, enterWith(*session->host), samples.list[i], nullptr);
        if (result != serverMissingService)
            return failed("interfaceEntry without a panel toolkit gave " + std::to_string(result) +
                          " (expected 2)");
        const std::vector<RecordedMessage> &shown = session->host->messages.recorded();
        // The size is tested first, so shown[0] exists when it is read. A report of 1 message
        // therefore means that it was not an error.
        if (shown.size() != 1 || !shown[0].error)
            return failed("interfaceEntry without a panel toolkit showed " +
                          std::to_string(shown.size()) + " message(s), expected one error");
        if (shown[0].line1.empty() || shown[0].line2.empty())
            return failed("the error without a panel toolkit has an empty line");
        if (saveBytes(ops, samples.list[i]).bytes != before)
            return failed("interfaceEntry without a panel toolkit changed " + stateName(i));
    }
    // Without the message service either, there is nothing to show the error on.
    session->host->registry.withhold(GLOBAL_INFO_MESSAGES, true);
    // The result is kept until the message service is back, and only then judged. Only the code is
    // tested here, as there is no service to record a message.
    const int32_t result = session->interfaceEntry(
        serverInterfaceVersion, enterWith(*session->host), samples.list[0], nullptr);
    session->host->registry.withhold(GLOBAL_INFO_MESSAGES, false);
    if (result != serverMissingService)
        return failed("interfaceEntry without messages or a panel toolkit gave " +
                      std::to_string(result) + " (expected 2)");
    return passed();
}

Verdict closedUnchanged(const CheckInput &input, bool confirm) {
    PanelToolkit *toolkit = registeredToolkit;
    if (toolkit == nullptr)
        return skipped("no panel toolkit is registered with the validator (the headless toolkit "
                       "is not built into this host)");
    Result<Session> session = openSession(input.modulePath);
    if (!session) return withoutSession(session.error());
    if (session->interfaceEntry == nullptr) return noInterface();
    // Never read again, but it must have a name: an unnamed result would be destroyed at the end
    // of this statement, before any panel opens. Declared after session, so it goes before the
    // host it was given.
    const std::unique_ptr<PanelToolkit::Serving> served = toolkit->serve(*session->host);
    const ShaderOps &ops = session->ops;
    // The Result in the loop's first if has the same name and hides this text only within that if;
    // the report at the end of the loop uses the text.
    const char *closing = confirm ? "confirmed" : "cancelled";
    Instances samples{ops, sampleInstances(ops)};
    for (std::size_t i = 0; i < samples.list.size(); ++i) {
        const std::vector<uint8_t> before = saveBytes(ops, samples.list[i]).bytes;
        // Arranged before the entry and for each instance, because this function gets control back
        // only once interfaceEntry has returned. A toolkit that cannot do it makes the check
        // skipped, since the module is not at fault.
        if (const Result<void> closing = toolkit->closeNextPanel(confirm); !closing)
            return skipped("the panel toolkit cannot close a panel by itself (" +
                           describe(closing.error()) + ")");
        // The toolkit outlives a single check, so its count may already be above zero; only the
        // difference across this call tells whether a panel opened.
        const int opened = toolkit->panelsOpened();
        const int32_t result = session->interfaceEntry(
            serverInterfaceVersion, enterWith(*session->host), samples.list[i], nullptr);
        if (result != serverOk)
            return failed("interfaceEntry with a panel toolkit gave " + std::to_string(result) +
                          " (expected 0)");
        // Without this test an entry that returned 0 and did nothing would pass, as its instance
        // would be unchanged too.
        if (toolkit->panelsOpened() == opened)
            return failed("interfaceEntry returned without opening a panel");
        if (saveBytes(ops, samples.list[i]).bytes != before)
            return failed(std::string("a panel ") + closing + " without a change changed " +
                          stateName(i));
    }
    return passed();
}

// These two fix the confirm argument, so that each fits the one-parameter form the list of checks
// takes.
Verdict cancelled(const CheckInput &input) { return closedUnchanged(input, false); }
Verdict confirmed(const CheckInput &input) { return closedUnchanged(input, true); }

} // namespace

// Passing null takes the toolkit away again, and the panel checks are then skipped.
void usePanelToolkit(PanelToolkit *toolkit) { registeredToolkit = toolkit; }
PanelToolkit *panelToolkit() { return registeredToolkit; }

std::vector<Check> interfaceChecks() {
    return {
        {"interface.versions", "interfaceEntry with versions 0 and 2 gives 1 and does nothing",
         otherVersions},
        {"interface.no-toolkit",
         "without a panel toolkit interfaceEntry shows one two-line error and gives 2",
         withoutToolkit},
        {"interface.cancel",
         "a panel opened and cancelled leaves the instance saving the same bytes", cancelled},
        {"interface.confirm",
         "a panel opened and confirmed without a change leaves the instance saving the same bytes",
         confirmed},
    };
}

} // namespace tintaro::host::validator
