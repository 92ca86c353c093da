/*
 * Serves canned answers for the price and character API paths and can misbehave on demand.
 * ParseFakeServicesFile turns a text file into a FakeServicesConfig, and FakeServicesAnswer builds
 * a whole HTTP/1.0 answer from that config for one path and form body. FakeServicesServer runs one
 * thread that accepts loopback connections one at a time: handle reads a request, appends its raw
 * bytes to requests_ and copies config_ under mutex_, then answers according to the mode. stop
 * sets stopping_ and writes a byte to a pipe whose read end the server's waits watch, so those
 * waits end at once.
 */
#include "fakeservices/FakeServices.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "core/online/Http.h"
#include "core/util/Error.h"
#include "core/util/Numbers.h"
#include "core/util/Text.h"

namespace zentyr {

namespace {

using Clock = std::chrono::steady_clock;

// Reading stops at this many request bytes, and Content-Length is capped at it too.
constexpr std::size_t kMaxRequestBytes = 64 * 1024;
// The whole time allowed to read one request.
constexpr int kRequestReadMs = 5000;
// After the body has arrived, how long to wait for the CR LF that clients send after it.
constexpr int kTrailerWaitMs = 300;

// The answer has no Content-Length; under HTTP/1.0 its end is the end of the connection, which
// handle marks with a shutdown.
std::string httpOk(std::string_view xml) {
    return "HTTP/1.0 200 OK\r\nContent-Type: text/xml; charset=windows-1252\r\n\r\n"
           "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n" +
           std::string(xml) + "\r\n";
}

// The error element goes in the XML body of a 200 answer.
std::string errorAnswer(std::string_view code, std::string_view text) {
    return httpOk("<vastellapi version=\"1\">\r\n  <error code=\"" + std::string(code) + "\">" + std::string(text) +
                  "</error>\r\n</vastellapi>");
}

// Form fields of an url-encoded body, taken as they are.
std::map<std::string, std::string> formFields(std::string_view body) {
    // Pairs are split on '&', then at their first '='; pairs without '=' are dropped, nothing is
    // percent-decoded and a repeated key keeps its last value. Example: "a=1&b&c=" gives a as "1"
    // and c as "".
    std::map<std::string, std::string> fields;
    std::size_t pos = 0;
    while (pos <= body.size()) {
        auto amp = body.find('&', pos);
        std::string_view pair = body.substr(pos, amp == std::string_view::npos ? std::string_view::npos : amp - pos);
        auto eq = pair.find('=');
        if (eq != std::string_view::npos) fields[std::string(pair.substr(0, eq))] = std::string(pair.substr(eq + 1));
        if (amp == std::string_view::npos) break;
        pos = amp + 1;
    }
    return fields;
}

// Both userid and apikey must be present; the first account matching both is returned.
const FakeAccount* findAccount(const FakeServicesConfig& config, const std::map<std::string, std::string>& fields) {
    auto user = fields.find("userid");
    auto key = fields.find("apikey");
    if (user == fields.end() || key == fields.end()) return nullptr;
    for (const FakeAccount& account : config.accounts) {
        if (account.userId == user->second && account.apiKey == key->second) return &account;
    }
    return nullptr;
}

// Splits at blanks and tabs into at most maxWords words, the last one taking the rest of the line
// with trailing blanks trimmed. Example: "character 42 Alpha Two " with maxWords 3 gives
// "character", "42", "Alpha Two". With maxWords 1 the result is the trimmed line, or nothing for a
// blank line.
std::vector<std::string_view> words(std::string_view line, std::size_t maxWords) {
    std::vector<std::string_view> out;
    std::size_t pos = 0;
    while (pos < line.size() && out.size() < maxWords) {
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
        if (pos >= line.size()) break;
        if (out.size() + 1 == maxWords) {
            std::string_view rest = line.substr(pos);
            while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
            out.push_back(rest);
            break;
        }
        auto end = line.find_first_of(" \t", pos);
        out.push_back(line.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
        pos = end == std::string_view::npos ? line.size() : end;
    }
    return out;
}

// Loops until every byte is sent, retrying after a signal; MSG_NOSIGNAL makes a send to a closed
// peer fail instead of raising SIGPIPE. False on an error or a zero-byte send.
bool sendAll(int fd, std::string_view bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

// Example: type ID 587 gives 587999 and so "587999.50"; the modulo keeps the whole number below
// 100000000.
std::string FakePriceText(std::uint32_t typeId) {
    return std::to_string(static_cast<std::uint64_t>(typeId % 100000u) * 1000u + 999u) + ".50";
}

FakeServicesConfig ParseFakeServicesFile(std::string_view text, const std::string& fileName) {
    FakeServicesConfig config;
    std::size_t lineNumber = 0;
    for (std::string_view raw : splitTextLines(text)) {
        ++lineNumber;
        std::string_view line = raw;
        // '#' cuts the rest of the line, so a comment can follow an entry; blank and comment-only
        // lines are skipped below.
        if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        auto head = words(line, 1);
        if (head.empty()) continue;
        // The keyword matches in any letter case.
        std::string keyword = upperText(words(line, 2)[0]);
        auto bad = [&](const std::string& what) { return FileError::atLine(fileName, lineNumber, what); };
        // A type ID must parse as a whole number within the unsigned 32-bit range.
        auto typeIdOf = [&](std::string_view value) {
            auto id = parseInt64(value);
            if (!id || *id < 0 || *id > 0xFFFFFFFFll) throw bad("type ID \"" + std::string(value) + "\" is not valid");
            return static_cast<std::uint32_t>(*id);
        };
        if (keyword == "PRICE") {
            auto w = words(line, 3);
            if (w.size() != 3) throw bad("expected: price <typeID> <text>");
            // A later price line for the same type ID replaces the earlier one.
            config.prices[typeIdOf(w[1])] = std::string(w[2]);
        } else if (keyword == "ACCOUNT") {
            auto w = words(line, 3);
            if (w.size() != 3) throw bad("expected: account <userID> <apiKey>");
            config.accounts.push_back({std::string(w[1]), std::string(w[2]), {}});
        } else if (keyword == "CHARACTER") {
            auto w = words(line, 3);
            if (w.size() != 3) throw bad("expected: character <characterID> <name>");
            if (config.accounts.empty()) throw bad("a character needs an account line before it");
            config.accounts.back().characters.push_back({std::string(w[1]), std::string(w[2]), {}});
        } else if (keyword == "SKILL") {
            // Asking for five words makes a line with extra words fail the size check.
            auto w = words(line, 5);
            if (w.size() < 3 || w.size() > 4) throw bad("expected: skill <typeID> <skillpoints> [<level>]");
            if (config.accounts.empty() || config.accounts.back().characters.empty()) {
                throw bad("a skill needs a character line before it");
            }
            FakeSkill skill;
            skill.typeId = typeIdOf(w[1]);
            auto points = parseInt64(w[2]);
            if (!points || *points < 0) throw bad("skill points \"" + std::string(w[2]) + "\" are not valid");
            skill.skillPoints = *points;
            // Without a level the skill keeps -1, and its row is later written without a level
            // attribute.
            if (w.size() == 4) {
                auto level = parseInt32(w[3]);
                if (!level || *level < 0 || *level > 5) throw bad("level \"" + std::string(w[3]) + "\" is not valid");
                skill.level = *level;
            }
            config.accounts.back().characters.back().skills.push_back(skill);
        } else {
            throw bad("unknown entry \"" + std::string(head[0]) + "\"");
        }
    }
    return config;
}

std::string FakeServicesAnswer(const FakeServicesConfig& config, std::string_view path, std::string_view body) {
    auto fields = formFields(body);
    // A missing, unparsable or out-of-range typeid gets "None"; a listed price wins over the rule,
    // and with priceRule off an unlisted ID also gets "None".
    if (path == kPriceQueryPath) {
        auto id = fields.count("typeid") ? parseInt64(fields["typeid"]) : std::nullopt;
        std::string price = "None";
        if (id && *id >= 0 && *id <= 0xFFFFFFFFll) {
            auto typeId = static_cast<std::uint32_t>(*id);
            auto known = config.prices.find(typeId);
            if (known != config.prices.end()) {
                price = known->second;
            } else if (config.priceRule) {
                price = FakePriceText(typeId);
            }
        }
        // The id attribute echoes the parsed number even when it is out of range, and is empty
        // when typeid did not parse.
        return httpOk("<marketstat><type id=\"" + (id ? std::to_string(*id) : std::string()) +
                      "\"><sell><avg_sell_price>" + price + "</avg_sell_price></sell></type></marketstat>");
    }
    if (path == kCharacterListPath) {
        const FakeAccount* account = findAccount(config, fields);
        // Wrong or missing credentials give service error 203 inside a 200 answer.
        if (account == nullptr) return errorAnswer("203", "Authentication failure.");
        std::string xml = "<vastellapi version=\"1\">\r\n  <result>\r\n    <rowset name=\"characters\">\r\n";
        for (const FakeCharacter& c : account->characters) {
            xml += "      <row name=\"" + c.name + "\" characterID=\"" + c.id + "\" />\r\n";
        }
        xml += "    </rowset>\r\n  </result>\r\n</vastellapi>";
        return httpOk(xml);
    }
    if (path == kCharacterSheetPath) {
        const FakeAccount* account = findAccount(config, fields);
        if (account == nullptr) return errorAnswer("203", "Authentication failure.");
        const FakeCharacter* character = nullptr;
        // There is no break, so if several characters share the ID, the last one is used.
        for (const FakeCharacter& c : account->characters) {
            if (fields.count("characterID") && c.id == fields["characterID"]) character = &c;
        }
        if (character == nullptr) return errorAnswer("105", "Invalid characterID.");
        std::string xml = "<vastellapi version=\"1\">\r\n  <result>\r\n    <name>" + character->name +
                          "</name>\r\n    <rowset name=\"skills\" key=\"typeID\">\r\n";
        for (const FakeSkill& s : character->skills) {
            xml += "      <row typeID=\"" + std::to_string(s.typeId) + "\" skillpoints=\"" +
                   std::to_string(s.skillPoints) + "\"";
            if (s.level >= 0) xml += " level=\"" + std::to_string(s.level) + "\"";
            xml += " />\r\n";
        }
        xml += "    </rowset>\r\n  </result>\r\n</vastellapi>";
        return httpOk(xml);
    }
    // Any other path gets a plain-text 404.
    return "HTTP/1.0 404 Not Found\r\nContent-Type: text/plain\r\n\r\nNot found\r\n";
}

// --- the server ---

FakeServicesServer::FakeServicesServer(FakeServicesConfig config) : config_(std::move(config)) {}

FakeServicesServer::~FakeServicesServer() { stop(); }

bool FakeServicesServer::start(std::uint16_t port, std::string* error) {
    // Reports the failing call with errno's text and closes the listening socket, so a later start
    // can try again.
    auto failWith = [&](const char* what) {
        if (error != nullptr) *error = std::string(what) + ": " + std::strerror(errno);
        if (listenFd_ >= 0) ::close(listenFd_);
        listenFd_ = -1;
        return false;
    };
    // When the server is already running, start returns true without rebinding, and the port stays
    // as it was.
    if (thread_.joinable()) return true;
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) return failWith("socket");
    int yes = 1;
    // SO_REUSEADDR lets a restart bind a port whose earlier connections are still closing.
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return failWith("bind");
    if (::listen(listenFd_, 16) != 0) return failWith("listen");
    socklen_t length = sizeof address;
    // With port 0 the system picks the port; reading it back makes port() and hostAndPort() report
    // the real one.
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return failWith("pipe");
    wakeRead_ = pipeFds[0];
    wakeWrite_ = pipeFds[1];
    // Cleared before the thread starts, so a server stopped earlier can run again.
    stopping_.store(false);
    thread_ = std::thread([this] { serve(); });
    return true;
}

// Setting stopping_ and writing the wake byte ends serve's poll and any pause at once; the byte is
// never read, so the pipe stays readable until it is closed. The join comes before the closes, so
// the thread never polls a closed descriptor.
void FakeServicesServer::stop() {
    if (!thread_.joinable()) return;
    stopping_.store(true);
    char byte = 1;
    ssize_t ignored = ::write(wakeWrite_, &byte, 1);
    (void)ignored;
    thread_.join();
    ::close(listenFd_);
    ::close(wakeRead_);
    ::close(wakeWrite_);
    listenFd_ = wakeRead_ = wakeWrite_ = -1;
}

std::string FakeServicesServer::hostAndPort() const { return "127.0.0.1:" + std::to_string(port_); }

void FakeServicesServer::setConfig(FakeServicesConfig config) {
    std::lock_guard guard(mutex_);
    config_ = std::move(config);
}

std::vector<std::string> FakeServicesServer::requests() const {
    std::lock_guard guard(mutex_);
    return requests_;
}

std::size_t FakeServicesServer::requestCount() const {
    std::lock_guard guard(mutex_);
    return requests_.size();
}

// Counts every request since start, not only those after the call, checking every 5 ms.
bool FakeServicesServer::waitForRequests(std::size_t count, int timeoutMs) const {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (requestCount() < count) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Waits in 20 ms polls of the wake pipe, so a stop cuts the wait short.
bool FakeServicesServer::pause(int ms) const {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < deadline) {
        if (stopping_.load()) return false;
        pollfd p{wakeRead_, POLLIN, 0};
        ::poll(&p, 1, 20);
    }
    return !stopping_.load();
}

// Connections are handled one at a time on this thread, so a delayed or Silent answer keeps later
// connections waiting in the listen queue. The 200 ms timeout rechecks stopping_ even when no wake
// byte comes.
void FakeServicesServer::serve() {
    while (!stopping_.load()) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        int r = ::poll(fds, 2, 200);
        if (r <= 0 || stopping_.load()) continue;
        if (fds[0].revents & POLLIN) {
            int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                // handle can return without a shutdown; the close here ends every connection.
                handle(fd);
                ::close(fd);
            }
        }
    }
}

void FakeServicesServer::handle(int fd) {
    // Read the request: headers, Content-Length bytes of body, and the CR LF
    // that clients send after the body.
    std::string raw;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kRequestReadMs);
    std::size_t wanted = std::string::npos;
    Clock::time_point trailerDeadline{};
    for (;;) {
        if (stopping_.load()) return;
        // Done once the body and its two trailer bytes are in.
        if (wanted != std::string::npos && raw.size() >= wanted + 2) break;
        auto now = Clock::now();
        if (now >= deadline || raw.size() >= kMaxRequestBytes) break;
        // The body is complete but no trailer came within kTrailerWaitMs, so the server answers
        // anyway.
        if (wanted != std::string::npos && raw.size() >= wanted && now >= trailerDeadline) break;
        pollfd p{fd, POLLIN, 0};
        int r = ::poll(&p, 1, 20);
        if (r <= 0) continue;
        char chunk[4096];
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        // The peer closed or failed, so the server answers with what has arrived.
        if (n <= 0) break;
        raw.append(chunk, static_cast<std::size_t>(n));
        if (wanted == std::string::npos) {
            auto headerEnd = raw.find("\r\n\r\n");
            if (headerEnd != std::string::npos) {
                std::size_t contentLength = 0;
                // Headers are scanned up to headerEnd + 2, so the last header line keeps its CR LF
                // and is split out; a missing or unparsable Content-Length counts as 0.
                for (std::string_view line : splitCrLfLines(std::string_view(raw).substr(0, headerEnd + 2))) {
                    if (startsWithIgnoreCase(line, "Content-Length:")) {
                        std::string_view value = line.substr(15);
                        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
                        contentLength = static_cast<std::size_t>(parseInt32(value).value_or(0));
                    }
                }
                // Example: headers ending at index 100 with Content-Length 20 give wanted 124, so
                // reading stops at 126 bytes, or 300 ms after byte 124 arrives.
                wanted = headerEnd + 4 + std::min(contentLength, kMaxRequestBytes);
            }
        }
        if (wanted != std::string::npos && raw.size() >= wanted && trailerDeadline == Clock::time_point{}) {
            trailerDeadline = Clock::now() + std::chrono::milliseconds(kTrailerWaitMs);
        }
    }

    // The request is recorded even when time or size cut it short; config is copied under the
    // lock, so a setConfig during a slow answer does not change that answer.
    FakeServicesConfig config;
    {
        std::lock_guard guard(mutex_);
        requests_.push_back(raw);
        config = config_;
    }

    std::string path;
    std::string_view body;
    {
        std::string_view view(raw);
        auto lineEnd = view.find("\r\n");
        std::string_view requestLine = view.substr(0, lineEnd);
        // The path lies between the first and the last blank of the request line; a line with
        // fewer than two blanks leaves it empty.
        auto firstBlank = requestLine.find(' ');
        auto lastBlank = requestLine.rfind(' ');
        if (firstBlank != std::string_view::npos && lastBlank > firstBlank) {
            path = std::string(requestLine.substr(firstBlank + 1, lastBlank - firstBlank - 1));
        }
        if (startsWithIgnoreCase(path, "http://")) {
            auto slash = path.find('/', 7);
            path = slash == std::string::npos ? "/" : path.substr(slash);
        }
        auto headerEnd = view.find("\r\n\r\n");
        if (headerEnd != std::string_view::npos) {
            // The body stops at the announced length, leaving out the trailing CR LF; if the
            // headers never ended, the body stays empty.
            body = view.substr(headerEnd + 4, wanted != std::string::npos ? wanted - headerEnd - 4 : std::string_view::npos);
        }
    }

    // Trickle is handled before the general delay, because its delay applies to each byte.
    if (config.mode == FakeMode::Trickle) {
        std::string answer = config.fixedAnswer ? *config.fixedAnswer : FakeServicesAnswer(config, path, body);
        for (char c : answer) {
            // Waits at least 1 ms before each byte; a stop or a failed send ends the answer early.
            if (!pause(std::max(config.delayMs, 1)) || !sendAll(fd, std::string_view(&c, 1))) break;
        }
        ::shutdown(fd, SHUT_WR);
        return;
    }
    // Every other mode, Reset and Silent included, waits delayMs first; a stop during the wait
    // returns and leaves the closing to serve.
    if (config.delayMs > 0 && !pause(config.delayMs)) return;

    switch (config.mode) {
        case FakeMode::Normal:
            // fixedAnswer, when set, replaces the computed answer.
            sendAll(fd, config.fixedAnswer ? *config.fixedAnswer : FakeServicesAnswer(config, path, body));
            break;
        case FakeMode::Error:
            sendAll(fd, errorAnswer(config.errorCode, config.errorText));
            break;
        case FakeMode::Garbage: {
            std::string junk = "\x01\xff garbage <avg_sell_price <row typeID=\r\n\x7f\x80\x00 ??";
            // push_back keeps the NUL byte inside the std::string.
            junk.push_back('\0');
            junk += "\r\n<<<>>>\r\n";
            sendAll(fd, junk);
            break;
        }
        case FakeMode::CloseEarly: {
            // Sends half of the computed answer and ignores fixedAnswer: a 200-byte answer sends
            // 100 bytes.
            std::string answer = FakeServicesAnswer(config, path, body);
            sendAll(fd, std::string_view(answer).substr(0, answer.size() / 2));
            break;
        }
        // Already answered before the switch.
        case FakeMode::Trickle:
            break;
        case FakeMode::Reset: {
            // A close with a zero linger time sends a reset, not an orderly end.
            linger hard{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            // Returning skips the shutdown below, which would end the stream in order before the
            // reset.
            return;
        }
        case FakeMode::Silent: {
            // Hold the connection until the client gives up, or the time runs out.
            const auto until = Clock::now() + std::chrono::milliseconds(config.silentMs);
            while (!stopping_.load() && Clock::now() < until) {
                pollfd p[2] = {{fd, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
                // Client bytes are read and dropped; recv returning 0 or an error means the client
                // has left. The wake pipe in the set lets a stop end the wait early.
                if (::poll(p, 2, 50) > 0 && (p[0].revents & (POLLIN | POLLHUP | POLLERR))) {
                    char chunk[256];
                    if (::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT) <= 0) break;
                }
            }
            break;
        }
    }
    ::shutdown(fd, SHUT_WR);
}

}  // namespace zentyr
