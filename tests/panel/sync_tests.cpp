// Controls and working copy in step: tab switches, the visibility of the
// point rows, the ghosting of the edge controls, Disable and Color Mode.
#include "panel/panel_state.h"
#include "render/composite.h"
#include "tests/panel/panel_fixture.h"

namespace tintaro::test {
namespace {

using SyncTest = PanelTest;

TEST_F(SyncTest, ATabSwitchStoresTheChannelItLeavesAndShowsTheNextOne) {
    ShaderInstance &instance = newInstance();
    instance.settings.compositeMode[1] = modeHue;
    instance.settings.edgeThreshold[1] = 0.5;
    // The callback runs while the panel is open, and its return value is the result the panel
    // closes with: 0 cancels and 1 accepts.
    openPanel(instance, [&] {
        // The values are put into the controls without firing them, so the working copy can get
        // them only from the tab switch below.
        control("Spectrum Source Channel  ").integer = channelSpecular;
        control("Composite Mode  ").integer = modeOverlay;
        control("Spectrum Opacity (%)  ").integer = 30;
        control("Invert  ").integer = 1;
        control("Edge Opacity (%)  ").integer = 60;
        control("Edge Threshold").real = 0.75;
        control("").fire(1); // the tabs: Luminosity
        EXPECT_EQ(work().sourceChannel[0], channelSpecular);
        EXPECT_EQ(work().compositeMode[0], modeOverlay);
        EXPECT_EQ(work().textureOpacity[0], 30);
        EXPECT_EQ(work().edgeInvert[0], 1);
        EXPECT_EQ(work().edgeOpacity[0], 60);
        EXPECT_EQ(work().edgeThreshold[0], 0.75);
        EXPECT_EQ(panel::state.currentSpectrum, 1);
        // The controls must now show what was set for channel 1 before opening, and no longer the
        // values just entered for channel 0.
        EXPECT_EQ(control("Composite Mode  ").integer, modeHue);
        EXPECT_EQ(control("Edge Threshold").real, 0.5);
        return 0;
    });
    EXPECT_EQ(instance.settings.compositeMode[0], modeNormal); // cancelled
}

TEST_F(SyncTest, ThePointRowsFollowTheVisibilityTable) {
    constexpr int32_t H = drawHide, E = drawEnabled, G = drawGhosted;
    struct Case {
        int tab, alpha, hsv;
        bool active;
        int32_t position, rgb, hsvControl, swatch, value, colorMode;
    };
    // Tab 3 and the alpha spectra show swatch and value in place of the colour controls, whatever
    // hsv says. An inactive point turns E into G and leaves the hidden controls hidden.
    const Case cases[] = {
        {0, 0, 0, true, E, E, H, H, H, E}, {0, 0, 0, false, G, G, H, H, H, E},
        {0, 0, 1, true, E, H, E, H, H, E}, {0, 0, 1, false, G, H, G, H, H, E},
        {3, 0, 0, true, E, H, H, E, E, H}, {3, 0, 1, false, G, H, H, G, G, H},
        {0, 1, 0, true, E, H, H, E, E, H}, {5, 1, 1, false, G, H, H, G, G, H},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "tab " << c.tab << " alpha " << c.alpha << " hsv "
                                          << c.hsv << " active " << c.active);
        ShaderInstance &instance = newInstance();
        // Spectrums 0 to 5 are the tabs with Edit at item 0, and 6 to 11 the same tabs at item 1:
        // tab 5 with alpha 1 gives 11.
        const int s = c.tab + 6 * c.alpha;
        instance.settings.morphKeys[0]->active[s][2] = c.active ? 1 : 0;
        // Set before each opening, because this choice lives outside the panel and would otherwise
        // carry over from the previous case.
        panel::state.hsvMode = c.hsv;
        openPanel(instance, [&] {
            control("").fire(c.tab);
            control("Edit ").fire(c.alpha);
            EXPECT_EQ(panel::state.currentSpectrum, s);
            EXPECT_EQ(row(2, position).lastShownMode(), c.position);
            EXPECT_EQ(row(2, rgb).lastShownMode(), c.rgb);
            EXPECT_EQ(row(2, hsv).lastShownMode(), c.hsvControl);
            EXPECT_EQ(row(2, swatch).lastShownMode(), c.swatch);
            EXPECT_EQ(row(2, value).lastShownMode(), c.value);
            EXPECT_EQ(row(2, active).lastShownMode(), -1); // never hidden or ghosted
            EXPECT_EQ(control("Color Mode").lastShownMode(), c.colorMode);
            return 0;
        });
    }
}

TEST_F(SyncTest, TheChoicesAreKeptBetweenOpeningsButTheKeyIsNot) {
    ShaderInstance &instance = newInstance();
    openPanel(instance, [&] {
        control("").fire(2);
        control("Edit ").fire(1);
        control("Add Key").fire(0);
        // Closing with OK keeps the added key, so the second opening has two keys to choose from
        // and starting at key 0 means something.
        return 1;
    });
    openPanel(instance, [&] {
        // Tab 2 with Edit at item 1 is spectrum 2 + 6 = 8.
        EXPECT_EQ(panel::state.currentSpectrum, 8);
        EXPECT_EQ(control("").integer, 2);
        EXPECT_EQ(control("Edit ").integer, 1);
        EXPECT_EQ(panel::state.currentKey, 0);
        // The text gives the index of the current key and the highest index, so two keys read as 0
        // / 1.
        EXPECT_EQ(control("Key No.").text, "0 / 1");
        return 0;
    });
}

TEST_F(SyncTest, EdgeOpacityOfExactlyOneHundredGhostsInvertAndThreshold) {
    withPanel([&] {
        EXPECT_EQ(control("Invert  ").lastShownMode(), drawGhosted); // default 100
        // 99 and 100 lie on either side of the switch: only the exact value 100 ghosts the two
        // controls.
        control("Edge Opacity (%)  ").fire(99);
        EXPECT_EQ(control("Invert  ").lastShownMode(), drawEnabled);
        EXPECT_EQ(control("Edge Threshold").lastShownMode(), drawEnabled);
        control("Edge Opacity (%)  ").fire(100);
        EXPECT_EQ(control("Edge Threshold").lastShownMode(), drawGhosted);
        // The threshold's envelope button is not ghosted along with its field, so its mode is
        // never set.
        EXPECT_EQ(control("E", 2).lastShownMode(), -1);
    });
}

TEST_F(SyncTest, ColorModeShowsTheColoursConvertedAndDisableWritesTheFlag) {
    withPanel([&] {
        control("Color Mode").fire(1);
        EXPECT_EQ(panel::state.hsvMode, 1);
        int32_t h = 255, s = 0, v = 0; // point 0 is red
        // Converts in place: the variables go in as red, green and blue and come out as hue,
        // saturation and value. The expected numbers thus come from the conversion itself and are
        // not written down here.
        rgbToHsv(h, s, v);
        EXPECT_EQ(row(0, hsv).triple[0], h);
        EXPECT_EQ(row(0, hsv).triple[1], s);
        EXPECT_EQ(row(0, hsv).triple[2], v);
        control("Disable").fire(1);
        EXPECT_EQ(work().disabled, 1);
    });
}

TEST_F(SyncTest, EnvelopeButtonsShowTheSlotsOfTheTabsChannelOnAnAlphaSpectrum) {
    ShaderInstance &instance = newInstance();
    host::queueScriptedEdit(editTo(3, host::scriptedKeepResult));
    openPanel(instance, [&] {
        control("").fire(3);
        // The queued edit is kept, which fills the slot of the second E button for channel 3 and
        // no other.
        control("E", 1).fire(1);
        control("").fire(0);
        EXPECT_EQ(control("E", 1).integer, 0);
        control("").fire(3);
        // Spectrum 9 is 3 + 6, so it belongs to channel 3 and its buttons must show the same slots
        // as spectrum 3. The first E button stays at 0 because its own slot is still empty.
        control("Edit ").fire(1); // spectrum 9
        EXPECT_EQ(control("E", 1).integer, 1);
        EXPECT_EQ(control("E", 0).integer, 0);
        return 0;
    });
}

} // namespace
} // namespace tintaro::test
