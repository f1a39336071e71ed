/*
 * Applies a composite mode to a colour or a grey: modes up to modeLighten work per component on
 * reals, higher ones on truncated 0..255 integers.
 */
#include "render/composite.h"

#include <cstdint>

namespace tintaro {

namespace {

// Even a mode that takes nothing from the top quantises the base: a grey of 0.5 comes out as 127 /
// 255.
void hsvMode(int mode, const double base[3], double top[3]) {
    int32_t h = operandToInt(base[0]), s = operandToInt(base[1]), v = operandToInt(base[2]);
    int32_t th = operandToInt(top[0]), ts = operandToInt(top[1]), tv = operandToInt(top[2]);
    operandToHsv(h, s, v);
    operandToHsv(th, ts, tv);
    if (mode == modeHue || mode == modeColor) h = th;
    if (mode == modeSaturation || mode == modeColor) s = ts;
    if (mode == modeLuminosity) v = tv;
    // From here on h, s and v hold red, green and blue.
    operandFromHsv(h, s, v);
    top[0] = unitOfInt(h);
    top[1] = unitOfInt(s);
    top[2] = unitOfInt(v);
}

} // namespace

void compositeColors(int mode, const double base[3], double top[3]) {
    if (mode <= modeNormal) return;
    if (mode > modeLighten) {
        hsvMode(mode, base, top);
        return;
    }
    for (int k = 0; k < 3; ++k)
        top[k] = componentMode(mode, base[k], top[k]);
}

double compositeGrey(int mode, double base, double top) {
    if (mode <= modeNormal) return top;
    if (mode <= modeLighten) return componentMode(mode, base, top);
    return unitOfInt(operandToInt(mode == modeLuminosity ? top : base));
}

} // namespace tintaro
