// Rendering: frameUpdate over odd times, evaluate over odd records, no heap
// use in either, and the time they take.
#include <chrono>
#include <climits>
#include <cstdio>

#include "host/validator/allocation_count.h"
#include "host/validator/checks.h"
#include "host/validator/session.h"

namespace tintaro::host::validator {

namespace {

// Six significant digits keep extreme values short: 1e308 becomes "1e+308", where std::to_string
// would write more than three hundred digits. Infinities and NaN come out as words, and all of
// these fit the 32 bytes.
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Zero, its two neighbours and both ends of the int32_t range.
const int32_t oddFrames[] = {0, 1, -1, INT_MAX, INT_MIN};

Verdict frameTimes(const CheckInput &input) {
    Result<Session> session = openSession(input.modulePath);
    if (!session) return withoutSession(session.error());
    const ShaderOps &ops = session->ops;
    Instances samples{ops, sampleInstances(ops)};
    for (std::size_t i = 0; i < samples.list.size(); ++i) {
        // Starts again at zero for each instance, so all instances meet the same pairs of frame
        // and time.
        int n = 0;
        for (double time : oddTimes()) {
            // Frames are dealt out in turn and not crossed with every time: the fifth time gets
            // INT_MIN and the sixth gets 0 again.
            const int32_t frame = oddFrames[n++ % std::size(oddFrames)];
            // An empty string from renderProbe means that nothing was wrong; otherwise it is the
            // reason, and the first one ends the check.
            if (std::string broken = renderProbe(ops, samples.list[i], frame, time);
                !broken.empty())
                return failed("frameUpdate(" + std::to_string(frame) + ", " + number(time) +
                              ") of " + stateName(i) + ": " + broken);
        }
    }
    return passed();
}

// Puts one value at a time into one field of an otherwise ordinary record, for each instance, two
// times and two base records. With 10 values that makes 40 cases per field and instance. Broken
// evaluate cases are counted to the end, so the verdict shows how widespread the trouble is.
Verdict evaluateSweep(const CheckInput &input, std::span<const double> values) {
    Result<Session> session = openSession(input.modulePath);
    if (!session) return withoutSession(session.error());
    const ShaderOps &ops = session->ops;
    Instances samples{ops, sampleInstances(ops)};
    const ShadingRecord bases[] = {uniformRecord(0.5, 1), uniformRecord(0.2, 0.6)};
    std::string first;
    int broken = 0, cases = 0;
    for (std::size_t i = 0; i < samples.list.size(); ++i) {
        void *instance = samples.list[i];
        for (double time : {0.0, 0.5}) {
            // Brings the instance to this time before the evaluate cases. A failure here ends the
            // sweep at once, since the cases that follow would rest on a failed update.
            if (std::string wrong = renderProbe(ops, instance, 0, time); !wrong.empty())
                return failed(stateName(i) + ": " + wrong);
            for (const ShadingRecord &base : bases)
                for (int field = 0; field < recordFieldCount; ++field)
                    for (double value : values) {
                        // A fresh copy for every case, so neither the previous odd value nor
                        // anything evaluate wrote carries over.
                        ShadingRecord record = base;
                        recordField(record, field) = value;
                        ++cases;
                        const std::string wrong = evaluateProbe(ops, instance, record);
                        if (wrong.empty()) continue;
                        // Only the first broken case is described; later ones just raise the
                        // count, as in "(3 of 400 cases broken)".
                        if (++broken == 1)
                            first = "evaluate of " + stateName(i) + " with " +
                                    recordFieldName(field) + " " + number(value) + ": " + wrong;
                    }
        }
    }
    if (broken == 0) return passed();
    return failed(first + " (" + std::to_string(broken) + " of " + std::to_string(cases) +
                  " cases broken)");
}

Verdict oddSweep(const CheckInput &input) { return evaluateSweep(input, oddValues()); }
Verdict extremeSweep(const CheckInput &input) { return evaluateSweep(input, extremeValues()); }

// Counts allocations separately for the two functions, over ordinary times and over both the odd
// and the extreme field values, and judges only once all calls are done.
Verdict noAllocation(const CheckInput &input) {
    if (!countingAvailable()) return skipped("this build cannot count allocations");
    Result<Session> session = openSession(input.modulePath);
    if (!session) return withoutSession(session.error());
    const ShaderOps &ops = session->ops;
    Instances samples{ops, sampleInstances(ops)};
    AllocationCounts inFrameUpdate, inEvaluate;
    // Sums each kind separately, so that describe can still report on them after many calls.
    auto add = [](AllocationCounts &sum, const AllocationCounts &more) {
        sum.malloc += more.malloc, sum.calloc += more.calloc, sum.realloc += more.realloc;
        sum.aligned += more.aligned, sum.operatorNew += more.operatorNew;
        sum.unsorted += more.unsorted;
    };
    uint64_t evaluations = 0, updates = 0;
    for (void *instance : samples.list) {
        // Called before any counting starts, so memory that init or flags takes is not held
        // against the module.
        ops.init(instance);
        ops.flags(instance);
        for (double time : {0.0, 0.5, 1.0, 2.5, 100.0}) {
            startCounting();
            // The frame follows the time at 30 frames per unit: 2.5 gives frame 75 and 100.0 gives
            // frame 3000.
            ops.frameUpdate(instance, static_cast<int32_t>(time * 30), time);
            add(inFrameUpdate, stopCounting());
            ++updates;
            for (std::span<const double> values : {oddValues(), extremeValues()})
                for (int field = 0; field < recordFieldCount; ++field)
                    for (double value : values) {
                        ShadingRecord record = uniformRecord(0.5, 1);
                        recordField(record, field) = value;
                        // The counted stretch holds the evaluate call alone. Building the record
                        // and summing the counts stay outside it, so the validator's own work
                        // cannot enter the result.
                        startCounting();
                        ops.evaluate(instance, &record);
                        add(inEvaluate, stopCounting());
                        ++evaluations;
                    }
        }
    }
    // Tested before evaluate, so a module that allocates in both is reported for frameUpdate only.
    if (inFrameUpdate.total() != 0)
        return failed("frameUpdate allocated in " + std::to_string(updates) +
                      " calls: " + inFrameUpdate.describe());
    if (inEvaluate.total() != 0)
        return failed("evaluate allocated in " + std::to_string(evaluations) +
                      " calls: " + inEvaluate.describe());
    return passed();
}

using Clock = std::chrono::steady_clock;

// Converts to a floating-point count before dividing, so fractions of a nanosecond survive: 1 ms
// over 200000 calls gives 5 ns.
double nanosecondsPer(Clock::duration elapsed, int calls) {
    return std::chrono::duration<double, std::nano>(elapsed).count() / calls;
}

Verdict timing(const CheckInput &input) {
    Result<Session> session = openSession(input.modulePath);
    if (!session) return withoutSession(session.error());
    const ShaderOps &ops = session->ops;
    Instances samples{ops, sampleInstances(ops)};
    // Starts as info and stays so: no speed, however slow, turns into a failure once the session
    // is open.
    Verdict verdict{Status::info, {}, {}};
    constexpr int samplesTimed = 200000, updatesTimed = 2000;
    // Times the first two samples at most. The labels go by position, so they hold only while
    // sampleInstances puts the new instance first and the one using every channel second.
    for (std::size_t i = 0; i < samples.list.size() && i < 2; ++i) {
        void *instance = samples.list[i];
        const std::string which = i == 0 ? " (new instance)" : " (every channel in use)";
        ops.init(instance);
        ops.flags(instance);
        // The clock is read around the whole loop and not around each call, which spreads the cost
        // of reading it over all 2000 updates.
        const auto updateStart = Clock::now();
        for (int n = 0; n < updatesTimed; ++n)
            ops.frameUpdate(instance, n, n / 30.0);
        const auto updateTime = Clock::now() - updateStart;
        ShadingRecord record = uniformRecord(0.5, 1);
        const auto evaluateStart = Clock::now();
        for (int n = 0; n < samplesTimed; ++n) {
            // Runs from 0 to 1 in 256 steps and starts over: n = 255 gives 1 and n = 256 gives 0,
            // so evaluate does not see the same input on every call. The few assignments below are
            // part of the measured time.
            const double v = (n % 256) / 255.0;
            record.color[0] = record.luminosity = record.specular = v;
            record.facingCosine = 1 - v;
            ops.evaluate(instance, &record);
        }
        const auto evaluateTime = Clock::now() - evaluateStart;
        verdict.figures.push_back(
            {"evaluate" + which, nanosecondsPer(evaluateTime, samplesTimed), "ns per sample"});
        // Nanoseconds become microseconds here: 2000 updates in 10 ms are 5000 ns each, shown as
        // 5.
        verdict.figures.push_back({"frameUpdate" + which,
                                   nanosecondsPer(updateTime, updatesTimed) / 1000, "us per call"});
    }
    return verdict;
}

} // namespace

std::vector<Check> renderChecks() {
    return {
        {"render.frame-times",
         "frameUpdate over odd times and frames gives 0; evaluate then writes no NaN", frameTimes},
        {"render.evaluate-sweep",
         "evaluate over odd values of every record field: no NaN where none came in, the "
         "facing cosine and the bytes past the record untouched",
         oddSweep},
        {"render.evaluate-extremes",
         "the same over infinities and huge values (+-1e308) of every record field", extremeSweep},
        {"render.no-allocation", "frameUpdate and evaluate allocate no memory", noAllocation},
        {"figures.timing", "evaluate time per sample and frameUpdate time (informational)", timing,
         true},
    };
}

} // namespace tintaro::host::validator
