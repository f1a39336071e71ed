// The module sees the host's calling order: create and load per instance,
// init and flags before the first frame, frameUpdate once per frame before
// that frame's evaluates, cleanup and destroy at the end.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "host/raycast/renderer.h"
#include "tests/host/raycast/render_support.h"

namespace tintaro::host {
namespace {

// Records each call with the index of the instance it was made on, then
// passes it to the real module.
struct Recorder {
    // recordFrames sets this before it builds the renderer; the wrappers below call through it
    // without a null test.
    const ShaderOps *real = nullptr;
    // Instances are numbered from 0 in the order they were created.
    std::map<void *, int> index;
    std::vector<std::string> calls;
    std::vector<ShadingRecord> records; // as evaluate received them

    std::string tag(const char *name, void *instance) {
        // operator[] adds an unknown pointer with the value 0, so an instance must be in the index
        // before it is tagged, or it would pass for #0.
        return std::string(name) + "#" + std::to_string(index[instance]);
    }
};

// ShaderOps holds plain function pointers with no room for a context, so the wrappers reach their
// recorder through this global.
Recorder recorder;

void *recCreate() {
    void *instance = recorder.real->create();
    // The count is taken before the new entry goes in, which makes the first instance 0.
    const int n = static_cast<int>(recorder.index.size());
    recorder.index[instance] = n;
    recorder.calls.push_back(recorder.tag("create", instance));
    return instance;
}
void recDestroy(void *i) {
    // The entry is left in the index, so the numbering relies on no instance being created after a
    // destroy, when an address could be used again.
    recorder.calls.push_back(recorder.tag("destroy", i));
    recorder.real->destroy(i);
}
int32_t recCopy(void *s, void *d) {
    // No number is given because two instances take part. The expected order below has no copy, so
    // one made by the renderer would fail the comparison.
    recorder.calls.push_back("copy");
    return recorder.real->copy(s, d);
}
int32_t recLoad(void *i, const LoadState *state) {
    recorder.calls.push_back(recorder.tag("load", i));
    return recorder.real->load(i, state);
}
int32_t recSave(void *i, const SaveState *state) {
    recorder.calls.push_back(recorder.tag("save", i));
    return recorder.real->save(i, state);
}
int32_t recInit(void *i) {
    recorder.calls.push_back(recorder.tag("init", i));
    return recorder.real->init(i);
}
void recCleanup(void *i) {
    recorder.calls.push_back(recorder.tag("cleanup", i));
    recorder.real->cleanup(i);
}
int32_t recFrameUpdate(void *i, int32_t frame, double time) {
    // Frame 1 at 25 frames a second is time 0.04, and std::to_string writes six decimals:
    // "frameUpdate#0 1 0.040000".
    recorder.calls.push_back(recorder.tag("frameUpdate", i) + " " + std::to_string(frame) + " " +
                             std::to_string(time));
    return recorder.real->frameUpdate(i, frame, time);
}
void recEvaluate(void *i, ShadingRecord *record) {
    recorder.calls.push_back(recorder.tag("evaluate", i));
    // The record is copied before the real evaluate can change it, so the tests see what the host
    // passed in. One record is added per evaluate call, so their number is also the number of
    // evaluates.
    recorder.records.push_back(*record);
    recorder.real->evaluate(i, record);
}
uint32_t recFlags(void *i) {
    recorder.calls.push_back(recorder.tag("flags", i));
    return recorder.real->flags(i);
}

// The table is filled by position and must follow the field order of ShaderOps. Destroy and
// cleanup have the same signature, so swapping them would still compile.
const ShaderOps recordingOps = {recCreate, recDestroy, recCopy,        recLoad,     recSave,
                                recInit,   recCleanup, recFrameUpdate, recEvaluate, recFlags};

// Consecutive evaluate calls folded into "evaluate... xN" so the order reads plainly.
std::vector<std::string> folded(const std::vector<std::string> &calls) {
    std::vector<std::string> out;
    int run = 0;
    // The loop goes one step past the end so that a run of evaluates at the very end is written
    // out too. For example, init#0, evaluate#0, evaluate#1 becomes init#0, evaluate x2.
    for (std::size_t i = 0; i <= calls.size(); ++i) {
        const bool evaluate = i < calls.size() && calls[i].rfind("evaluate", 0) == 0;
        if (evaluate) {
            ++run;
            continue;
        }
        if (run > 0) out.push_back("evaluate x" + std::to_string(run));
        run = 0;
        if (i < calls.size()) out.push_back(calls[i]);
    }
    return out;
}

// This gives three shader instances: #0 on "one", then #1 and its slave #2 on "two". "plain" has
// no shader, so its hits add no evaluate.
constexpr const char *twoSurfaces = R"({
  "camera": {"position": [0, 0, 5], "target": [0, 0, 0]}, "fps": 25,
  "surfaces": [
    {"name": "one", "color": [0.5, 0.25, 1.0], "luminosity": 0.5, "diffuse": 0.75, "specular": 0.125,
     "reflectivity": 0, "transparency": 0, "shader": {"settings": {}}},
    {"name": "two", "shaders": [{"settings": {}}, {"settings": {"linkRole": "slave"}}]},
    {"name": "plain"}
  ],
  "objects": [
    {"type": "sphere", "center": [-1, 0, 0], "radius": 0.9, "surface": "one"},
    {"type": "sphere", "center": [1, 0, 0], "radius": 0.9, "surface": "two"},
    {"type": "plane", "point": [0, 0, -3], "normal": [0, 0, 1], "surface": "plain"}
  ]})";

// Renders frames 0 .. frames - 1 of twoSurfaces through the recorder; the
// renderer (and so cleanup and destroy) is gone when this returns.
uint64_t recordFrames(int frames) {
    // The recorder outlives a test, so calls left by an earlier one are dropped first.
    recorder = Recorder{};
    recorder.real = &test::moduleOps();
    const Scene scene = test::sceneFrom(twoSurfaces);
    // Declared after the scene, so it is destroyed before it.
    Renderer renderer(scene, recordingOps);
    EXPECT_TRUE(renderer.start().ok());
    Image image;
    for (int frame = 0; frame < frames; ++frame)
        renderer.renderFrame(frame, 16, 12, image);
    // The count is read while the renderer still exists. Cleanup and destroy are recorded after
    // this, as the locals go away, and so are there for the caller.
    return renderer.stats().samples;
}

TEST(CallingOrder, FollowsTheHostsOrderOverTwoFrames) {
    const uint64_t samples = recordFrames(2);
    // The renderer's samples count evaluates, not hits: a hit on "two" runs two shaders and adds
    // two.
    EXPECT_EQ(samples, recorder.records.size());
    // Half the total is expected in both frames, so the camera and objects must give them the same
    // work. With 300 records both runs must read x150; 140 and 160 would fail.
    const std::string perFrame = "evaluate x" + std::to_string(recorder.records.size() / 2);
    // Create and load alternate instance by instance, while init, flags and the later steps go
    // through the three instances before the next step begins.
    const std::vector<std::string> expected = {"create#0",
                                               "load#0",
                                               "create#1",
                                               "load#1",
                                               "create#2",
                                               "load#2",
                                               "init#0",
                                               "init#1",
                                               "init#2",
                                               "flags#0",
                                               "flags#1",
                                               "flags#2",
                                               "frameUpdate#0 0 0.000000",
                                               "frameUpdate#1 0 0.000000",
                                               "frameUpdate#2 0 0.000000",
                                               perFrame,
                                               "frameUpdate#0 1 0.040000",
                                               "frameUpdate#1 1 0.040000",
                                               "frameUpdate#2 1 0.040000",
                                               perFrame,
                                               "cleanup#0",
                                               "cleanup#1",
                                               "cleanup#2",
                                               "destroy#0",
                                               "destroy#1",
                                               "destroy#2"};
    EXPECT_EQ(folded(recorder.calls), expected);
}

TEST(CallingOrder, LayeredShadersRunInOrderOnTheSameSample) {
    recordFrames(1);
    std::vector<std::string> evaluates;
    for (const std::string &call : recorder.calls) {
        if (call.rfind("evaluate", 0) == 0) evaluates.push_back(call);
    }
    ASSERT_FALSE(evaluates.empty());
    for (std::size_t i = 0; i < evaluates.size(); ++i) {
        if (evaluates[i] == "evaluate#1") {
            // Checked before the next element is read: a master as the last evaluate would have no
            // slave after it.
            ASSERT_LT(i + 1, evaluates.size());
            // The slave follows its master on each sample.
            EXPECT_EQ(evaluates[i + 1], "evaluate#2");
        }
        if (evaluates[i] == "evaluate#2") {
            // The reverse check is needed as well. The first one alone would accept #1, #2, #2,
            // where the second slave run has no master before it.
            EXPECT_EQ(evaluates[i - 1], "evaluate#1");
        }
    }
}

TEST(CallingOrder, RecordsCarryTheBaseValuesAndAFacingCosine) {
    recordFrames(1);
    int ofOne = 0;
    for (const ShadingRecord &r : recorder.records) {
        EXPECT_GE(r.facingCosine, 0.0);
        EXPECT_LE(r.facingCosine, 1.0);
        // Exact comparison works here because 0.5, 0.25, 1.0, 0.75 and 0.125 are all exact in
        // binary, so they come from the scene text to the record without rounding.
        if (r.luminosity == 0.5) { // only surface "one" starts self-lit at one half
            ++ofOne;
            EXPECT_EQ(r.color[0], 0.5);
            EXPECT_EQ(r.color[1], 0.25);
            EXPECT_EQ(r.color[2], 1.0);
            EXPECT_EQ(r.diffuse, 0.75);
            EXPECT_EQ(r.specular, 0.125);
        }
    }
    // Without a record from "one" the checks inside the loop would not have run at all.
    EXPECT_GT(ofOne, 0);
}

} // namespace
} // namespace tintaro::host
