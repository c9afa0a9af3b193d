// zorvane-inspect: shows what Zorvane's own catalogue client makes of the catalogue site.
#include <iostream>

#include "catalogue/catalogue_site.h"
#include "exchange_recorder.h"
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
        const InspectOptions options = inspectOptions(args);
        useCatalogueSite(options.site);
        // Every fetch of the run passes through the recorder, which tells why one failed and keeps
        // the run within its budget.
        ExchangeRecorder recorder(inet::inetApi(), options.budgetMilliseconds);
        inet::setInetApi(&recorder);
        const nlohmann::ordered_json result = runInspectCommand(args, options, recorder);
        inet::setInetApi(nullptr);
        // Scraped bytes need not be valid UTF-8 after conversion; replace what is not.
        std::cout << result.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
        // A check that found a failure fails the run, so a cron job notices a changed or broken site;
        // the other commands show what was found, their failures with it.
        if (args.front() == "check" && !result["ok"].get<bool>())
            return 1;
    } catch (const UsageError& e) {
        inet::setInetApi(nullptr);
        std::cerr << "zorvane-inspect: " << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        inet::setInetApi(nullptr);
        std::cerr << "zorvane-inspect: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
