// zorvane-inspect: shows what Zorvane's own catalogue client makes of the catalogue site.
#include <iostream>

#include "catalogue/catalogue_site.h"
#include "inspect_commands.h"
#include "platform/inet/inet_api.h"

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << inspectUsage();
        return 0;
    }
    inet::initInet();
    try {
        useCatalogueSite(siteFromOptions(args));
        const nlohmann::ordered_json result = runInspectCommand(args);
        // Scraped bytes need not be valid UTF-8 after conversion; replace what is not.
        std::cout << result.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
        // A check that found nothing somewhere fails, so a cron job notices a changed site.
        if (result.contains("ok") && !result["ok"].get<bool>())
            return 1;
    } catch (const UsageError& e) {
        std::cerr << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "zorvane-inspect: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
