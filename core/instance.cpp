/*
 * Frees an instance's morph keys but leaves morphKeyCount unchanged.
 */
#include "core/instance.h"

namespace tintaro {

void releaseKeys(ShaderInstance &instance) {
    // The second bound keeps an oversized count inside the array.
    for (int i = 0; i < instance.morphKeyCount && i < maxMorphKeys; ++i) {
        delete instance.morphKeys[i];
        instance.morphKeys[i] = nullptr;
    }
}

} // namespace tintaro
