// zentyr-fakeservices: serves market prices and character sheets on
// 127.0.0.1 until interrupted (or until --requests answers were given).

#include <poll.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "fakeservices/FakeServices.h"
#include "core/util/Error.h"
#include "core/util/Files.h"
#include "core/util/Numbers.h"

namespace {

// Set by the signal handler and read by main's wait loop; it is atomic so the store made inside
// the handler is seen by the loop.
std::atomic<bool> interrupted{false};

// Only raises the flag, so the actual shutdown (server.stop() and the final count) runs in main
// once the loop notices it.
void onSignal(int) { interrupted.store(true); }

// Printed to stdout for --help, and to stderr after any argument error.
const char* kUsage =
    "Usage: zentyr-fakeservices [options]\n"
    "  --port N          listen on 127.0.0.1:N (default 0: any free port)\n"
    "  --data FILE       prices and accounts, one entry per line:\n"
    "                      price <typeID> <text>\n"
    "                      account <userID> <apiKey>\n"
    "                      character <characterID> <name>\n"
    "                      skill <typeID> <skillpoints> [<level>]\n"
    "  --no-rule         answer \"None\" for type IDs the data file does not price\n"
    "                    (default: a fixed price for every type ID)\n"
    "  --mode MODE       normal, error, garbage, close (half an answer), silent\n"
    "                    or trickle (one byte every --delay ms)\n"
    "  --error-code C    code of the error answers (default 100)\n"
    "  --error-text T    text of the error answers\n"
    "  --delay MS        wait before every answer\n"
    "  --requests N      exit after N requests\n"
    "  --help\n"
    "Point the program at it with ZENTYR_API_HOST and ZENTYR_PRICE_HOST set to the\n"
    "address printed at start.\n";

// Accepts only what parseInt32 turns into a non-negative number and leaves out untouched
// otherwise, so "-5" or "x" returns false and the caller's default stays.
bool parseCount(const std::string& text, int& out) {
    auto value = zentyr::parseInt32(text);
    if (!value || *value < 0) return false;
    out = *value;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace zentyr;
    FakeServicesConfig config;
    int port = 0;
    int stopAfter = 0;
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& a = args[i];
            // Returns the argument after the option and advances i past it, so the loop does not
            // read the value as an option; an option given last throws, which reaches the catch
            // and exits with 2.
            auto value = [&]() -> std::string {
                if (i + 1 >= args.size()) throw std::runtime_error(a + " needs a value");
                return args[++i];
            };
            if (a == "--help" || a == "-h") {
                std::cout << kUsage;
                return 0;
            } else if (a == "--port") {
                // 0 passes and means any free port; 65536 is refused.
                if (!parseCount(value(), port) || port > 65535) throw std::runtime_error("--port: not a port");
            } else if (a == "--data") {
                std::string file = value();
                // Only prices and accounts are taken from the loaded config, so mode, delay and
                // error settings given earlier keep their values; a second --data replaces the
                // first file's entries instead of adding to them.
                FakeServicesConfig loaded = ParseFakeServicesFile(readFileText(file), file);
                config.prices = std::move(loaded.prices);
                config.accounts = std::move(loaded.accounts);
            } else if (a == "--no-rule") {
                config.priceRule = false;
            } else if (a == "--mode") {
                std::string mode = value();
                if (mode == "normal") config.mode = FakeMode::Normal;
                else if (mode == "error") config.mode = FakeMode::Error;
                else if (mode == "garbage") config.mode = FakeMode::Garbage;
                else if (mode == "close") config.mode = FakeMode::CloseEarly;
                else if (mode == "silent") config.mode = FakeMode::Silent;
                else if (mode == "trickle") config.mode = FakeMode::Trickle;
                else throw std::runtime_error("--mode: unknown mode " + mode);
            } else if (a == "--error-code") {
                config.errorCode = value();
            } else if (a == "--error-text") {
                config.errorText = value();
            } else if (a == "--delay") {
                if (!parseCount(value(), config.delayMs)) throw std::runtime_error("--delay: not a number");
            } else if (a == "--requests") {
                // The default of 0 disables the limit, because the wait loop checks stopAfter > 0.
                if (!parseCount(value(), stopAfter)) throw std::runtime_error("--requests: not a number");
            } else {
                throw std::runtime_error("unknown argument " + a);
            }
        }
    } catch (const std::exception& e) {
        // Exit 2 marks a bad command line; exit 1 below marks a server that could not start.
        std::cerr << "zentyr-fakeservices: " << e.what() << "\n" << kUsage;
        return 2;
    }

    signal(SIGINT, onSignal);
    signal(SIGTERM, onSignal);
    // With SIGPIPE ignored, writing to a client that already closed its socket makes the write
    // fail instead of ending the process.
    signal(SIGPIPE, SIG_IGN);

    FakeServicesServer server(config);
    std::string error;
    // The cast cannot lose bits because --port was checked to be at most 65535.
    if (!server.start(static_cast<std::uint16_t>(port), &error)) {
        std::cerr << "zentyr-fakeservices: " << error << "\n";
        return 1;
    }
    // Both variables get the same address because this one server answers both kinds of request.
    std::cout << "listening on " << server.hostAndPort() << "\n"
              << "ZENTYR_API_HOST=" << server.hostAndPort() << " ZENTYR_PRICE_HOST=" << server.hostAndPort()
              << std::endl;

    // The flag and the count are checked every 50 ms; poll with no descriptors only sleeps. With
    // --requests 3 the loop ends once requestCount reaches 3, up to 50 ms later, so a few more
    // requests may be answered.
    while (!interrupted.load()) {
        if (stopAfter > 0 && server.requestCount() >= static_cast<std::size_t>(stopAfter)) break;
        ::poll(nullptr, 0, 50);
    }
    server.stop();
    // Read after stop(), so the count printed includes every request answered before the server
    // stopped.
    std::cout << server.requestCount() << " requests answered" << std::endl;
    return 0;
}
