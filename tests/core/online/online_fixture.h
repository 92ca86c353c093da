#pragma once

// Shared pieces of the online tests: a stand-in for the GUI event loop, a
// small item universe, and a port on which nothing listens.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "core/itemdb/ItemDatabase.h"
#include "core/online/PriceDatabase.h"

namespace zentyr::test {

// Functions posted from any thread run on the test's own thread inside
// runUntil, as the GUI's event loop would run them.
class UiLoop {
public:
    void post(std::function<void()> function) {
        std::lock_guard guard(mutex_);
        queue_.push_back(std::move(function));
        ready_.notify_all();
    }

    // Runs posted functions until `done` holds or `timeoutMs` passed.
    bool runUntil(const std::function<bool()>& done, int timeoutMs) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done()) {
            std::function<void()> next;
            {
                std::unique_lock lock(mutex_);
                if (!ready_.wait_until(lock, deadline, [&] { return !queue_.empty(); })) return done();
                next = std::move(queue_.front());
                queue_.pop_front();
            }
            next();
        }
        return true;
    }

    std::size_t queued() {
        std::lock_guard guard(mutex_);
        return queue_.size();
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> queue_;
};

// Modules 100 (market), 101 (market), 102 (faction, never queued), drones 200
// and 201, ships 300 and 301, and a module and a ship without type ID.
struct PriceWorld {
    TModuleDatabase modules;
    TShipDatabase ships;

    PriceWorld() {
        std::vector<TModule> m(4);
        m[0].typeId = 100, m[0].name = "Module A", m[0].categoryBits = 1;
        m[1].typeId = 101, m[1].name = "Module B", m[1].categoryBits = 1;
        m[2].typeId = 102, m[2].name = "Module C", m[2].categoryBits = 3;
        m[3].typeId = kNoTypeId, m[3].name = "Module X", m[3].categoryBits = 1;
        std::vector<TDrone> d(2);
        d[0].typeId = 200, d[0].name = "Drone A";
        d[1].typeId = 201, d[1].name = "Drone B";
        modules = TModuleDatabase(std::move(m), std::move(d));
        std::vector<TShip> s(3);
        s[0].typeId = 300, s[0].name = "Ship A";
        s[1].typeId = 301, s[1].name = "Ship B";
        s[2].typeId = kNoTypeId, s[2].name = "Ship X";
        ships = TShipDatabase(std::move(s), TNameTable{});
    }

    TModule& module(std::size_t i) { return modules.modules()[i]; }
    const TDrone& drone(std::size_t i) const { return modules.drones()[i]; }
    const TShip& ship(std::size_t i) const { return ships.ships()[i]; }
};

// A loopback port that refuses connections (bound once, then released).
inline std::string refusedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return std::to_string(ntohs(address.sin_port));
}

}  // namespace zentyr::test
