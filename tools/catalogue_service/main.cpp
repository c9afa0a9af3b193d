// zorvane-catalogue: the local catalogue site that Zorvane's compiled-in endpoints point at.
#include <atomic>
#include <chrono>
#include <csignal>
#include <iostream>
#include <pthread.h>
#include <stdexcept>
#include <thread>
#include <unistd.h>

#include "bundled_demo.h"
#include "catalogue_service.h"

int main(int argc, char** argv)
{
    ServiceOptions options;
    try {
        options = parseServiceOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument& e) {
        std::cerr << "zorvane-catalogue: " << e.what() << "\n";
        return 2;
    }
    if (options.help) {
        std::cout << serviceUsage();
        return 0;
    }
    const BundledDemo demo = findBundledDemo();
    const std::string dataDir = options.dataDir.empty() ? demo.dataDir : options.dataDir;

    // The signals are taken by one waiting thread, never by a handler, so stopping the server
    // happens on an ordinary thread; every thread started later inherits the block.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    try {
        CatalogueService service(Catalogue::load(dataDir), options, demo.sampleVideo);
        if (!service.bind())
            return 1;
        std::atomic<bool> served{false};
        std::thread waiter([&] {
            int received = 0;
            sigwait(&signals, &received);
            // A signal that comes before the server has started listening would find nothing to
            // stop, so keep asking until serving has ended.
            while (!served) {
                service.stop();
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        std::cerr << "zorvane-catalogue: serving " << dataDir << " on http://127.0.0.1:" << options.port << "/\n";
        service.serve();
        served = true;
        // Serving can also end without a signal (a failing listener): wake the waiter then.
        kill(getpid(), SIGTERM);
        waiter.join();
    } catch (const std::exception& e) {
        std::cerr << "zorvane-catalogue: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
