#pragma once

// HTTP/1.0 POST over a plain TCP connection, directly or through a proxy. One
// connection carries one request and its answer; the answer is not parsed as
// HTTP: its lines are joined into one text in which the callers look for
// markers. Every wait is bounded: name resolution and connecting by the
// caller's time-out, each read by the same time-out, and the answer by
// kMaxAnswerBytes.

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zentyr {

struct TOptions;

// Answers longer than this are cut here.
inline constexpr std::size_t kMaxAnswerBytes = 1024u * 1024u;

// The longest an exchange keeps reading, however slowly the bytes come.
inline constexpr int kMaxReadMs = 60000;

// Read time-outs of the callers, in milliseconds.
inline constexpr int kApiReadTimeoutMs = 3000;
inline constexpr int kPriceReadTimeoutMs = 10000;

inline constexpr std::string_view kCharacterListPath = "/account/Characters.xml.aspx";
inline constexpr std::string_view kCharacterSheetPath = "/char/CharacterSheet.xml.aspx";
inline constexpr std::string_view kPriceQueryPath = "/home/marketstat_xml.html";

// Our own service hosts. ZENTYR_API_HOST and ZENTYR_PRICE_HOST ("host" or
// "host:port") replace them.
inline constexpr std::string_view kDefaultApiHost = "api.vastell-online.com";
inline constexpr std::string_view kDefaultPriceHost = "market.vastell-online.com";
// The price service as the messages and the status bar name it.
inline constexpr std::string_view kPriceServiceName = "Vastell Market";

// Where a service lives.
struct ServiceEndpoint {
    std::string host;
    std::string port = "80";

    // The text of the Host header and of the absolute request URI: the host,
    // with ":" and the port when the port is not 80.
    std::string authority() const;
    bool operator==(const ServiceEndpoint&) const = default;
};

// "host", "host:port" or "[v6 address]:port"; an empty text gives the
// default host on port 80.
ServiceEndpoint ParseServiceEndpoint(std::string_view text, std::string_view defaultHost);
ServiceEndpoint ApiServiceEndpoint();    // from ZENTYR_API_HOST
ServiceEndpoint PriceServiceEndpoint();  // from ZENTYR_PRICE_HOST

// The options an exchange needs, copied so that the price worker never reads
// the options record itself.
struct HttpSettings {
    bool proxyEnable = false;
    std::string proxyServer;
    std::string proxyPort;
    std::string proxyAuth;  // encoded credentials, empty when none
};
HttpSettings HttpSettingsOf(const TOptions& options);

// The exact bytes sent: request line (absolute URI through the proxy),
// Content-Type, Proxy-Authorization (proxy with credentials only: "Basic "
// and the encoded credentials, the form every proxy understands), Host,
// Content-Length, an empty line, the body and one more CR LF that
// Content-Length does not count.
std::string BuildHttpRequest(const HttpSettings& settings, const ServiceEndpoint& service, std::string_view path,
                             std::string_view body);

// How reading an answer ended.
enum class HttpEnd {
    Closed,    // the peer closed the connection (the normal end of an HTTP/1.0 answer)
    TimedOut,  // no byte came within the read time-out
    Reset,     // the connection broke (reset by the peer, or another error)
    Stopped,   // the stop flag was raised
    Limit,     // kMaxAnswerBytes or the longest read time was reached
};

// A blocking TCP client for one exchange. Waits can be cut short by a stop
// flag (the price worker's abort).
class TTcpClient {
public:
    TTcpClient(std::string remoteHost, std::string remotePort);
    ~TTcpClient();
    TTcpClient(const TTcpClient&) = delete;
    TTcpClient& operator=(const TTcpClient&) = delete;

    // Fired by a failed Connect (unresolvable name, refused, timed out).
    std::function<void(const std::string& reason)> onError;
    void setStopFlag(const std::atomic<bool>* stop) { stop_ = stop; }

    // Resolves the host and connects, both within timeoutMs.
    bool Connect(int timeoutMs);
    // Sends every byte of the text; false when the connection broke or a
    // send stalled for timeoutMs.
    bool sendText(std::string_view text, int timeoutMs);
    // True only when at least one byte can be read within timeoutMs; false on
    // time-out, error, a closed peer or a raised stop flag.
    bool waitForData(int timeoutMs);
    // Reads up to CR LF (returned without it), or until nothing more is
    // pending, or until maxLength bytes.
    std::string receiveLine(std::size_t maxLength);
    void Disconnect();
    bool connected() const { return fd_ >= 0; }
    // Why the last wait for data gave nothing.
    HttpEnd lastEnd() const { return lastEnd_; }

private:
    bool stopRequested() const { return stop_ != nullptr && stop_->load(std::memory_order_relaxed); }
    bool fill(int timeoutMs);
    void fail(const std::string& reason);

    std::string host_;
    std::string port_;
    int fd_ = -1;
    std::string buffer_;
    const std::atomic<bool>* stop_ = nullptr;
    HttpEnd lastEnd_ = HttpEnd::Closed;
};

struct HttpAnswer {
    bool connected = false;  // false: "connection failed"
    std::string text;        // every line joined without separators; empty: nothing received
    std::string firstLine;   // the first line as received (the status line of an HTTP answer)
    HttpEnd end = HttpEnd::Closed;
    bool throughProxy = false;

    // The status code of an "HTTP/x.y NNN text" first line; nullopt when the
    // answer does not start with one.
    std::optional<int> status() const;
};

// What went wrong with an exchange that connected, as a clause that follows
// the service's name ("did not answer in time", "closed the connection",
// "answered "HTTP/1.0 502 Bad Gateway"", "'s proxy answered "HTTP/1.0 407
// ..."" through a proxy); nullopt when the answer came to its end with no
// error status (and when the stop flag cut it short). Whether the text is
// what was asked for is the caller's to judge.
std::optional<std::string> AnswerProblem(const HttpAnswer& answer);

// The whole exchange: connect (to the proxy when enabled), send the request,
// read while data arrives within readTimeoutMs (and the stop flag is down),
// at most kMaxAnswerBytes and for at most maxReadMs in all.
HttpAnswer HttpPost(const HttpSettings& settings, const ServiceEndpoint& service, std::string_view path,
                    std::string_view body, int readTimeoutMs, const std::atomic<bool>* stop = nullptr,
                    int maxReadMs = kMaxReadMs);

}  // namespace zentyr
