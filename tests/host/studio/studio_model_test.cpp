#include "host/studio/studio_model.h"
#include <gtest/gtest.h>
