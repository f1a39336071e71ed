// The module against a recorded expectation: seeded random settings, keys,
// envelopes, frames and samples go through create, flags, frameUpdate,
// evaluate, copy, save and load, and every shading record, shared block and
// saved block is folded into one digest per scenario. The expectation in
// differential_expected.txt was recorded from the module before its
// per-frame constants and table caches existed; any change of a single bit
// in any output changes a digest. Every record is also held to the
// reference shading as it is made, so that a plan that missed an edit shows
// where it happened.
//
// To record anew (only from a build whose results are the reference):
//   TINTARO_RECORD_DIFFERENTIAL=path render_tests --gtest_filter='Differential.*'
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "core/services.h"
#include "module/instance.h"
#include "module/slots.h"
#include "render/render.h"
#include "tests/render/reference_shade.h"

namespace tintaro::test {
namespace {

// The expected file holds one line for each scenario, so another count fails the comparison until
// it is recorded anew. A scenario is seeded from its number alone, so raising the count leaves the
// draws of the earlier ones as they were.
constexpr int scenarioCount = 600;

// splitmix64: fully specified, so every build draws the same inputs.
class Random {
  public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // The result is 0 .. n - 1 and takes one draw; n must not be 0.
    uint32_t below(uint32_t n) { return static_cast<uint32_t>(next() % n); }
    // Takes one draw whatever the percentage. Callers write odd_ && chance(...), which draws
    // nothing when odd_ is false, so swapping the operands would shift every later draw.
    bool chance(uint32_t percent) { return below(100) < percent; }
    uint8_t byte() { return static_cast<uint8_t>(next()); }
    // A multiple of 1/4096 in lo .. hi, exact in any build.
    double between(double lo, double hi) { return lo + (hi - lo) * (below(4097) / 4096.0); }

  private:
    // The whole state of the generator. One draw added, removed or moved changes all that follow
    // it in the scenario, and with them the recorded digests.
    uint64_t state_;
};

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// FNV-1a over bytes, 64 bits.
struct Digest {
    uint64_t value = 0xcbf29ce484222325ull;
    // Bytes are folded in order and without their length, so two calls give the same digest as one
    // call over both pieces joined. Raw bytes are taken, so -0.0 differs from 0.0 here.
    void add(const void *data, std::size_t size) {
        const auto *bytes = static_cast<const uint8_t *>(data);
        for (std::size_t k = 0; k < size; ++k)
            value = (value ^ bytes[k]) * 0x100000001b3ull;
    }
};

// Envelopes of the test: one value for each of four times (time 0..3, repeating).
struct TestEnvelope {
    double values[4];
};

// The values start as zeros, so an envelope can be evaluated before anything is loaded or copied
// into it.
void *envCreate(int32_t *) { return new TestEnvelope{}; }
// Also matches the envelopes that randomiseEnvelopes makes: they come from new TestEnvelope too,
// so this delete fits both.
void envDestroy(void *envelope) { delete static_cast<TestEnvelope *>(envelope); }
void envCopy(void *source, void *destination) {
    *static_cast<TestEnvelope *>(destination) = *static_cast<TestEnvelope *>(source);
}
// The time is cut to a whole number and its low two bits choose the value: 2.7 gives values[2],
// 5.0 gives values[1].
int32_t envEvaluate(void *envelope, double time, double *value) {
    *value = static_cast<TestEnvelope *>(envelope)->values[static_cast<int>(time) & 3];
    return 0;
}
int32_t envSave(void *envelope, const SaveState *state) {
    state->write(state->userData, reinterpret_cast<const char *>(envelope), sizeof(TestEnvelope));
    return 0;
}
int32_t envLoad(void *envelope, const LoadState *state) {
    // Read into a local first, so that a short read returns 1 and leaves the envelope's old values
    // whole.
    TestEnvelope read{};
    const auto size = static_cast<int32_t>(sizeof read);
    if (state->read(state->userData, reinterpret_cast<char *>(&read), size) != size) return 1;
    *static_cast<TestEnvelope *>(envelope) = read;
    return 0;
}

// Filled by a lambda so that the object can be const; a member not set here stays zero.
const EnvelopeService testEnvelopes = [] {
    EnvelopeService service{};
    service.create = envCreate;
    service.destroy = envDestroy;
    service.copy = envCopy;
    service.evaluate = envEvaluate;
    service.load = envLoad;
    service.save = envSave;
    return service;
}();

// A block in memory, for save and load.
struct Block {
    std::vector<char> bytes;
    // Where the next read starts. It does not pass bytes.size(), since blockRead takes no more
    // than is left.
    std::size_t readAt = 0;
};
int32_t blockWrite(void *data, const char *buffer, int32_t count) {
    auto &block = *static_cast<Block *>(data);
    block.bytes.insert(block.bytes.end(), buffer, buffer + count);
    return count;
}
// At the end of the block a read is cut short and the smaller count returned: with 10 bytes left,
// asking for 32 copies 10 and returns 10, and the next read returns 0. The count must not be
// negative.
int32_t blockRead(void *data, char *buffer, int32_t count) {
    auto &block = *static_cast<Block *>(data);
    const std::size_t left = block.bytes.size() - block.readAt;
    const std::size_t take = left < std::size_t(count) ? left : std::size_t(count);
    std::memcpy(buffer, block.bytes.data() + block.readAt, take);
    block.readAt += take;
    return static_cast<int32_t>(take);
}

ShaderInstance &record(void *instance) { return *static_cast<ShaderInstance *>(instance); }

// The test writes settings (and the channels in use) straight into the
// record; the module's writers of settings (the panel's commit, load) then
// make the plan again, as this does.
void committed(ShaderInstance &self) { followSettings(self.settings, self.render); }

// One scenario: its own settings ("odd" ones outside the panel's ranges
// set directly in the record), frames, edits between and within frames.
class Scenario {
  public:
    // The number is added to a fixed base, so each scenario has its own seed and can be run alone
    // with the same draws.
    Scenario(int number) : random_(0x7157a70ull * 1000003u + uint64_t(number)), number_(number) {
        // The first draw of the scenario: about a third of them are odd. It is made in the body,
        // once random_ is ready.
        odd_ = random_.chance(35);
    }
    // The instances go through the module's destroy while testEnvelopes is still installed,
    // because runAll ends each scenario before the fixture's TearDown.
    ~Scenario() {
        for (void *instance : instances_)
            destroy(instance);
    }

    // The digests of every record and block, and of every saved block.
    std::pair<uint64_t, uint64_t> run() {
        const int count = 1 + static_cast<int>(random_.below(3));
        for (int k = 0; k < count; ++k) {
            void *instance = create();
            instances_.push_back(instance);
            // All instances of a scenario share one block, so what one publishes another may read;
            // about one in ten has no block at all.
            record(instance).render.sharedBlock = random_.chance(90) ? &block_ : nullptr;
            randomiseSettings(record(instance));
            randomiseKeys(record(instance));
            randomiseEnvelopes(record(instance));
            // The settings, keys and envelopes were written straight into the record, so the plan
            // is made only after the last of them.
            committed(record(instance));
            inUse(instance);
        }
        // Before any frame update: the state create (and the edits) left.
        samples(4);
        const int frames = 2 + static_cast<int>(random_.below(5));
        for (int frame = 0; frame < frames; ++frame) {
            betweenFrames();
            // A quarter of the frames repeat the last time, so that an envelope gives the same
            // value again and nothing but an edit can change the result.
            const double time = random_.chance(25) ? lastTime_ : double(random_.below(4));
            lastTime_ = time;
            for (void *instance : instances_)
                frameUpdate(instance, frame, time);
            samples(6 + static_cast<int>(random_.below(20)));
            if (random_.chance(30)) {
                // An edit within the frame: the plan is made again but no frameUpdate follows, so
                // the next samples run on new settings with what the last update left.
                ShaderInstance &edited = record(pick());
                editSettings(edited);
                committed(edited);
                samples(4);
            }
            for (void *instance : instances_)
                saveDigest(instance);
        }
        return {outputs_.value, saved_.value};
    }

  private:
    // Needs at least one instance, which run makes sure of; below(0) would divide by zero.
    void *pick() { return instances_[random_.below(uint32_t(instances_.size()))]; }

    double threshold() {
        // The number passed to below must equal the length of the table; the same holds for the
        // other tables of values here.
        static const double plain[] = {1.0, 0.8, 0.5, 0.25, 0.0, -0.0, -0.5, 2.0, 0.3, 1e-300};
        if (odd_ && random_.chance(20)) {
            static const double wild[] = {nan, inf, -inf, -1e300, 5e-324};
            return wild[random_.below(5)];
        }
        if (random_.chance(70)) return plain[random_.below(10)];
        return random_.between(-1.0, 1.5);
    }
    int32_t percent() {
        static const int32_t plain[] = {100, 100, 0, 50, 30, 80, 99, 1};
        if (odd_ && random_.chance(20)) {
            static const int32_t wild[] = {-50, 150, 1000, INT32_MIN, INT32_MAX};
            return wild[random_.below(5)];
        }
        // below(101) includes 100, so the uniform draw covers both ends of the range.
        return random_.chance(60) ? plain[random_.below(8)] : int32_t(random_.below(101));
    }
    uint8_t mode() {
        // 13 + 0 .. 242 gives 13 .. 255: modes past the last one that still fit the byte.
        if (odd_ && random_.chance(15)) return uint8_t(13 + random_.below(243));
        return uint8_t(random_.below(compositeModeCount));
    }

    void randomiseSettings(ShaderInstance &self) {
        self.settings.linkRole = odd_ && random_.chance(10) ? uint8_t(2 + random_.below(254))
                                                            : uint8_t(random_.chance(30) ? 1 : 0);
        for (int i = 0; i < channelCount; ++i) {
            // 6 .. 255 name no channel; the others are the six real sources.
            self.settings.sourceChannel[i] = odd_ && random_.chance(10)
                                                 ? uint8_t(6 + random_.below(250))
                                                 : uint8_t(random_.below(6));
            self.settings.compositeMode[i] = random_.chance(40) ? uint8_t(modeNormal) : mode();
            self.settings.textureOpacity[i] = percent();
            self.settings.edgeOpacity[i] = percent();
            self.settings.edgeThreshold[i] = threshold();
            self.settings.edgeInvert[i] =
                odd_ && random_.chance(10) ? int32_t(random_.next()) : int32_t(random_.chance(30));
        }
        // Channels often share one threshold.
        if (random_.chance(50))
            for (int i = 1; i < channelCount; ++i)
                self.settings.edgeThreshold[i] = self.settings.edgeThreshold[0];
        // Comes after the loop because it overwrites the channel settings drawn there, while the
        // link role is kept.
        if (random_.chance(35)) plainSettings(self);
        self.settings.dynamicMorph = odd_ && random_.chance(10) ? -3 : int32_t(random_.chance(50));
        // Only the value 1 switches the shader off, so an odd scenario also draws 2, with which it
        // must still shade.
        self.settings.disabled = random_.chance(8) ? uint8_t(odd_ ? random_.below(3) : 1) : 0;
    }

    // The settings most surfaces have: one mode on every channel, each with
    // its own source, full texture opacity, one edge setting for all.
    void plainSettings(ShaderInstance &self) {
        static const uint8_t modes[] = {modeNormal, modeNormal, modeColor, modeMultiply};
        const uint8_t mode = modes[random_.below(4)];
        const int32_t edge = random_.chance(50) ? 100 : 50;
        const double shared = threshold();
        for (int i = 0; i < channelCount; ++i) {
            self.settings.sourceChannel[i] = uint8_t(i);
            self.settings.compositeMode[i] = mode;
            // Drawn for each channel, so that now and then one channel breaks the otherwise
            // uniform setup.
            self.settings.textureOpacity[i] = random_.chance(85) ? 100 : percent();
            self.settings.edgeOpacity[i] = edge;
            self.settings.edgeThreshold[i] = shared;
            self.settings.edgeInvert[i] = random_.chance(5) ? 1 : 0;
        }
    }

    void randomiseKey(MorphKey &key) {
        for (int s = 0; s < spectrumCount; ++s)
            for (int j = 0; j < pointCount; ++j) {
                // Positions run 0 .. 100; an odd one is 101 .. 255.
                key.positions[s][j] = odd_ && random_.chance(3) ? uint8_t(101 + random_.below(155))
                                                                : uint8_t(random_.below(101));
                for (int c = 0; c < 3; ++c)
                    key.colors[s][j][c] = random_.byte();
                // Value spectrums hold greys, as the panel writes them; sometimes not.
                if (s > 0 && random_.chance(80))
                    key.colors[s][j][1] = key.colors[s][j][2] = key.colors[s][j][0];
                // Each flag is drawn by itself, so a spectrum may end up with no active point. Odd
                // flags are non-zero values other than 1.
                key.active[s][j] = odd_ && random_.chance(5) ? uint8_t(2 + random_.below(254))
                                                             : uint8_t(random_.chance(45));
            }
    }

    // For an instance fresh from create: key 0 must exist, and slots from 1 up are overwritten
    // without a look at what they held.
    void randomiseKeys(ShaderInstance &self) {
        int count = 1 + static_cast<int>(random_.below(4));
        if (random_.chance(3)) count = maxMorphKeys;
        if (random_.chance(60)) randomiseKey(*self.settings.morphKeys[0]);
        for (int k = 1; k < count; ++k) {
            // Each further key starts as a copy of key 0, and about three in ten stay identical to
            // it. The test does not delete them; the record holds them from here on.
            self.settings.morphKeys[k] = new MorphKey(*self.settings.morphKeys[0]);
            if (random_.chance(70)) randomiseKey(*self.settings.morphKeys[k]);
        }
        // Set after the loop, when every slot below the count holds a key.
        self.settings.morphKeyCount = count;
    }

    double envelopeValue(int group) {
        if (random_.chance(10)) {
            static const double wild[] = {nan, inf, -inf, -0.0};
            return wild[random_.below(4)];
        }
        switch (group) {
        case groupTextureOpacity:
        case groupEdgeOpacity:
            // Reaches past 0 .. 100 on both sides, so that opacities out of range occur in
            // ordinary scenarios too.
            return random_.chance(40) ? 100.0 : random_.between(-20, 150);
        case groupEdgeThreshold:
            return random_.between(-0.5, 1.5);
        default:
            if (random_.chance(40)) return double(random_.below(6));
            return random_.between(-3, 6);
        }
    }

    void randomiseEnvelopes(ShaderInstance &self) {
        for (int slot = 0; slot < envelopeSlotCount; ++slot) {
            if (!random_.chance(slot == morphSlot ? 50 : 15)) continue;
            auto *envelope = new TestEnvelope{};
            const int group = envelopeSlotGroup(slot);
            const bool constant = random_.chance(40);
            // Only the first element has the address envelope->values. In a constant envelope it
            // alone is drawn and the other three copy it, so the time moves while the value stays.
            for (double &value : envelope->values)
                value = constant && &value != envelope->values ? envelope->values[0]
                                                               : envelopeValue(group);
            self.settings.envelopes[slot].envelope = envelope;
        }
    }

    void inUse(void *instance) {
        if (random_.chance(85)) {
            flags(instance);
            return;
        }
        // Chosen by hand, these may be combinations that flags would not give, even no channel at
        // all.
        for (uint8_t &used : record(instance).render.channelInUse)
            used = random_.chance(60) ? 1 : 0;
        // The channels in use were written straight into the record, so the plan has to follow
        // them.
        committed(record(instance));
    }

    double surfaceValue() {
        if (random_.chance(6)) {
            static const double wild[] = {nan, inf, -inf, -0.0, 0.0, 1.0, 2.5, -0.75};
            return wild[random_.below(8)];
        }
        return random_.between(-0.1, 1.1);
    }
    double cosine() {
        if (random_.chance(10)) {
            // 0.8, 0.0 and 1.0 are also among the plain thresholds, so a cosine exactly at its
            // threshold does occur.
            static const double wild[] = {0.0, -0.0, 1.0, nan, -1.0, 0.8};
            return wild[random_.below(6)];
        }
        return random_.between(-0.3, 1.0);
    }

    void samples(int count) {
        for (int n = 0; n < count; ++n) {
            ShadingRecord shading{};
            shading.color[0] = surfaceValue();
            // Greys as often as colours, for the HSV modes' ties.
            if (random_.chance(20)) {
                shading.color[1] = shading.color[2] = shading.color[0];
            } else {
                shading.color[1] = surfaceValue();
                shading.color[2] = surfaceValue();
            }
            shading.luminosity = surfaceValue();
            shading.diffuse = surfaceValue();
            shading.specular = surfaceValue();
            shading.reflectivity = surfaceValue();
            shading.transparency = surfaceValue();
            shading.facingCosine = cosine();
            // Fills the first value with the bytes 7f, which makes it 2139062143, far past the
            // last table entry, 255.
            if (random_.chance(3)) std::memset(block_.values, 0x7f, 4); // a stray writer
            // The count goes up only on a mismatch, and after three the scenario stops reporting,
            // so that one fault does not flood the log.
            if (auto same = evaluateAsReference(evaluate, pick(), shading);
                !same && ++mismatches_ <= 3)
                ADD_FAILURE() << "scenario " << number_ << ": " << same.message();
            outputs_.add(&shading, sizeof shading);
            // The block is folded after every sample, even for an instance that has none, so an
            // unexpected write to it shows.
            outputs_.add(&block_, sizeof block_);
        }
    }

    // Settings a user (or a damaged scene) may change between samples.
    void editSettings(ShaderInstance &self) {
        switch (random_.below(7)) {
        case 0:
            // The right side of an assignment is evaluated first since C++17, so mode() draws
            // before the channel index. Splitting the statement must keep that order.
            self.settings.compositeMode[random_.below(6)] = mode();
            break;
        case 1:
            self.render.channelInUse[random_.below(6)] ^= 1;
            break;
        case 2:
            // Flips the lowest bit: 0 and 1 swap, but an odd value such as 6 becomes 7 and stays
            // non-zero.
            self.settings.edgeInvert[random_.below(6)] ^= 1;
            break;
        case 3:
            // In an odd scenario the draw is 0 .. 8, and 6, 7 and 8 name no channel.
            self.settings.sourceChannel[random_.below(6)] = uint8_t(random_.below(odd_ ? 9 : 6));
            break;
        case 4:
            self.settings.linkRole ^= 1;
            break;
        case 5:
            self.settings.disabled = self.settings.disabled == 1 ? 0 : 1;
            break;
        default:
            randomiseSettings(self);
            break;
        }
    }

    // Key edits (one byte, one flag, a whole key), setting edits, a copy, a
    // load, or nothing at all.
    void betweenFrames() {
        void *target = pick();
        ShaderInstance &self = record(target);
        // Drawn before the switch, so the cases that need no key use up the draw as well.
        MorphKey &key =
            *self.settings.morphKeys[random_.below(uint32_t(self.settings.morphKeyCount))];
        switch (random_.below(12)) {
        case 0:
        case 1:
        case 2:
            return; // an unchanged frame (unless the time moves)
        case 3: {
            // The key is walked as one run of bytes, which needs its arrays to lie one after
            // another without gaps.
            uint8_t *bytes = &key.positions[0][0];
            const uint32_t at = random_.below(morphKeyBytes);
            // 12 spectrums of 6 points give 72 positions, then 216 colour bytes up to 288, then
            // the active flags. Byte 300 is flag 12, spectrum 2, point 0. Each part gets values of
            // its own range.
            bytes[at] = at < 72    ? uint8_t(random_.below(101))
                        : at < 288 ? random_.byte()
                                   : uint8_t(random_.chance(50));
            committed(self);
            return;
        }
        case 4:
            key.active[random_.below(12)][random_.below(6)] ^= 1;
            committed(self);
            return;
        case 5:
            randomiseKey(key);
            committed(self);
            return;
        case 6:
            editSettings(self);
            committed(self);
            // Comes after the commit because the edit may have changed which channels matter;
            // inUse then settles them through flags or by hand.
            inUse(target);
            return;
        case 7: {
            // Edit and edit back: the tables must follow both times.
            const uint32_t at = random_.below(morphKeyBytes);
            uint8_t *bytes = &key.positions[0][0];
            const uint8_t was = bytes[at];
            // The smallest change a byte can have. A position of 100 becomes 101, so this leaves
            // the usual range even in a scenario that is not odd.
            bytes[at] = uint8_t(was ^ 1);
            committed(self);
            // The time is that of the last frame, so the edited byte is the only thing that
            // changed.
            frameUpdate(target, 0, lastTime_);
            samples(2);
            // The byte is back before run calls the frame's own frameUpdate; a table still made
            // from the edited byte would show in the samples after it.
            bytes[at] = was;
            committed(self);
            return;
        }
        case 8:
            self.settings.dynamicMorph = self.settings.dynamicMorph != 0 ? 0 : 1;
            committed(self);
            return;
        case 9: {
            // A copy is shaded before its own next frame update, while the
            // original moves on to other settings.
            void *other = pick();
            // With a single instance this case does nothing.
            if (other == target) return;
            copy(target, other);
            samples(3);
            // Only the original's opacities change. If the copy still leaned on the original's
            // state, its samples below would move with them.
            for (int i = 0; i < channelCount; ++i)
                self.settings.textureOpacity[i] = percent();
            committed(self);
            frameUpdate(target, 0, lastTime_);
            samples(4);
            return;
        }
        case 10:
            if (!odd_) reload(target);
            return;
        default:
            for (int i = 0; i < channelCount; ++i)
                self.settings.textureOpacity[i] = percent();
            committed(self);
            return;
        }
    }

    // Save and load into another (or the same) instance, then samples
    // before its next frame update.
    void reload(void *source) {
        Block block;
        const SaveState save{0, &block, blockWrite};
        // The local objects save and load hide the module's functions of the same names, hence the
        // qualified calls.
        tintaro::save(source, &save);
        // Drawn after the save, and may be the source itself, which then loads its own block.
        void *target = pick();
        const LoadState load{0, &block, blockRead};
        tintaro::load(target, &load);
        samples(3);
        inUse(target);
        samples(3);
    }

    void saveDigest(void *instance) {
        Block block;
        const SaveState state{0, &block, blockWrite};
        save(instance, &state);
        saved_.add(block.bytes.data(), block.bytes.size());
    }

    Random random_;
    int number_;
    // Counts this scenario's mismatches, to limit the messages in samples.
    int mismatches_ = 0;
    bool odd_;
    std::vector<void *> instances_;
    // Starts as zeros, so no scenario sees another's values. It outlives the instances that point
    // to it, as the destructor's body runs before the members go.
    SharedSourceBlock block_{};
    double lastTime_ = 0;
    // Kept apart so that a differing line tells whether the shading or the saved form changed.
    Digest outputs_, saved_;
};

std::string expectationPath() {
    // Found through the source directory set by the build, so the working directory does not
    // matter.
    return std::string(TINTARO_SOURCE_DIR) + "/tests/render/differential_expected.txt";
}

std::string runAll() {
    std::ostringstream lines;
    char line[64];
    for (int n = 0; n < scenarioCount; ++n) {
        Scenario scenario(n);
        const auto [outputs, saved] = scenario.run();
        // The casts match %llx, since uint64_t is unsigned long on some platforms. A line takes
        // fewer than 40 characters, so it fits the buffer.
        std::snprintf(line, sizeof line, "%d %016llx %016llx\n", n,
                      static_cast<unsigned long long>(outputs),
                      static_cast<unsigned long long>(saved));
        lines << line;
    }
    return lines.str();
}

class Differential : public ::testing::Test {
  protected:
    void SetUp() override {
        // Replaced before any instance is created and put back in TearDown, which runs after a
        // failed or skipped test too, so other tests get their own service.
        saved_ = services.envelopes;
        services.envelopes = &testEnvelopes;
    }
    void TearDown() override { services.envelopes = saved_; }

  private:
    const EnvelopeService *saved_ = nullptr;
};

TEST_F(Differential, EveryRecordAndSavedBlockAsRecorded) {
    const std::string actual = runAll();
    if (const char *path = std::getenv("TINTARO_RECORD_DIFFERENTIAL")) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the skip. Binary mode keeps the line ends the same on every platform.
        std::ofstream(path, std::ios::binary) << actual;
        GTEST_SKIP() << "recorded to " << path;
    }
    std::ifstream file(expectationPath(), std::ios::binary);
    ASSERT_TRUE(file) << expectationPath();
    std::stringstream expected;
    expected << file.rdbuf();

    std::istringstream want(expected.str()), got(actual);
    std::string wantLine, gotLine;
    int differing = 0;
    while (std::getline(want, wantLine)) {
        // Stops here, since without a line to compare with, the remaining ones would say nothing
        // new.
        ASSERT_TRUE(std::getline(got, gotLine)) << "fewer scenarios than recorded";
        // Counts every differing line but prints only the first ten; the total is reported after
        // the loop.
        if (wantLine != gotLine && ++differing <= 10)
            ADD_FAILURE() << "scenario (number, records, saved blocks) differs:\n  recorded "
                          << wantLine << "\n  now      " << gotLine;
    }
    EXPECT_EQ(differing, 0) << "scenarios differing";
    // The loop ends with the recorded lines, so anything still left in got is a scenario without
    // an expectation.
    EXPECT_FALSE(std::getline(got, gotLine)) << "more scenarios than recorded";
}

} // namespace
} // namespace tintaro::test
