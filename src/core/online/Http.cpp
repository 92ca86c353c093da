/*
 * Provides a blocking HTTP/1.0 POST client over POSIX sockets, with every wait sliced so that
 * deadlines and a caller-supplied stop flag are honoured. HttpPost picks the proxy or the service
 * as the TCP peer and connects through TTcpClient, which runs name lookups on a detached thread
 * and connects without blocking. It then sends the request from BuildHttpRequest and reads the
 * answer line by line into one string. Reading stops when the peer closes, times out or is
 * stopped, or when a size or time limit is reached. AnswerProblem turns the status line and the
 * recorded end reason into a message fragment or nothing.
 */
#include "core/online/Http.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "core/options/Options.h"
#include "core/util/Numbers.h"

namespace zentyr {

namespace {

using Clock = std::chrono::steady_clock;

// Longest single wait, so that a raised stop flag is seen quickly.
constexpr int kWaitSliceMs = 50;

// Milliseconds left until the deadline, clamped to 0 once it has passed.
int remainingMs(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

struct AddrInfoDeleter {
    void operator()(addrinfo* info) const {
        if (info != nullptr) freeaddrinfo(info);
    }
};
using AddrInfoPtr = std::unique_ptr<addrinfo, AddrInfoDeleter>;

// A name lookup that may outlive the wait for it: the lookup thread keeps the
// shared state alive and frees the result when nobody took it.
struct Lookup {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    int status = 0;
    AddrInfoPtr result;
};

addrinfo lookupHints(int extraFlags) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // Ports are passed as validated digit strings, so AI_NUMERICSERV keeps the resolver from
    // looking up service names. AF_UNSPEC allows both IPv4 and IPv6 results.
    hints.ai_flags = AI_NUMERICSERV | extraFlags;
    return hints;
}

}  // namespace

std::string ServiceEndpoint::authority() const {
    // A host containing a colon is an IPv6 literal and gets brackets, and port 80 is left out. For
    // example, host ::1 with port 8080 gives [::1]:8080.
    std::string h = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return port == "80" ? h : h + ":" + port;
}

ServiceEndpoint ParseServiceEndpoint(std::string_view text, std::string_view defaultHost) {
    ServiceEndpoint endpoint;
    // An empty text, such as an unset environment variable, gives the default host and leaves the
    // port at its default.
    if (text.empty()) {
        endpoint.host = std::string(defaultHost);
        return endpoint;
    }
    if (text.front() == '[') {
        auto close = text.find(']');
        if (close != std::string_view::npos) {
            endpoint.host = std::string(text.substr(1, close - 1));
            std::string_view rest = text.substr(close + 1);
            // "[::1]:8080" gives host ::1 and port 8080, while a bare trailing colon, as in
            // "[::1]:", keeps the default port. A text without a closing bracket falls through to
            // the colon rules below.
            if (rest.size() > 1 && rest.front() == ':') endpoint.port = std::string(rest.substr(1));
            return endpoint;
        }
    }
    auto colon = text.rfind(':');
    // Only a text with exactly one colon is split. "h:81" gives h and 81, and "h:" keeps the
    // default port. An unbracketed IPv6 address, which has several colons, is taken whole as the
    // host.
    if (colon != std::string_view::npos && text.find(':') == colon) {
        endpoint.host = std::string(text.substr(0, colon));
        if (colon + 1 < text.size()) endpoint.port = std::string(text.substr(colon + 1));
    } else {
        endpoint.host = std::string(text);
    }
    return endpoint;
}

static ServiceEndpoint endpointFromEnvironment(const char* variable, std::string_view defaultHost) {
    const char* value = std::getenv(variable);
    return ParseServiceEndpoint(value != nullptr ? std::string_view(value) : std::string_view(), defaultHost);
}

ServiceEndpoint ApiServiceEndpoint() { return endpointFromEnvironment("ZENTYR_API_HOST", kDefaultApiHost); }
ServiceEndpoint PriceServiceEndpoint() { return endpointFromEnvironment("ZENTYR_PRICE_HOST", kDefaultPriceHost); }

HttpSettings HttpSettingsOf(const TOptions& options) {
    HttpSettings settings;
    settings.proxyEnable = options.proxyEnable;
    settings.proxyServer = options.proxyServer;
    settings.proxyPort = options.proxyPort;
    settings.proxyAuth = options.proxyAuth;
    return settings;
}

std::string BuildHttpRequest(const HttpSettings& settings, const ServiceEndpoint& service, std::string_view path,
                             std::string_view body) {
    std::string request = "POST ";
    // Through a proxy, the request line carries an absolute URI built from the service's
    // authority; a direct request carries only the path.
    if (settings.proxyEnable) request += "http://" + service.authority();
    request += path;
    request += " HTTP/1.0\r\n";
    request += "Content-Type: application/x-www-form-urlencoded\r\n";
    if (settings.proxyEnable && !settings.proxyAuth.empty()) {
        request += "Proxy-Authorization: Basic " + settings.proxyAuth + "\r\n";
    }
    request += "Host: " + service.authority() + "\r\n";
    request += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    request += body;
    request += "\r\n";
    return request;
}

// --- TTcpClient ---

TTcpClient::TTcpClient(std::string remoteHost, std::string remotePort)
    : host_(std::move(remoteHost)), port_(std::move(remotePort)) {}

TTcpClient::~TTcpClient() { Disconnect(); }

void TTcpClient::fail(const std::string& reason) {
    Disconnect();
    if (onError) onError(reason);
}

bool TTcpClient::Connect(int timeoutMs) {
    Disconnect();
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    auto port = parseInt32(port_);
    // The port string must be a whole number from 1 to 65535, and the same string is later passed
    // to getaddrinfo.
    if (host_.empty() || !port || *port <= 0 || *port > 65535) {
        fail("invalid host or port");
        return false;
    }

    // Numeric addresses need no lookup; names are looked up on a helper
    // thread so that a slow resolver cannot hold us past the time-out.
    AddrInfoPtr addresses;
    {
        addrinfo hints = lookupHints(AI_NUMERICHOST);
        addrinfo* found = nullptr;
        if (getaddrinfo(host_.c_str(), port_.c_str(), &hints, &found) == 0) addresses.reset(found);
    }
    if (!addresses) {
        auto lookup = std::make_shared<Lookup>();
        try {
            // The thread holds its own copies of host and port and a shared reference to the
            // lookup, so it can finish after Connect has returned. Because it is detached, nothing
            // joins it.
            std::thread([lookup, host = host_, port = port_] {
                addrinfo hints = lookupHints(0);
                addrinfo* found = nullptr;
                int status = getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
                std::lock_guard lock(lookup->mutex);
                lookup->status = status;
                // The result lives in the shared state and is freed with it when the last owner
                // releases it, unless Connect moved it out first.
                lookup->result.reset(status == 0 ? found : nullptr);
                lookup->finished = true;
                lookup->done.notify_all();
            }).detach();
        } catch (const std::system_error&) {
            fail("cannot start the name lookup");
            return false;
        }
        std::unique_lock lock(lookup->mutex);
        while (!lookup->finished && !stopRequested() && Clock::now() < deadline) {
            // The +1 keeps the last slice from being a zero wait when the deadline is under a
            // millisecond away; the loop condition then ends the waiting.
            lookup->done.wait_for(lock, std::chrono::milliseconds(std::min(kWaitSliceMs, remainingMs(deadline) + 1)));
        }
        if (!lookup->finished || lookup->status != 0 || !lookup->result) {
            // The lookup mutex is released before fail(), so the onError callback does not run
            // while the lock is held.
            lock.unlock();
            fail("host name not resolved");
            return false;
        }
        addresses = std::move(lookup->result);
    }

    // All addresses share one deadline. A failed attempt moves on to the next address only while
    // time remains and no stop has been raised.
    for (addrinfo* a = addresses.get(); a != nullptr; a = a->ai_next) {
        int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        int flags = fcntl(fd, F_GETFL, 0);
        // Non-blocking, so connect returns EINPROGRESS and the wait can be sliced with poll.
        fcntl(fd, F_SETFL, flags | O_NONBLOCK);
        bool up = false;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
            up = true;
        } else if (errno == EINPROGRESS) {
            while (!stopRequested()) {
                int left = remainingMs(deadline);
                if (left <= 0) break;
                pollfd p{fd, POLLOUT, 0};
                int r = ::poll(&p, 1, std::min(kWaitSliceMs, left));
                if (r < 0 && errno == EINTR) continue;
                if (r < 0) break;
                if (r > 0) {
                    int error = 0;
                    socklen_t length = sizeof error;
                    getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
                    // Writability alone does not mean the connect succeeded; SO_ERROR reports the
                    // outcome of the pending connect.
                    up = error == 0;
                    break;
                }
            }
        }
        if (up) {
            // Blocking mode is restored on the connected socket, and the later send and receive
            // calls still pass MSG_DONTWAIT.
            fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
            fd_ = fd;
            buffer_.clear();
            return true;
        }
        ::close(fd);
        if (stopRequested() || remainingMs(deadline) <= 0) break;
    }
    fail("connection refused or timed out");
    return false;
}

bool TTcpClient::sendText(std::string_view text, int timeoutMs) {
    if (fd_ < 0) return false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::size_t sent = 0;
    while (sent < text.size()) {
        if (stopRequested()) return false;
        int left = remainingMs(deadline);
        if (left <= 0) return false;
        pollfd p{fd_, POLLOUT, 0};
        int r = ::poll(&p, 1, std::min(kWaitSliceMs, left));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return false;
        if (r == 0) continue;
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE. A
        // partial send advances sent, and the loop waits for writability again.
        ssize_t n = ::send(fd_, text.data() + sent, text.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Waits up to timeoutMs for bytes and appends what one receive gives.
bool TTcpClient::fill(int timeoutMs) {
    auto ended = [this](HttpEnd end) {
        lastEnd_ = end;
        return false;
    };
    if (fd_ < 0) return ended(HttpEnd::Reset);
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (stopRequested()) return ended(HttpEnd::Stopped);
        int left = remainingMs(deadline);
        pollfd p{fd_, POLLIN, 0};
        // left is taken before the poll, so once it reaches 0 the poll returns at once and,
        // finding nothing, the call ends as TimedOut. This makes fill(0) a single non-blocking
        // check.
        int r = ::poll(&p, 1, std::min(kWaitSliceMs, left));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return ended(HttpEnd::Reset);
        if (r > 0) {
            char chunk[16384];
            ssize_t n = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
            if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
            if (n == 0) return ended(HttpEnd::Closed);
            if (n < 0) return ended(HttpEnd::Reset);
            buffer_.append(chunk, static_cast<std::size_t>(n));
            return true;
        }
        if (left <= 0) return ended(HttpEnd::TimedOut);
    }
}

bool TTcpClient::waitForData(int timeoutMs) {
    if (!buffer_.empty()) {
        if (!stopRequested()) return true;
        lastEnd_ = HttpEnd::Stopped;
        return false;
    }
    return fill(timeoutMs);
}

std::string TTcpClient::receiveLine(std::size_t maxLength) {
    for (;;) {
        auto end = buffer_.find("\r\n");
        // A line ends at CRLF, which is removed, and it is returned only if it fits within
        // maxLength.
        if (end != std::string::npos && end <= maxLength) {
            std::string line = buffer_.substr(0, end);
            buffer_.erase(0, end + 2);
            return line;
        }
        // With no CRLF in reach, the buffer is returned as a partial line once it holds maxLength
        // bytes or no more bytes are immediately available, in which case fill(0) has recorded the
        // reason in lastEnd_. The returned line can be empty.
        if (buffer_.size() >= maxLength || !fill(0)) {
            std::size_t take = std::min(buffer_.size(), maxLength);
            std::string line = buffer_.substr(0, take);
            buffer_.erase(0, take);
            return line;
        }
    }
}

void TTcpClient::Disconnect() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    buffer_.clear();
}

HttpAnswer HttpPost(const HttpSettings& settings, const ServiceEndpoint& service, std::string_view path,
                    std::string_view body, int readTimeoutMs, const std::atomic<bool>* stop, int maxReadMs) {
    HttpAnswer answer;
    // With a proxy, the TCP peer is the proxy, and the service still appears in the request line
    // and the Host header.
    TTcpClient client(settings.proxyEnable ? settings.proxyServer : service.host,
                      settings.proxyEnable ? settings.proxyPort : service.port);
    client.setStopFlag(stop);
    if (!client.Connect(readTimeoutMs)) return answer;
    if (!client.sendText(BuildHttpRequest(settings, service, path, body), readTimeoutMs)) {
        // The peer went away before taking the request: nothing was exchanged.
        client.Disconnect();
        return answer;
    }
    // connected is set only after the whole request has been sent. A failed connect or send
    // returns an answer with connected false and no text.
    answer.connected = true;
    answer.throughProxy = settings.proxyEnable;
    // maxReadMs caps the total reading time, while readTimeoutMs caps each single wait for more
    // bytes.
    const auto readDeadline = Clock::now() + std::chrono::milliseconds(maxReadMs);
    bool first = true;
    for (;;) {
        const int left = remainingMs(readDeadline);
        if (answer.text.size() >= kMaxAnswerBytes || left <= 0) {
            answer.end = HttpEnd::Limit;
            break;
        }
        if (!client.waitForData(std::min(readTimeoutMs, left))) {
            answer.end = client.lastEnd();
            // The whole time spent is the read limit, not the peer's silence.
            if (answer.end == HttpEnd::TimedOut && remainingMs(readDeadline) <= 0) answer.end = HttpEnd::Limit;
            break;
        }
        // The limit passed here keeps text at or under kMaxAnswerBytes. Lines are appended without
        // their CRLF, so the headers and the body run together in text.
        std::string line = client.receiveLine(kMaxAnswerBytes - answer.text.size());
        if (first) answer.firstLine = line.substr(0, 200);
        first = false;
        answer.text += line;
    }
    client.Disconnect();
    return answer;
}

std::optional<int> HttpAnswer::status() const {
    // "HTTP/" digits "." digits, one blank, three digits.
    std::string_view line(firstLine);
    if (!line.starts_with("HTTP/")) return std::nullopt;
    const std::size_t blank = line.find(' ');
    // Needs three characters after the first blank. For example, "HTTP/1.1 404 Not Found" has its
    // blank at 8 and digits at 9 to 11, giving 404.
    if (blank == std::string_view::npos || line.size() < blank + 4) return std::nullopt;
    int code = 0;
    for (std::size_t i = blank + 1; i < blank + 4; ++i) {
        if (line[i] < '0' || line[i] > '9') return std::nullopt;
        code = code * 10 + (line[i] - '0');
    }
    return code;
}

std::optional<std::string> AnswerProblem(const HttpAnswer& answer) {
    if (!answer.connected) return "could not be reached";
    // Only a parsed status outside 200 to 299 counts as a problem; a missing or malformed status
    // line is judged by the end reason alone. Through a proxy, the text adds that the proxy may be
    // the one that answered.
    if (auto code = answer.status(); code && (*code < 200 || *code > 299)) {
        return std::string(answer.throughProxy ? "or the proxy " : "") + "answered \"" + answer.firstLine + "\"";
    }
    switch (answer.end) {
        case HttpEnd::TimedOut:
            return std::string("did not answer in time");
        case HttpEnd::Reset:
            return std::string("closed the connection");
        case HttpEnd::Closed:
            // A close ends an HTTP/1.0 answer normally, so it counts as a problem only when
            // nothing at all arrived.
            if (answer.text.empty()) return std::string("closed the connection");
            return std::nullopt;
        case HttpEnd::Stopped:
        // A stop or a reached limit is not reported as a problem, and the text read so far stays
        // in the answer.
        case HttpEnd::Limit:
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace zentyr
