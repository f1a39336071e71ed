// Placeholder until sample evaluation lands.
#include "render/evaluate.h"

namespace tintaro {

void evaluate(void * /*instance*/, ShadingRecord * /*record*/) {}

} // namespace tintaro
