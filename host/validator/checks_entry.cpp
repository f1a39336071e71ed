// Entering the shader server: versions, missing services, the operations.
#include <cstring>

#include "host/loader/shader_server.h"
#include "host/services/host_services.h"
#include "host/validator/checks.h"
#include "host/validator/session.h"

namespace tintaro::host::validator {

namespace {

// Checks how shaderEntry answers: the code it returns, and whether it writes to the operation
// table when it refuses. Each check opens its own session on the module and ends in a verdict. The
// refusal checks fill a table with one marker byte and look for changes, while the check of a full
// entry starts from a zeroed table and looks for empty slots. Services are withheld in the
// session's registry for one call and given back straight after it. The check that needs instances
// takes its operations from session->ops.
constexpr unsigned char untouched = 0xa5;

// A table of recognisable bytes, so that any slot filled shows.
ShaderOps markedOps() {
    ShaderOps ops;
    // The fill covers any padding as well, which is what lets stillMarked compare whole tables
    // with memcmp.
    std::memset(static_cast<void *>(&ops), untouched, sizeof ops);
    return ops;
}

bool stillMarked(const ShaderOps &ops) {
    const ShaderOps marked = markedOps();
    // Compares bytes, not slots, so a refused entry that writes null into a slot counts as having
    // filled it.
    return std::memcmp(&ops, &marked, sizeof ops) == 0;
}

// One entry call with a marked table: empty when it gave expected and
// filled nothing, else what it did.
std::string refusedEntry(Session &session, int32_t version, int32_t expected) {
    ShaderOps ops = markedOps();
    const int32_t result = session.shaderEntry(version, enterWith(*session.host), &ops, nullptr);
    // The code is judged before the table, so a wrong code hides filled slots in the report.
    if (result != expected)
        return "gave " + std::to_string(result) + " (expected " + std::to_string(expected) + ")";
    if (!stillMarked(ops)) return "filled slots of the operation table";
    return {};
}

Verdict otherVersions(const CheckInput &input) {
    Result<Session> session = openSession(input.modulePath, false);
    if (!session) return withoutSession(session.error());
    // 0 and 2 are the neighbours of the accepted version 1; -1 adds a negative number.
    for (int32_t version : {0, 2, -1}) {
        if (std::string wrong = refusedEntry(*session, version, serverBadVersion); !wrong.empty())
            return failed("shaderEntry with version " + std::to_string(version) + " " + wrong);
    }
    return passed();
}

// The services the shader server needs, withheld one at a time, before and
// after a sound entry.
Verdict missingServices(const CheckInput &input) {
    Result<Session> session = openSession(input.modulePath, false);
    if (!session) return withoutSession(session.error());
    const char *const needed[] = {GLOBAL_RENDER_MEMORY, GLOBAL_ENVELOPE_HANDLER};
    // The "before" pass runs ahead of this check's first sound entry. The "after" pass repeats it
    // once one has succeeded, which catches a module that falls back on services remembered from
    // that entry.
    for (const char *when : {"before", "after"}) {
        for (const char *name : needed) {
            session->host->registry.withhold(name, true);
            const std::string wrong =
                refusedEntry(*session, serverInterfaceVersion, serverMissingService);
            // Given back before the verdict, so the next name is tried with one service missing
            // and the sound entry below finds both.
            session->host->registry.withhold(name, false);
            if (!wrong.empty())
                return failed(std::string("shaderEntry without \"") + name + "\" (" + when +
                              " a sound entry) " + wrong);
        }
        ShaderOps ops{};
        // Skipped, not failed: a module that refuses with both services present gives no proof
        // that the refusals above came from the missing one. allOperations reports that case as a
        // failure.
        if (session->shaderEntry(serverInterfaceVersion, enterWith(*session->host), &ops,
                                 nullptr) != serverOk)
            return skipped("shaderEntry with every service refused");
    }
    return passed();
}

// A failed entry must not take the services away from instances that an
// earlier, sound entry served.
Verdict failedEntryKeepsInstances(const CheckInput &input) {
    Result<Session> session = openSession(input.modulePath);
    if (!session) return withoutSession(session.error());
    const ShaderOps &ops = session->ops;
    // Made before the refusals, from the table of the sound entry. Declared after session, so it
    // is released while the session still exists.
    Instances samples{ops, sampleInstances(ops)};
    for (const char *name : {GLOBAL_RENDER_MEMORY, GLOBAL_ENVELOPE_HANDLER}) {
        session->host->registry.withhold(name, true);
        ShaderOps refused = markedOps();
        // Neither the result nor the table is judged here, since missingServices does that; this
        // call matters for what it does to the instances above.
        session->shaderEntry(serverInterfaceVersion, enterWith(*session->host), &refused, nullptr);
        session->host->registry.withhold(name, false);
    }
    for (std::size_t i = 0; i < samples.list.size(); ++i) {
        if (std::string broken = renderProbe(ops, samples.list[i], 1, 0.5); !broken.empty())
            return failed("after refused entries, " + stateName(i) + ": " + broken);
        if (const Saved saved = saveBytes(ops, samples.list[i]); saved.result != 0)
            return failed("after refused entries, save of " + stateName(i) + " returned " +
                          std::to_string(saved.result));
    }
    return passed();
}

Verdict allOperations(const CheckInput &input) {
    Result<Session> session = openSession(input.modulePath, false);
    if (!session) return withoutSession(session.error());
    ShaderOps ops{};
    const int32_t result =
        session->shaderEntry(serverInterfaceVersion, enterWith(*session->host), &ops, nullptr);
    if (result != serverOk)
        return failed("shaderEntry with version 1 gave " + std::to_string(result) +
                      " (expected 0)");
    if (const int slot = firstEmptySlot(ops); slot >= 0)
        return failed("shaderEntry left slot " + std::to_string(slot) + " empty");
    return passed();
}

} // namespace

std::vector<Check> entryChecks() {
    return {
        {"entry.versions", "shaderEntry with versions 0, 2 and -1 gives 1 and fills nothing",
         otherVersions},
        {"entry.missing-services",
         "shaderEntry with each needed service withheld gives 2 and fills nothing",
         missingServices},
        {"entry.keeps-instances", "instances made before a refused entry still render and save",
         failedEntryKeepsInstances},
        {"entry.operations", "shaderEntry with version 1 gives 0 and fills all ten operations",
         allOperations},
    };
}

} // namespace tintaro::host::validator
