#pragma once

#include "testing/test_world.h"

namespace testing {

// Packs the content source at Root()/"source" into Root()/"out", makes "out/app" the World's
// packed-files folder and initialises the content catalog from it. Whether all of it succeeded;
// each failure is also the test's failure.
bool PackSourceAsApplication(TestWorld& world);

}  // namespace testing
