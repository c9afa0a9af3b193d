#pragma once

#include <string>

// Where the bundled demo catalogue (its data folder and the sample video) lies for this executable.
struct BundledDemo {
    std::string dataDir;
    std::string sampleVideo;
};

// An installed zorvane-catalogue finds the demo in the data folder of its installation, found from
// its own path; one run from the build tree, which has no such folder beside it, finds the demo in
// the source and build trees it was built from.
BundledDemo findBundledDemo();
