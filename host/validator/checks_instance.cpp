// Instances: lifecycle, copies, saved state and flags.
#include <algorithm>

#include "host/services/host_services.h"
#include "host/validator/checks.h"
#include "host/validator/session.h"

namespace tintaro::host::validator {

namespace {

// Exercises instances through the session's operation table: create and destroy, init and cleanup,
// copy, load, save and flags. Saved bytes stand for an instance's state, so a check takes them,
// performs an operation and compares them again, and renderProbe shows whether the instance still
// renders. The starting states come from sampleInstances(), and a state's position in that list
// names it in the reports. Instances releases its list at the end of its scope, so it must be
// declared after the session whose table it uses. The copy check instead handles its instances by
// hand until source and copy have proved separate.
Verdict createDestroy(const CheckInput &input) {
    Result<Session> session = openSession(input.modulePath);
    if (!session) return withoutSession(session.error());
    const ShaderOps &ops = session->ops;
    // Here one instance lives at a time; the loop further down keeps 64 alive together.
    for (int round = 0; round < 500; ++round) {
        void *instance = ops.create();
        if (instance == nullptr)
            return failed("create returned null in round " + std::to_string(round + 1));
        ops.destroy(instance);
    }
    // Many alive at once, released in the reverse order.
    std::vector<void *> alive;
    for (int i = 0; i < 64; ++i) {
        void *instance = ops.create();
        if (instance == nullptr) {
            // alive holds plain pointers that nothing else releases, so they are destroyed before
            // leaving. A null at i = 10 means ten are released and ten reported.
            for (void *made : alive)
                ops.destroy(made);
            return failed("create returned null with " + std::to_string(i) + " instances alive");
        }
        alive.push_back(instance);
    }
    std::for_each(alive.rbegin(), alive.rend(), ops.destroy);
    // Loaded instances give back their envelopes.
    const std::size_t envelopes = session->host->envelopes.liveCount();
    for (int round = 0; round < 20; ++round) {
        // The scope is one round, so the loaded set is made and released twenty times. One
        // envelope lost in each round would be reported as 20.
        Instances samples{ops, sampleInstances(ops)};
    }
    if (session->host->envelopes.liveCount() != envelopes)
        return failed("destroy left " +
                      std::to_string(session->host->envelopes.liveCount() - envelopes) +
                      " envelope(s) behind after 20 rounds of loaded instances");
    return passed();
}

Verdict initCleanup(const CheckInput &input) {
    Result<Session> session = openSession(input.modulePath);
    if (!session) return withoutSession(session.error());
    const ShaderOps &ops = session->ops;
    Instances samples{ops, sampleInstances(ops)};
    // From the second round on, init meets an instance that has already been through cleanup.
    for (int round = 0; round < 3; ++round) {
        for (std::size_t i = 0; i < samples.list.size(); ++i) {
            void *instance = samples.list[i];
            // Taken anew for each pair of calls. The comparison comes after cleanup, so a change
            // made by init and undone by cleanup passes.
            const Saved before = saveBytes(ops, instance);
            if (const int32_t result = ops.init(instance); result != 0)
                return failed("init of " + stateName(i) + " returned " + std::to_string(result));
            ops.cleanup(instance);
            ops.cleanup(nullptr); // its argument is not read
            if (saveBytes(ops, instance).bytes != before.bytes)
                return failed("init and cleanup changed the saved bytes of " + stateName(i));
        }
    }
    return passed();
}

// Loads sample blocks into instance until its saved bytes are no longer
// from; false when none changes them.
bool changeState(const ShaderOps &ops, void *instance, const std::vector<uint8_t> &from) {
    for (const std::vector<uint8_t> &block : sampleBlocks()) {
        // The load's result is ignored, because the saved bytes alone decide whether the state
        // changed. Blocks land one after another on the same instance.
        loadBytes(ops, instance, block);
        if (saveBytes(ops, instance).bytes != from) return true;
    }
    // If no sample block made a difference, the state of a newly created instance is tried as the
    // last candidate.
    void *fresh = ops.create();
    if (fresh == nullptr) return false;
    const Saved blank = saveBytes(ops, fresh);
    ops.destroy(fresh);
    loadBytes(ops, instance, blank.bytes);
    return saveBytes(ops, instance).bytes != from;
}

Verdict copies(const CheckInput &input) {
    Result<Session> session = openSession(input.modulePath);
    if (!session) return withoutSession(session.error());
    const ShaderOps &ops = session->ops;
    // The temporary serves for counting and is released at the end of this statement; each round
    // below makes a set of its own.
    const std::size_t states = Instances{ops, sampleInstances(ops)}.list.size();
    for (std::size_t i = 0; i < states; ++i) {
        std::vector<void *> made = sampleInstances(ops);
        // The destination is the next state in the ring: with three states, i = 2 is copied over
        // state (2 + 1) % 3 = 0. With a single state the ring would lead back to the source, so a
        // newly created instance is used.
        void *source = made[i];
        // The destination holds a state of its own before the copy.
        void *destination = made.size() > 1 ? made[(i + 1) % made.size()] : ops.create();
        if (destination == nullptr) return failed("create returned null");
        // Releases the rest of the set. The source and the destination stay, as both are needed
        // below.
        for (std::size_t j = 0; j < made.size(); ++j)
            if (j != i && made[j] != destination) ops.destroy(made[j]);
        // Past a finding nothing more is destroyed: a copy that shares its
        // source's storage would be released twice.
        const std::vector<uint8_t> original = saveBytes(ops, source).bytes;
        if (const int32_t result = ops.copy(source, destination); result != 0)
            return failed("copy of " + stateName(i) + " returned " + std::to_string(result));
        const std::vector<uint8_t> copied = saveBytes(ops, destination).bytes;
        if (copied != original)
            return failed("the copy of " + stateName(i) + " saves other bytes than its source");
        // The order of the two tests matters: changeState must alter the source before the copy is
        // saved again. If it cannot alter the source there is nothing to observe, and the test is
        // passed over.
        if (changeState(ops, source, original) && saveBytes(ops, destination).bytes != copied)
            return failed("changing the source changed the copy of " + stateName(i));
        ops.destroy(source);
        // From here the destination has an owner, so the later returns release it. That is
        // possible now because the source is already gone and the two can no longer both be
        // released.
        Instances owned{ops, {destination}};
        // Whatever the source held is gone; fresh instances may reuse its memory.
        Instances churn{ops, sampleInstances(ops)};
        if (saveBytes(ops, destination).bytes != copied)
            return failed("destroying the source changed the copy of " + stateName(i));
        if (std::string broken = renderProbe(ops, destination, 0, 0.5); !broken.empty())
            return failed("the copy of " + stateName(i) +
                          " after its source was destroyed: " + broken);
        // Rendering may change what the instance saves (derived values are saved too).
        const std::vector<uint8_t> rendered = saveBytes(ops, destination).bytes;
        // And the other way: destroying a copy leaves its source intact.
        void *second = ops.create();
        if (second == nullptr) return failed("create returned null");
        ops.copy(destination, second);
        ops.destroy(second);
        // Makes new instances between the destroy and the comparison, so that storage wrongly
        // released with the second copy is likely to be overwritten and show in the saved bytes.
        Instances churnAgain{ops, sampleInstances(ops)};
        if (saveBytes(ops, destination).bytes != rendered)
            return failed("destroying a copy changed its source (" + stateName(i) + ")");
    }
    return passed();
}

Verdict roundTrip(const CheckInput &input) {
    Result<Session> session = openSession(input.modulePath);
    if (!session) return withoutSession(session.error());
    const ShaderOps &ops = session->ops;
    Instances samples{ops, sampleInstances(ops)};
    for (std::size_t i = 0; i < samples.list.size(); ++i) {
        const Saved first = saveBytes(ops, samples.list[i]);
        if (first.result != 0)
            return failed("save of " + stateName(i) + " returned " + std::to_string(first.result));
        // A newly created instance knows nothing but the bytes loaded into it, so whatever load
        // drops or alters shows in the second save.
        Instances fresh{ops, {ops.create()}};
        if (fresh.list[0] == nullptr) return failed("create returned null");
        if (const int32_t result = loadBytes(ops, fresh.list[0], first.bytes); result != 0)
            return failed("load of the saved bytes of " + stateName(i) + " returned " +
                          std::to_string(result));
        const Saved second = saveBytes(ops, fresh.list[0]);
        if (second.bytes != first.bytes)
            return failed("save, load, save of " + stateName(i) + " gave other bytes (" +
                          std::to_string(first.bytes.size()) + " then " +
                          std::to_string(second.bytes.size()) + ")");
        // Loads onto an instance that already holds this very state, which catches a load that
        // adds to the old state where it must replace it.
        loadBytes(ops, samples.list[i], first.bytes);
        if (saveBytes(ops, samples.list[i]).bytes != first.bytes)
            return failed("loading its own saved bytes changed " + stateName(i));
    }
    return passed();
}

// Random, cut-short and mutated blocks made from base.
std::vector<std::vector<uint8_t>> hostileBlocks(const std::vector<uint8_t> &base,
                                                std::mt19937_64 &random) {
    std::vector<std::vector<uint8_t>> blocks;
    // Bounds the number of prefixes. A base of up to 1023 bytes gives step 1 and so each shorter
    // length; 5000 bytes give step 9 and the lengths 0, 9, 18 up to 4995. The full length is left
    // out, and an empty base gives no prefix.
    const std::size_t step = std::max<std::size_t>(1, base.size() / 512);
    for (std::size_t length = 0; length < base.size(); length += step)
        blocks.emplace_back(base.begin(), base.begin() + static_cast<std::ptrdiff_t>(length));
    // Draws int and narrows it afterwards, because the standard does not allow uint8_t as the type
    // of this distribution.
    std::uniform_int_distribution<int> byte(0, 255);
    for (int n = 0; n < 150 && !base.empty(); ++n) {
        std::vector<uint8_t> mutated = base;
        // The loop condition keeps empty bases away from here, where size() - 1 would wrap to a
        // huge index.
        std::uniform_int_distribution<std::size_t> at(0, base.size() - 1);
        // The number of changes cycles by 4 and their kind by 3, so twelve successive blocks pair
        // each count with each kind. For n = 5 that is two changes, both extreme words.
        const int changes = 1 + n % 4;
        for (int c = 0; c < changes; ++c) {
            const std::size_t where = at(random);
            switch (n % 3) {
            case 0:
                mutated[where] = static_cast<uint8_t>(byte(random));
                break;
            case 1:
                // Flipping one bit always changes the byte, whereas the random byte above may
                // happen to equal the old one.
                mutated[where] ^= static_cast<uint8_t>(1u << (byte(random) % 8));
                break;
            default: // an extreme 32-bit word
                // The word alternates between ff ff ff ff (n = 2) and 00 00 00 80 (n = 5), which
                // read as little-endian signed numbers are -1 and the smallest value. Near the end
                // of the block the word is cut short, so the size stays the same.
                for (std::size_t k = 0; k < 4 && where + k < mutated.size(); ++k)
                    mutated[where + k] = (n / 3) % 2 == 0 ? 0xff : (k == 3 ? 0x80 : 0x00);
            }
        }
        blocks.push_back(std::move(mutated));
    }
    // Reaches beyond twice the base's size. An empty base still gets noise of 0 to 16 bytes, the
    // one kind of block it contributes.
    std::uniform_int_distribution<std::size_t> length(0, 2 * base.size() + 16);
    for (int n = 0; n < 50; ++n) {
        std::vector<uint8_t> noise(length(random));
        for (uint8_t &b : noise)
            b = static_cast<uint8_t>(byte(random));
        blocks.push_back(std::move(noise));
    }
    return blocks;
}

Verdict hostileData(const CheckInput &input) {
    Result<Session> session = openSession(input.modulePath);
    if (!session) return withoutSession(session.error());
    const ShaderOps &ops = session->ops;
    // One generator runs through all bases, so a block depends on the draws made before it.
    // Reordering the loops changes which block a number in a report refers to.
    std::mt19937_64 random = generator(input);
    std::vector<std::vector<uint8_t>> bases;
    {
        Instances samples{ops, sampleInstances(ops)};
        for (void *instance : samples.list)
            bases.push_back(saveBytes(ops, instance).bytes);
    }
    std::size_t tried = 0;
    for (std::size_t b = 0; b < bases.size(); ++b) {
        for (const std::vector<uint8_t> &block : hostileBlocks(bases[b], random)) {
            // Counts across all bases. Even numbers pick the earlier state by half their value: 2,
            // 4 and 6 take sample blocks 1, 2 and 3, wrapping at the end. Without the halving, an
            // even number of samples would leave half of them unused.
            ++tried;
            Instances target{ops, {ops.create()}};
            if (target.list[0] == nullptr) return failed("create returned null");
            // Every other block lands on an instance that already holds a state.
            if (tried % 2 == 0 && !sampleBlocks().empty())
                loadBytes(ops, target.list[0], sampleBlocks()[(tried / 2) % sampleBlocks().size()]);
            // The result is ignored, since the module may refuse such a block. What counts is that
            // the instance can still save and render afterwards.
            loadBytes(ops, target.list[0], block);
            const std::string what = "after loading block " + std::to_string(tried) + " (" +
                                     std::to_string(block.size()) + " bytes, " +
                                     describeBytes(block) + ")";
            if (const Saved saved = saveBytes(ops, target.list[0]); saved.result != 0)
                return failed(what + " save returned " + std::to_string(saved.result));
            if (std::string broken = renderProbe(ops, target.list[0], 1, 1.0 / 30); !broken.empty())
                return failed(broken.insert(0, what + ": "));
        }
    }
    return passed();
}

// A load state that counts what its read is asked for.
struct CountingStream {
    int calls = 0;
    // Returns 0 without touching the buffer, so a load that does call it receives no data.
    static int32_t read(void *self, char *, int32_t) {
        ++static_cast<CountingStream *>(self)->calls;
        return 0;
    }
    // Claims that all bytes were taken, so a save that calls it sees no failed write.
    static int32_t write(void *self, const char *, int32_t bytes) {
        ++static_cast<CountingStream *>(self)->calls;
        return bytes;
    }
};

Verdict otherModes(const CheckInput &input) {
    Result<Session> session = openSession(input.modulePath);
    if (!session) return withoutSession(session.error());
    const ShaderOps &ops = session->ops;
    Instances samples{ops, sampleInstances(ops)};
    for (std::size_t i = 0; i < samples.list.size(); ++i) {
        void *instance = samples.list[i];
        const std::vector<uint8_t> before = saveBytes(ops, instance).bytes;
        for (int32_t mode : {1, 2, -1}) {
            // New for each mode and shared by load and save. A count left by load is reported
            // before save runs, so a later count can only come from save.
            CountingStream stream;
            const LoadState load{mode, &stream, CountingStream::read};
            ops.load(instance, &load);
            if (stream.calls != 0)
                return failed("load with mode " + std::to_string(mode) + " called read " +
                              std::to_string(stream.calls) + " time(s)");
            if (saveBytes(ops, instance).bytes != before)
                return failed("load with mode " + std::to_string(mode) + " changed " +
                              stateName(i));
            const SaveState save{mode, &stream, CountingStream::write};
            ops.save(instance, &save);
            if (stream.calls != 0)
                return failed("save with mode " + std::to_string(mode) + " called write " +
                              std::to_string(stream.calls) + " time(s)");
        }
    }
    return passed();
}

std::string hex(uint32_t value) {
    char text[16];
    // The longest result, 0xffffffff, takes 10 characters and the terminator, well within the 16.
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}

Verdict stableFlags(const CheckInput &input) {
    Result<Session> session = openSession(input.modulePath);
    if (!session) return withoutSession(session.error());
    const ShaderOps &ops = session->ops;
    Instances samples{ops, sampleInstances(ops)};
    // Bits 0 to 6: bit 0 and one bit for each of the six channels.
    constexpr uint32_t channelBits = 0x7f;
    for (std::size_t i = 0; i < samples.list.size(); ++i) {
        void *instance = samples.list[i];
        ops.init(instance);
        const uint32_t first = ops.flags(instance);
        // No flags at all is accepted, but any other bit needs bit 0 with it: 0x6 is reported, 0x7
        // passes.
        if (first != 0 && (first & 1u) == 0)
            return failed("flags of " + stateName(i) + " gave " + hex(first) + " without bit 0");
        if ((first & ~channelBits) != 0)
            return failed("flags of " + stateName(i) + " gave " + hex(first) +
                          " with bits beyond the six channels");
        // Even calls ask again at once, odd ones after a render; call 3 passes 3 and 0.1 to
        // renderProbe. The probe's finding is ignored, as only its effect on the flags matters
        // here.
        for (int call = 0; call < 6; ++call) {
            if (call % 2 == 1) renderProbe(ops, instance, call, call / 30.0);
            if (const uint32_t again = ops.flags(instance); again != first)
                return failed("flags of " + stateName(i) + " gave " + hex(first) + " and then " +
                              hex(again));
        }
    }
    return passed();
}

} // namespace

std::vector<Check> instanceChecks() {
    return {
        {"lifecycle.create-destroy",
         "create and destroy in a loop, many alive at once; loaded envelopes released",
         createDestroy},
        {"lifecycle.init-cleanup", "init gives 0; init and cleanup leave the saved bytes alone",
         initCleanup},
        {"lifecycle.copy", "a copy saves the source's bytes and stays independent of it, both ways",
         copies},
        {"state.round-trip", "save, load, save gives the same bytes", roundTrip},
        {"state.hostile-blocks",
         "random, cut-short and mutated blocks: no crash, the instance still saves and renders",
         hostileData},
        {"state.other-modes", "load and save with modes other than 0 read and write nothing",
         otherModes},
        {"flags.stable", "flags gives the same bits on every call, bit 0 set, six channels",
         stableFlags},
    };
}

} // namespace tintaro::host::validator
