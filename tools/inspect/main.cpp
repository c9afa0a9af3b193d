// zorvane-inspect: shows what Zorvane's own catalogue client makes of the catalogue site.
#include <iostream>

#include "inspect_commands.h"
#include "platform/inet/inet_api.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << inspectUsage();
        return 0;
    }
    inet::initInet();
    try {
        const nlohmann::ordered_json result = runInspectCommand(args);
        // Scraped bytes need not be valid UTF-8 after conversion; replace what is not.
        std::cout << result.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
    } catch (const UsageError& e) {
        std::cerr << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "zorvane-inspect: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
