// Fuzz target: random sessions of the settings panel in the host's toolkit,
// scripted and headless, on odd settings (NaN and infinite thresholds, up to
// 1,024 keys, envelopes in every slot). The input seeds the settings and up
// to 300 steps: clicks on the panel's controls, drags on the canvas, typing
// of numbers good and bad, keys, and the E buttons' envelope editor. Each
// session ends with the panels closed; Cancel (or a step that fails) leaves
// the instance saving the bytes it saved before; OK leaves one whose saved
// block loads into a fresh instance and saves the same again; the record
// keeps its invariants and no envelope leaks.
//
// The Load and Save buttons are never aimed at (their file requester would
// write where the session types): clicks by position are meant for the
// envelope editor, and stay above the main panel's file buttons should the
// editor have closed. Escape and Enter are not pressed, as they close panels
// early; about a quarter of the sessions still end before their last step
// (a button that closed the editor), and are checked as any Cancel.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "host/services/envelope_service.h"
#include "host/services/host_services.h"
#include "host/services/memory_state.h"
#include "host/toolkit/toolkit.h"
#include "module/instance.h"
#include "module/slots.h"
#include "persist/preset_instance.h"

using namespace tintaro;

namespace {

// The input as a stream of choices, continued by a generator seeded with
// the input once it runs out: a short input still makes a long session.
class Choices {
  public:
    Choices(const uint8_t *data, std::size_t size) : data_(data), size_(size) {
        for (std::size_t i = 0; i < size; ++i)
            state_ = (state_ ^ data[i]) * 0x100000001b3u;
    }
    unsigned byte() {
        if (at_ < size_) return data_[at_++];
        state_ += 0x9e3779b97f4a7c15u; // splitmix64
        uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
        return static_cast<unsigned>((z ^ (z >> 31)) & 0xff);
    }
    unsigned below(unsigned n) { return n == 0 ? 0 : (byte() | byte() << 8) % n; }

  private:
    const uint8_t *data_;
    std::size_t size_, at_ = 0;
    uint64_t state_ = 0xcbf29ce484222325u;
};

double oddNumber(Choices &in) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double values[] = {std::nan(""), inf,   -inf,  0.0,   -0.0, 1e308, -1e308, 5e-324,
                             0.5,          100.0, 1e-12, 255.0, -1.0, 1e6,   -1e6,   2.5};
    return values[in.below(sizeof values / sizeof values[0])];
}

SettingsData oddSettings(Choices &in) {
    SettingsData s = defaultSettings();
    const unsigned kind = in.byte();
    for (int c = 0; c < channelCount; ++c) {
        s.edgeThreshold[c] = kind & 1 ? oddNumber(in) : 1.0;
        s.compositeMode[c] = static_cast<uint8_t>(in.below(compositeModeCount + 2));
        s.textureOpacity[c] = static_cast<int32_t>(in.below(300)) - 100;
        s.edgeOpacity[c] = static_cast<int32_t>(in.below(300)) - 100;
        s.sourceChannel[c] = static_cast<uint8_t>(in.below(channelCount + 2));
        s.edgeInvert[c] = static_cast<uint8_t>(in.below(3));
    }
    s.linkRole = static_cast<uint8_t>(in.below(3));
    s.dynamicMorph = static_cast<uint8_t>(in.below(3));
    const int keys = kind & 2 ? (kind & 4 ? maxMorphKeys : 1 + static_cast<int>(in.below(64))) : 1;
    s.keys.assign(static_cast<std::size_t>(keys), defaultMorphKey());
    for (MorphKey &key : s.keys)
        key.positions[in.below(spectrumCount)][in.below(pointCount)] =
            static_cast<uint8_t>(in.byte());
    for (int slot = 0; slot < envelopeSlotCount; ++slot) {
        if (!(kind & 8) && in.below(4) != 0) continue;
        EnvelopeData envelope{0, 0, 0, {}};
        const unsigned count = 1 + in.below(kind & 16 ? 200 : 4);
        for (unsigned k = 0; k < count; ++k)
            envelope.keys.push_back({0, static_cast<double>(k), oddNumber(in), 0, 0, 0});
        s.envelopes[static_cast<std::size_t>(slot)] = std::move(envelope);
    }
    return s;
}

// Controls of the main panel to aim at by label (without Load and Save),
// and how many items (choices, or fields of a number) each has.
struct Aimed {
    const char *label;
    unsigned items;
};
const Aimed labelled[] = {{"Add Key", 0},
                          {"Del Key", 0},
                          {"Copy", 0},
                          {"Paste", 0},
                          {"<", 0},
                          {">", 0},
                          {"Key No.", 0},
                          {"Color Mode", 2},
                          {"Composite Mode", compositeModeCount},
                          {"Disable", 0},
                          {"Dynamic Morph", 0},
                          {"Edge Opacity (%)", 1},
                          {"Edge Threshold", 1},
                          {"Edit", 2},
                          {"Invert", 0},
                          {"Spectrum Opacity (%)", 1},
                          {"Spectrum Source Channel", channelCount}};
constexpr unsigned labelledCount = sizeof labelled / sizeof labelled[0];
// The unlabelled ones: the tabs, the link choice, the canvas, then six per
// point row (position, rgb, hsv, active, swatch, value).
constexpr unsigned firstRow = 3, rows = pointCount;

// A click on an unlabelled control, with an item where it has items.
std::string unlabelledClick(Choices &in) {
    const unsigned index = in.below(firstRow + 6 * rows);
    std::string target = "\"\" " + std::to_string(index);
    const unsigned part = (index - firstRow) % 6;
    if (index == 0) target += " item " + std::to_string(in.below(channelCount));
    if (index == 1) target += " item " + std::to_string(in.below(2));
    if (index >= firstRow && (part == 1 || part == 2) && in.below(2) == 0)
        target += " item " + std::to_string(in.below(3));
    return "click " + target + "\n";
}

std::string typed(Choices &in) {
    const char *const texts[] = {"0",   "100", "-1",  "255",  "nan",         "inf", "-inf", "1e400",
                                 "0.5", "",    "abc", "1e-9", "99999999999", "-0",  "42",   " 7 "};
    return texts[in.below(sizeof texts / sizeof texts[0])];
}

std::string quoted(const std::string &text) { return "\"" + text + "\""; }

// Typing into field N of a number control of the main panel, confirmed by Tab.
std::string typedInto(Choices &in) {
    const char *const fields[] = {"Edge Opacity (%)", "Edge Threshold", "Spectrum Opacity (%)"};
    std::string target = in.below(3) == 0
                             ? "\"\" " + std::to_string(firstRow + 6 * in.below(rows) + in.below(3))
                             : quoted(fields[in.below(3)]) + " item 0";
    return "click " + target + "\ntype " + quoted(typed(in)) + "\nkey tab\n";
}

// One step on the main panel, or (inEditor) on the envelope editor.
std::string step(Choices &in, bool inEditor) {
    // Escape and Enter close a dialog (Enter also the panel when no field is
    // edited), and the steps after them would be left over: left out. Tab
    // confirms typed text instead.
    const char *const keys[] = {"escape", "enter", "tab", "backtab", "backspace", "delete",
                                "left",   "right", "up",  "down",    "home",      "end"};
    const unsigned kind = in.below(10);
    if (inEditor) {
        // Inside the editor's client area (540 x 300), off its OK and Cancel
        // bar; and should it have closed, above the main panel's Load and
        // Save buttons.
        const int x = static_cast<int>(in.below(540)), y = static_cast<int>(in.below(300));
        switch (kind) {
        case 0:
        case 1:
        case 2:
            return "click " + std::to_string(x) + " " + std::to_string(y) + "\n";
        case 3:
            return "doubleclick " + std::to_string(x) + " " + std::to_string(y) + "\n";
        case 4:
        case 5:
            return "drag " + std::to_string(x) + " " + std::to_string(y) + " by " +
                   std::to_string(static_cast<int>(in.below(400)) - 200) + " " +
                   std::to_string(static_cast<int>(in.below(300)) - y) + "\n";
        case 6:
            return "type " + quoted(typed(in)) + "\n";
        default:
            return std::string("key ") + keys[2 + in.below(10)] + "\n";
        }
    }
    switch (kind) {
    case 0:
    case 1:
    case 2: {
        const Aimed &aimed = labelled[in.below(labelledCount)];
        std::string target = quoted(aimed.label);
        if (aimed.items > 0 && in.below(2) == 0)
            target += " item " + std::to_string(in.below(aimed.items));
        return "click " + target + "\n";
    }
    case 3:
        return unlabelledClick(in);
    case 4:
        return "drag \"\" 2 by " + std::to_string(static_cast<int>(in.below(200)) - 100) + " " +
               std::to_string(static_cast<int>(in.below(200)) - 100) + "\n";
    case 5:
        return typedInto(in);
    case 6:
    case 7:
        return std::string("key ") + keys[2 + in.below(10)] + "\n";
    default:
        return in.below(4) == 0 ? std::string("click \"Morph Envelope\"\n")
                                : "click \"E\" " + std::to_string(in.below(3)) + "\n";
    }
}

std::string randomScript(Choices &in) {
    std::string script;
    const unsigned steps = in.below(300);
    bool inEditor = false;
    for (unsigned i = 0; i < steps; ++i) {
        const std::string next = step(in, inEditor);
        script += next;
        if (next.starts_with("click \"E\"") || next.starts_with("click \"Morph")) inEditor = true;
        if (inEditor && in.below(8) == 0) {
            script += in.below(2) == 0 ? "ok\n" : "cancel\n";
            inEditor = false;
        }
    }
    if (inEditor) script += "cancel\n";
    script += in.below(2) == 0 ? "ok\n" : "cancel\n";
    return script;
}

std::vector<uint8_t> saved(void *instance) {
    host::MemorySaveState out;
    const SaveState state = out.state();
    save(instance, &state);
    return out.bytes();
}

host::toolkit::Session &session() {
    static host::toolkit::Session instance;
    return instance;
}

bool setUp() {
    fuzz::fuzzHost().messages.setPrinted(false);
    static const host::toolkit::Served served(fuzz::fuzzHost(), session());
    ShaderOps ops{};
    fuzz::require(
        shaderEntry(serverInterfaceVersion, host::enterWith(fuzz::fuzzHost()), &ops, nullptr) == 0,
        "the shader server did not start");
    fuzz::useHostServices();
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool ready = setUp();
    (void)ready;
    // The settings from the first bytes, the steps from the rest.
    const std::size_t head = size < 16 ? size : 16;
    Choices forSettings(data, head), forSteps(data + head, size - head);
    const SettingsData settings = oddSettings(forSettings);
    const std::string script = randomScript(forSteps);

    const std::size_t envelopesBefore = fuzz::liveEnvelopes();
    void *instance = create();
    fuzz::require(instance != nullptr, "create failed");
    auto &record = *static_cast<ShaderInstance *>(instance);
    if (!applySettings(settings, record.settings)) fuzz::fail("odd settings refused");
    const std::vector<uint8_t> before = saved(instance);

    fuzz::fuzzHost().messages.clearRecorded();
    host::Result<std::unique_ptr<host::toolkit::FrontEnd>> steps =
        host::toolkit::scriptFrontEnd(script, "session");
    fuzz::require(steps && session().use(std::move(*steps)), "a script did not parse");
    fuzz::require(interfaceEntry(serverInterfaceVersion, host::enterWith(fuzz::fuzzHost()),
                                 instance, nullptr) == serverOk,
                  "the panel entry failed");
    fuzz::require(session().currentPanel() == nullptr, "a panel stayed open");
    fuzz::requireInvariants(record);
    const std::vector<uint8_t> after = saved(instance);
    if (session().lastRun().result == 0) {
        fuzz::require(after == before, "Cancel changed the instance");
    } else {
        void *again = create();
        host::MemoryLoadState load(after);
        const LoadState state = load.state();
        fuzz::require(tintaro::load(again, &state) == 0, "what OK left does not load");
        fuzz::require(saved(again) == after, "what OK left does not load back the same");
        destroy(again);
    }
    destroy(instance);
    fuzz::require(fuzz::liveEnvelopes() == envelopesBefore, "envelopes leaked");
    return 0;
}
