#include "bundled_demo.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

BundledDemo findBundledDemo()
{
    // ZORVANE_INSTALLED_DEMO_DIR is relative to the folder that holds the executable unless the
    // installation's folders were configured as absolute paths.
    fs::path installed(ZORVANE_INSTALLED_DEMO_DIR);
    if (installed.is_relative()) {
        std::error_code error;
        const fs::path executable = fs::read_symlink("/proc/self/exe", error);
        installed = error ? fs::path() : executable.parent_path() / installed;
    }
    std::error_code error;
    if (!installed.empty() && fs::is_regular_file(installed / "catalogue" / "catalogue.json", error))
        return {(installed / "catalogue").lexically_normal().string(),
                (installed / "sample.webm").lexically_normal().string()};
    return {ZORVANE_SERVICE_DATA_DIR, ZORVANE_SAMPLE_VIDEO};
}
