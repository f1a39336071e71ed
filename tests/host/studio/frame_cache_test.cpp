#include "host/studio/frame_cache.h"
#include <gtest/gtest.h>
