#pragma once

// A loopback HTTP server that plays both outside services: the market price
// service and the character API service. It serves the tests and players who
// try the program without the game's servers (zentyr-fakeservices), and can
// misbehave on purpose: answer late, answer with a service error, with
// garbage, close early, or hold the connection open without a word.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace zentyr {

struct FakeSkill {
    std::uint32_t typeId = 0;
    std::int64_t skillPoints = 0;
    std::int32_t level = -1;  // -1: the row has no level, only skill points
};

struct FakeCharacter {
    std::string id;
    std::string name;
    std::vector<FakeSkill> skills;
};

struct FakeAccount {
    std::string userId;
    std::string apiKey;
    std::vector<FakeCharacter> characters;
};

enum class FakeMode {
    Normal,
    Error,       // every answer is a service error element
    Garbage,     // every answer is bytes that mean nothing
    CloseEarly,  // half of the answer, then the connection is closed
    Silent,      // nothing is sent; the connection is held open
    Trickle,     // the answer one byte every delayMs (at least 1 ms)
    Reset,       // the request is read, then the connection is reset
};

struct FakeServicesConfig {
    std::map<std::uint32_t, std::string> prices;  // type ID -> price text as sent
    bool priceRule = true;                        // other type IDs priced by FakePriceText
    std::vector<FakeAccount> accounts;
    FakeMode mode = FakeMode::Normal;
    std::string errorCode = "100";
    std::string errorText = "Service unavailable.";
    int delayMs = 0;        // wait before answering
    int silentMs = 60000;   // how long Silent holds a connection
    std::optional<std::string> fixedAnswer;  // sent as is to every request (Normal mode)
};

// The fixed price rule: a whole number and ".50", different for every type ID.
std::string FakePriceText(std::uint32_t typeId);

// The data file: one entry per line, "#" starts a comment:
//   price <typeID> <text>
//   account <userID> <apiKey>
//   character <characterID> <name, may hold blanks>   (of the last account)
//   skill <typeID> <skillpoints> [<level>]            (of the last character)
// A malformed line raises FileError naming the file and the line.
FakeServicesConfig ParseFakeServicesFile(std::string_view text, const std::string& fileName);

// The whole HTTP answer of the Normal mode for one request.
std::string FakeServicesAnswer(const FakeServicesConfig& config, std::string_view path, std::string_view body);

class FakeServicesServer {
public:
    explicit FakeServicesServer(FakeServicesConfig config = {});
    ~FakeServicesServer();
    FakeServicesServer(const FakeServicesServer&) = delete;
    FakeServicesServer& operator=(const FakeServicesServer&) = delete;

    // Listens on 127.0.0.1 (port 0: any free port). False with a reason when
    // the port cannot be had.
    bool start(std::uint16_t port = 0, std::string* error = nullptr);
    void stop();
    std::uint16_t port() const { return port_; }
    // "127.0.0.1:<port>", for ZENTYR_API_HOST / ZENTYR_PRICE_HOST.
    std::string hostAndPort() const;

    void setConfig(FakeServicesConfig config);
    // The raw bytes of every request received, in order.
    std::vector<std::string> requests() const;
    std::size_t requestCount() const;
    // Blocks until `count` requests arrived or `timeoutMs` passed.
    bool waitForRequests(std::size_t count, int timeoutMs) const;

private:
    void serve();
    void handle(int fd);
    bool pause(int ms) const;  // false when stopped meanwhile

    mutable std::mutex mutex_;
    FakeServicesConfig config_;
    std::vector<std::string> requests_;
    int listenFd_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace zentyr
