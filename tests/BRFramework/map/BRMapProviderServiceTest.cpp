/*
 * Checks how the provider service's answers are decoded, which addresses are accepted, and how
 * often a tile cache asks for them. The first two tests call the static functions directly with
 * good and bad input. The last one runs the whole path against a loopback server: the cache asks
 * for the service's answer, takes the address prefix and token from it, and loads tiles with them.
 * A stepped clock lets a day or a five-minute pause go by without waiting, and counts of the
 * received requests show when the service was asked.
 */
#include "BRFramework/map/tiles/BRMapProviderService.h"

#include "BRFramework/BRBase64.h"
#include "BRFramework/BRImages.h"
#include "BRFramework/map/tiles/BRMapTileCache.h"
#include "MapTestSupport.h"
#include "platform/foundation/values/Compression.h"
#include "support/LocalHttpServer.h"
#include "support/SteppedClock.h"

#include <gtest/gtest.h>

#include <vector>

using testsupport::LocalHttpServer;
using testsupport::runUntil;
using testsupport::SteppedClock;

namespace {

// Base64 text of the gzip data of the JSON text, as the service sends its answers.
QByteArray serviceBody(const QByteArray& json)
{
    const QByteArray zipped = *platform::gzipDeflate(json);
    std::vector<char> text(BRBase64EncodedLength(size_t(zipped.size())));
    // The length starts as the capacity of the buffer and afterwards says how many characters to
    // return, so unused space at the end of the buffer does not become part of the body.
    size_t length = text.size();
    // A fatal assertion cannot be used here, because it returns without a value and this function
    // has to return one.
    EXPECT_TRUE(BRBase64Encode(reinterpret_cast<const uint8_t*>(zipped.constData()), size_t(zipped.size()), text.data(), length));
    return QByteArray(text.data(), qsizetype(length));
}

QByteArray tilePNG()
{
    // The tile must be a real picture, since the tests below check that loaded tiles hold image
    // data.
    QImage image(256, 256, QImage::Format_ARGB32);
    image.fill(Qt::darkGreen);
    return PNGDataRepresentation(image);
}

} // namespace

TEST(BRMapProviderServiceTest, AnswersAreTakenOnlyWhenTheyDecodeToAddressAndToken)
{
    using S = BRMapProviderService;
    const QByteArray good = serviceBody(R"({"URL":"https://tiles.example.org/v4","token":"abc"})");
    // Stops the test before the dereference below if the answer does not decode.
    ASSERT_TRUE(S::decodeAnswer(good));
    EXPECT_EQ(*S::decodeAnswer(good), (S::Info{"https://tiles.example.org/v4", "abc"}));
    // Whitespace between the Base64 lines is skipped.
    QByteArray broken = good;
    // Position 10 lies inside the encoded text, so the break interrupts the data itself rather
    // than standing at its end.
    broken.insert(10, "\r\n  ");
    EXPECT_TRUE(S::decodeAnswer(broken));

    // The inputs fail at different stages: cut or meaningless text does not give a complete gzip
    // stream, and the JSON cases unpack well but lack the token, hold it as a number, or are an
    // array instead of an object. The long token compresses to a short body, yet its 70,000
    // characters exceed the 65,536 bytes allowed after unpacking. The limit must therefore apply
    // to the inflated size.
    const QByteArray bad[] = {
        good.left(19),
        QByteArray(19, 'A'),
        QByteArray("this is not base64 of gzip data at all"),
        serviceBody(R"({"URL":"https://tiles.example.org/v4"})"),
        serviceBody(R"({"URL":"https://tiles.example.org/v4","token":7})"),
        serviceBody(R"(["https://tiles.example.org/v4","abc"])"),
        serviceBody(R"({"URL":"https://x","token":")" + QByteArray(70000, 'k') + R"("})"), // inflates past 64 KB
        good.left(good.size() / 2),
    };
    for (const QByteArray& body : bad) EXPECT_FALSE(S::decodeAnswer(body)) << body.left(40).toStdString();
}

TEST(BRMapProviderServiceTest, OnlySecureAddressesOnAllowedHosts)
{
    using S = BRMapProviderService;
    // The host list alone does not decide. A listed name still needs https and must come without a
    // user name, while plain http passes for the listed loopback address, whatever its port.
    const QStringList hosts = {"tiles.example.org", "127.0.0.1"};
    struct Case {
        const char* prefix;
        bool allowed;
    } cases[] = {{"https://tiles.example.org/v4", true},    {"http://tiles.example.org/v4", false},
                 {"https://evil.example.net/v4", false},    {"http://127.0.0.1:8080/dyn", true},
                 {"https://user@tiles.example.org/v4", false}, {"file:///etc/passwd", false},
                 {"not an address", false}};
    for (const Case& c : cases) EXPECT_EQ(S::isAllowedPrefix(c.prefix, hosts), c.allowed) << c.prefix;
    // The service's own address is checked without a host list: https is accepted for a public
    // name, plain http for localhost but not for the public name, and ftp not at all.
    EXPECT_TRUE(S::isAllowedServiceAddress(QUrl("https://info.example.org/mapinfo")));
    EXPECT_TRUE(S::isAllowedServiceAddress(QUrl("http://localhost:9000/mapinfo")));
    EXPECT_FALSE(S::isAllowedServiceAddress(QUrl("http://info.example.org/mapinfo")));
    EXPECT_FALSE(S::isAllowedServiceAddress(QUrl("ftp://info.example.org/mapinfo")));
}

// The service row's tiles through the fixture server: the answer is asked for once a day, not
// for five minutes after a failure, and neither address nor token reaches the log.
TEST(BRMapProviderServiceTest, ServiceIsAskedOncePerDayAndPausesAfterAFailure)
{
    SteppedClock clock;
    LocalHttpServer server;
    // This body answers the tile requests; the service's path gets an answer of its own below.
    server.body = tilePNG();
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.url("/").port());
    // The path has to match the request exactly, so it holds the four values set below in the
    // order of the format, with the space in the name percent-encoded.
    const QString info = "/mapinfo?name=Kesalog%20Terrain&client=linux&state=live&version=2.5";
    server.answerPath(info, 200, serviceBody(("{\"URL\":\"" + base + "/dyn\",\"token\":\"S3CR3T\"}").toUtf8()), "text/plain");
    auto preferences = maptest::preferences(true);
    preferences->setMapInfoRequestURIFormat(base + "/mapinfo?name=%@&client=%@&state=%@&version=%@");
    preferences->setMapInfoRequestURIClient("linux");
    preferences->setMapInfoRequestURIState("live");
    preferences->setMapInfoRequestURIVersion("2.5");
    // The service's answer points at this host, so without this entry it would be refused, as the
    // last step of the test shows for another host.
    preferences->setMapInfoAllowedPrefixHosts({"127.0.0.1"});
    preferences->setLogRequestURLFormat(base + "/usage?p=%@");
    // With the disk cache off, a tile stored by an earlier run cannot stand in for a request that
    // is counted here.
    preferences->setDiskCacheDisabled(true);
    ASSERT_EQ(preferences->effectiveMapProvider()->name(), "Kesalog Terrain");

    const auto count = [&](const QString& prefix) {
        return std::count_if(server.received.begin(), server.received.end(),
                             [&](const auto& request) { return request.path.startsWith(prefix); });
    };
    // Starts the load, then waits until the tile is no longer loading, whether it succeeded or
    // failed. The calls on one cache use different coordinates, so that each needs a new load
    // rather than finding a finished tile.
    const auto load = [](BRMapTileCache& cache, long x, long y) {
        cache.loadTileForZoom(1, x, y);
        const BRMapTilePtr tile = cache.tileForZoom(1, x, y);
        EXPECT_TRUE(runUntil([&] { return !tile->loading(); }));
        return tile;
    };

    QStringList log;
    // Installing a null handler returns the one in force, which is kept so that it can be restored
    // at the end.
    QtMessageHandler previous = qInstallMessageHandler(nullptr);
    // A message handler is a plain function pointer, so the lambda cannot capture the list and
    // reaches it through this static pointer. It is assigned separately because a static
    // initialiser runs once, while the list is new on each run of the test.
    static QStringList* lines = nullptr;
    lines = &log;
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) { lines->append(message); });

    auto cache = std::make_shared<BRMapTileCache>(preferences, preferences->effectiveMapProvider());
    EXPECT_TRUE(load(*cache, 0, 0)->hasImageData());
    EXPECT_EQ(count("/mapinfo"), 1);
    EXPECT_EQ(server.received.back().path, "/dyn/1/0/0.png?access_token=S3CR3T");
    // The day's limit is inclusive: after exactly 86,400 seconds the answer still holds, and one
    // second more brings the second request.
    clock.advance(86400);
    EXPECT_TRUE(load(*cache, 1, 0)->hasImageData());
    EXPECT_EQ(count("/mapinfo"), 1);
    clock.advance(1);
    EXPECT_TRUE(load(*cache, 0, 1)->hasImageData());
    EXPECT_EQ(count("/mapinfo"), 2);
    // The usage request is not tied to the end of a tile load, so the test waits for it. Three
    // tiles have been loaded by now, and still one request is expected.
    EXPECT_TRUE(runUntil([&] { return count("/usage") == 1; }));
    EXPECT_EQ(server.received[size_t(std::find_if(server.received.begin(), server.received.end(),
                                                   [](const auto& r) { return r.path.startsWith("/usage"); }) -
                                      server.received.begin())]
                  .path,
              "/usage?p=Kesalog%20Terrain");

    // A failing service: one request, then none for five minutes, the tiles failing at once.
    server.answerPath(info, 500, "down", "text/plain");
    // The first cache holds a fresh answer and would not ask again for a day. A new cache starts
    // without one, so it meets the failure at once.
    auto failing = std::make_shared<BRMapTileCache>(preferences, preferences->effectiveMapProvider());
    EXPECT_FALSE(load(*failing, 0, 0)->hasImageData());
    EXPECT_EQ(count("/mapinfo"), 3);
    // At 299 seconds the pause still holds, and at exactly 300 it is over. Unlike the day's limit
    // above, the boundary value itself already allows a new request.
    clock.advance(299);
    EXPECT_FALSE(load(*failing, 1, 0)->hasImageData());
    EXPECT_EQ(count("/mapinfo"), 3);
    clock.advance(1);
    EXPECT_FALSE(load(*failing, 1, 1)->hasImageData());
    EXPECT_EQ(count("/mapinfo"), 4);
    // A prefix on a host the settings do not allow is no answer either.
    server.answerPath(info, 200, serviceBody(R"({"URL":"https://elsewhere.example.net/dyn","token":"t"})"), "text/plain");
    clock.advance(300);
    EXPECT_FALSE(load(*failing, 0, 1)->hasImageData());
    EXPECT_EQ(count("/mapinfo"), 5);
    // The three tile requests all come from the first cache; the failing one must not have asked
    // for a tile without a valid prefix.
    EXPECT_EQ(count("/dyn"), 3);

    // The handler writes into a local list, so it is replaced before that list goes away.
    qInstallMessageHandler(previous);
    const QString text = log.join('\n');
    // Finding the provider's name proves that messages were captured at all; without it the three
    // checks for absent text would also pass on an empty log.
    EXPECT_TRUE(text.contains("Kesalog Terrain")) << text.toStdString();
    EXPECT_FALSE(text.contains("S3CR3T")) << text.toStdString();
    EXPECT_FALSE(text.contains("127.0.0.1")) << text.toStdString();
    EXPECT_FALSE(text.contains("mapinfo")) << text.toStdString();
}
