/*
 * Checks the online HTTP client at three levels: the exact request text from BuildHttpRequest and
 * the form bodies it carries, parsing a service endpoint from text, and real exchanges through
 * HttpPost against a FakeServicesServer on loopback. For exchanges, each test sets a
 * FakeServicesConfig that chooses either a fixed answer or a misbehaving mode. Wall time is
 * measured with steady_clock to show that timeouts bound each read. Connect tests use a port that
 * refuses connections.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "online_fixture.h"
#include "core/online/CharacterImport.h"
#include "fakeservices/FakeServices.h"
#include "core/online/Http.h"
#include "core/online/PriceThread.h"
#include "core/util/Numbers.h"

namespace zentyr {
namespace {

using std::chrono::steady_clock;

// Port 80 is the default, so the authority written into requests is the host alone, as in "Host:
// svc.example".
ServiceEndpoint service(const std::string& host = "svc.example") { return {host, "80"}; }

long long elapsedMs(steady_clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(steady_clock::now() - since).count();
}

// Content-Length counts only the body, so "typeid=34" gives 9 and the CRLF appended after the body
// is not counted. Through a proxy the request line carries the absolute URL while the Host header
// stays the service host.
TEST(HttpRequest, ExactBytesWithoutProxyThroughProxyAndWithCredentials) {
    HttpSettings direct;
    EXPECT_EQ(BuildHttpRequest(direct, service(), "/home/marketstat_xml.html", "typeid=34"),
              "POST /home/marketstat_xml.html HTTP/1.0\r\n"
              "Content-Type: application/x-www-form-urlencoded\r\n"
              "Host: svc.example\r\n"
              "Content-Length: 9\r\n"
              "\r\n"
              "typeid=34\r\n");

    HttpSettings proxy;
    proxy.proxyEnable = true;
    proxy.proxyServer = "proxy";
    proxy.proxyPort = "8080";
    EXPECT_EQ(BuildHttpRequest(proxy, service(), "/x", "a=1"),
              "POST http://svc.example/x HTTP/1.0\r\n"
              "Content-Type: application/x-www-form-urlencoded\r\n"
              "Host: svc.example\r\n"
              "Content-Length: 3\r\n"
              "\r\n"
              "a=1\r\n");

    // The credential is passed on as already encoded text, placed after "Basic " and before the
    // Host header.
    proxy.proxyAuth = "dXNlcjpwdw==";
    EXPECT_EQ(BuildHttpRequest(proxy, service(), "/x", "a=1"),
              "POST http://svc.example/x HTTP/1.0\r\n"
              "Content-Type: application/x-www-form-urlencoded\r\n"
              "Proxy-Authorization: Basic dXNlcjpwdw==\r\n"
              "Host: svc.example\r\n"
              "Content-Length: 3\r\n"
              "\r\n"
              "a=1\r\n");

    // Credentials without a proxy are not sent.
    direct.proxyAuth = "dXNlcjpwdw==";
    EXPECT_EQ(BuildHttpRequest(direct, service(), "/x", "").find("Proxy-Authorization"), std::string::npos);

    // A port other than 80 is part of the authority.
    EXPECT_NE(BuildHttpRequest(proxy, {"127.0.0.1", "8081"}, "/x", "").find("POST http://127.0.0.1:8081/x "),
              std::string::npos);
}

TEST(HttpRequest, BodiesAndTheirLengths) {
    // Values go in unchanged, blanks and "&" included.
    std::string list = CharacterListBody("12 &3", "KEY");
    EXPECT_EQ(list, "userid=12 &3&apikey=KEY");
    // The fixed text is "userid=" (7) plus "&apikey=" (8), so the size is 5 + 3 + 15 = 23.
    EXPECT_EQ(list.size(), 5 + 3 + 15u);
    std::string sheet = CharacterSheetBody("u", "kk", "ccc");
    EXPECT_EQ(sheet, "userid=u&apikey=kk&characterID=ccc");
    // Here the fixed text is 7 + 8 + 13 for "&characterID=", which makes 28 bytes.
    EXPECT_EQ(sheet.size(), 1 + 2 + 3 + 28u);
    EXPECT_EQ(PriceQueryBody(4294967295u), "typeid=4294967295");
    // The 7 bytes of "typeid=" plus the 3 digits of 587.
    EXPECT_EQ(PriceQueryBody(587).size(), 3 + 7u);
}

TEST(HttpRequest, ProxyCredentialEncoding) {
    // The command line stores Base64 of the credentials, cut to 255.
    EXPECT_EQ(base64Encode("abcdefg"), "YWJjZGVmZw==");
    // 190 bytes encode to 4 * ceil(190 / 3) = 256 characters, one more than the 255 kept, so the
    // cut really drops a character.
    std::string longCredentials(190, 'x');
    std::string encoded = base64Encode(longCredentials);
    EXPECT_GT(encoded.size(), 255u);
    EXPECT_EQ(encoded.substr(0, 255).size(), 255u);
}

TEST(HttpRequest, ServiceEndpointFromEnvironmentText) {
    struct Case {
        const char* text;
        ServiceEndpoint expected;
    };
    // An empty text gives the default host on port 80, a text without a port means 80, and a
    // bracketed IPv6 address loses its brackets when split from its port.
    for (const Case& c : {Case{"", {"default.host", "80"}}, Case{"127.0.0.1", {"127.0.0.1", "80"}},
                          Case{"127.0.0.1:8123", {"127.0.0.1", "8123"}}, Case{"mirror.local:81", {"mirror.local", "81"}},
                          Case{"[::1]:8080", {"::1", "8080"}}}) {
        EXPECT_EQ(ParseServiceEndpoint(c.text, "default.host"), c.expected) << c.text;
    }
    // The reverse direction: brackets go back around an IPv6 host so its colons are not read as
    // the port separator.
    EXPECT_EQ((ServiceEndpoint{"::1", "8080"}).authority(), "[::1]:8080");
}

// SetUp uses ASSERT, so a server that fails to start ends the test before any request is sent.
class HttpExchange : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.start()); }
    ServiceEndpoint local() const { return {"127.0.0.1", std::to_string(server.port())}; }

    FakeServicesServer server;
};

TEST_F(HttpExchange, ServerSeesTheExactRequestAndLinesAreJoined) {
    FakeServicesConfig config;
    config.fixedAnswer = "HTTP/1.0 200 OK\r\nX: 1\r\n\r\n<a>\r\n<b>1</b>\r\n";
    server.setConfig(config);
    HttpSettings settings;
    HttpAnswer answer = HttpPost(settings, local(), "/p", "userid=a b&c", 2000);
    ASSERT_TRUE(answer.connected);
    // The client drops every line break, so the lines run together and the blank line after the
    // headers vanishes.
    EXPECT_EQ(answer.text, "HTTP/1.0 200 OKX: 1<a><b>1</b>");
    ASSERT_EQ(server.requests().size(), 1u);
    // The server records the raw bytes it received, which must equal BuildHttpRequest for the same
    // arguments.
    EXPECT_EQ(server.requests()[0], BuildHttpRequest(settings, local(), "/p", "userid=a b&c"));
}

TEST_F(HttpExchange, ThroughTheProxyWithCredentials) {
    HttpSettings settings;
    settings.proxyEnable = true;
    settings.proxyServer = "127.0.0.1";
    settings.proxyPort = std::to_string(server.port());
    settings.proxyAuth = base64Encode("abcdefg");
    ServiceEndpoint far{"price.example", "80"};
    HttpAnswer answer = HttpPost(settings, far, kPriceQueryPath, "typeid=7", 2000);
    ASSERT_TRUE(answer.connected);
    EXPECT_NE(answer.text.find("<avg_sell_price>" + FakePriceText(7) + "</avg_sell_price>"), std::string::npos)
        << answer.text;
    EXPECT_EQ(server.requests().at(0),
              "POST http://price.example/home/marketstat_xml.html HTTP/1.0\r\n"
              "Content-Type: application/x-www-form-urlencoded\r\n"
              "Proxy-Authorization: Basic YWJjZGVmZw==\r\n"
              "Host: price.example\r\n"
              "Content-Length: 8\r\n\r\n"
              "typeid=7\r\n");
}

TEST_F(HttpExchange, AnswerIsCutAtTheBound) {
    FakeServicesConfig config;
    // The answer runs 300000 bytes past the bound, and the text must stop at exactly
    // kMaxAnswerBytes.
    config.fixedAnswer = std::string(kMaxAnswerBytes + 300000, 'x');
    server.setConfig(config);
    HttpAnswer answer = HttpPost(HttpSettings{}, local(), "/p", "", 2000);
    EXPECT_EQ(answer.text.size(), kMaxAnswerBytes);
}

// A server that accepts but never sends leaves a connected answer with empty text after one 400 ms
// read timeout. The bound of 380 allows for timer slack, and the bound of 2000 shows the wait is
// not repeated.
TEST_F(HttpExchange, SilentServerStopsTheReadAfterOneTimeout) {
    FakeServicesConfig config;
    config.mode = FakeMode::Silent;
    server.setConfig(config);
    auto start = steady_clock::now();
    HttpAnswer answer = HttpPost(HttpSettings{}, local(), "/p", "", 400);
    long long ms = elapsedMs(start);
    EXPECT_TRUE(answer.connected);
    EXPECT_EQ(answer.text, "");
    EXPECT_GE(ms, 380);
    EXPECT_LT(ms, 2000);
}

TEST_F(HttpExchange, ATrickleIsCutAtTheTotalReadTime) {
    FakeServicesConfig config;
    config.mode = FakeMode::Trickle;
    config.delayMs = 20;
    config.fixedAnswer = std::string(1000, 'y');
    server.setConfig(config);
    auto start = steady_clock::now();
    // Each wait may last 1000 ms, but the last argument caps the whole read at 400 ms, so a
    // 1000-byte answer sent in pieces 20 ms apart arrives only in part.
    HttpAnswer answer = HttpPost(HttpSettings{}, local(), "/p", "", 1000, nullptr, 400);
    long long ms = elapsedMs(start);
    EXPECT_GT(answer.text.size(), 0u);
    EXPECT_LT(answer.text.size(), 1000u);
    EXPECT_LT(ms, 1500);
}

// The server closes after the status line and before the price element ends. The client returns
// what it got, well before its 3000 ms timeout.
TEST_F(HttpExchange, EarlyCloseKeepsWhatArrived) {
    FakeServicesConfig config;
    config.mode = FakeMode::CloseEarly;
    server.setConfig(config);
    auto start = steady_clock::now();
    HttpAnswer answer = HttpPost(HttpSettings{}, local(), kPriceQueryPath, "typeid=5", 3000);
    EXPECT_LT(elapsedMs(start), 2000);
    EXPECT_TRUE(answer.connected);
    EXPECT_NE(answer.text.find("HTTP/1.0 200 OK"), std::string::npos);
    EXPECT_EQ(answer.text.find("</avg_sell_price>"), std::string::npos);
}

// Each endpoint must fail with connected false and empty text, and do so within the 1500 ms
// timeout plus slack.
TEST(HttpConnect, RefusedUnresolvableAndEmptyHostAllFailWithinTheTimeout) {
    const ServiceEndpoint cases[] = {
        {"127.0.0.1", test::refusedPort()},
        {"no-such-host.invalid", "80"},
        {"", "80"},
        {"127.0.0.1", "not-a-port"},
    };
    for (const ServiceEndpoint& endpoint : cases) {
        SCOPED_TRACE(testing::Message() << endpoint.host << ":" << endpoint.port);
        auto start = steady_clock::now();
        HttpAnswer answer = HttpPost(HttpSettings{}, endpoint, "/p", "", 1500);
        EXPECT_FALSE(answer.connected);
        EXPECT_EQ(answer.text, "");
        EXPECT_LT(elapsedMs(start), 2500);
    }
    // The proxy is used instead of the service when enabled: an unusable
    // proxy fails even though the service host would answer.
    HttpSettings proxy;
    proxy.proxyEnable = true;
    proxy.proxyServer = "127.0.0.1";
    proxy.proxyPort = test::refusedPort();
    // Only the refused proxy port is tried, so the call fails without touching port 80.
    EXPECT_FALSE(HttpPost(proxy, {"127.0.0.1", "80"}, "/p", "", 1500).connected);
}

// Connect reports a failure three ways: a false return, a non-empty reason passed to onError, and
// connected() staying false.
TEST(HttpConnect, ErrorEventFiresOnFailure) {
    TTcpClient client("127.0.0.1", test::refusedPort());
    std::string reason;
    client.onError = [&](const std::string& why) { reason = why; };
    EXPECT_FALSE(client.Connect(1000));
    EXPECT_FALSE(reason.empty());
    EXPECT_FALSE(client.connected());
}

}  // namespace
}  // namespace zentyr
