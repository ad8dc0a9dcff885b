/*
 * Checks the Movescount controller against a local HTTP server: the dates it asks for, the moves
 * it delivers and records, and its sign-in. The fixture fixes the time zone, registers the user
 * profile and supplies signed-in controllers, while serveMoves acts as a move list that obeys the
 * requested start date. Tests register their moves first, run the controller, then compare its
 * output and state with the recorded list queries. Time zone and locale are shared by the whole
 * process, so the fixture resets both after each test.
 */
#include "BRFramework/web/BRSuuntoMovescountAccessController.h"

#include "BRFramework/services/BRDownloadRootKeys.h"
#include "BRFramework/web/WebServiceTestSupport.h"
#include "platform/foundation/text/DateFormatter.h"
#include "platform/foundation/text/Locale.h"
#include "platform/foundation/text/TimeZone.h"
#include "support/LocalHttpServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using testsupport::LocalHttpServer;
using namespace webtest;
using platform::Value;
using platform::ValueArray;
using platform::ValueDictionary;

namespace {

LocalHttpServer::Answer movesJson(const QByteArray& body, int status = 200) { return {status, body, "application/json", {}}; }

// Writes a date as local time without a zone, the form in which the served moves carry their
// start. It uses the default zone, so it gives Berlin time once SetUp has run.
QString localText(platform::Date date)
{
    return platform::DateFormatter::posix(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"), platform::TimeZone::defaultZone()).stringFromDate(date);
}

class MovescountTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // List dates are calendar days, so the same instant could fall on different days on
        // machines in different zones. A fixed zone keeps the expected dates stable.
        platform::TimeZone::setDefaultZone(*platform::TimeZone::fromName(QStringLiteral("Europe/Berlin")));
        configuration.apiHost = QStringLiteral("127.0.0.1:%1").arg(service.port());
        configuration.clientId = QStringLiteral("APPKEY64");
        service.route(QStringLiteral("/members/private"), [](const auto&) { return movesJson(R"({"Username":"runner","LocalTimeOffsetFromUTC":60})"); });
    }
    // Needed because these settings outlast the fixture object: one test switches to an Arabic
    // locale, and later tests would otherwise inherit it.
    void TearDown() override
    {
        platform::TimeZone::resetDefaultZone();
        platform::Locale::resetCurrent();
    }
    std::shared_ptr<BRSuuntoMovescountAccessController> signedIn(int64_t syncDays = 0)
    {
        auto controller = std::make_shared<BRSuuntoMovescountAccessController>(0, syncDays, configuration, &authorization);
        // Email and user key are both supplied. An email under the login sheet's key alone still
        // leaves the controller in need of authorization, as the sign-in test shows.
        controller->setAuthorizationInfo({{QString::fromLatin1(BRSuuntoMovescountAccessController::kEmailKey), Value(QStringLiteral("runner@example.org"))},
                                          {QString::fromLatin1(BRSuuntoMovescountAccessController::kUserkeyKey), Value(QStringLiteral("USERKEY"))}});
        return controller;
    }
    // Moves with their start times; each page answers the moves starting on or after "startdate".
    void serveMoves(const std::vector<std::pair<int64_t, QString>>& moves, bool withDetails = true)
    {
        // The moves are captured by value because callers pass temporaries that are gone when the
        // handler runs. Each query is kept so that tests can check dates and count pages.
        service.route(QStringLiteral("/moves/private"), [this, moves](const LocalHttpServer::Request& request) {
            listQueries.push_back(queryOf(request.path));
            const QString start = listQueries.back().queryItemValue(QStringLiteral("startdate"));
            QByteArray list;
            // Dates written as yyyy-MM-dd sort as text, so comparing the first ten characters is
            // enough. A start time such as "someday" sorts after any digit and therefore appears
            // on every page.
            for (const auto& [id, time] : moves)
                if (time.left(10) >= start)
                    list += (list.isEmpty() ? "" : ",") + QByteArray("{\"MoveID\":") + QByteArray::number(id) + ",\"LocalStartTime\":\"" + time.toLatin1() + "\"}";
            return movesJson("[" + list + "]");
        });
        for (const auto& [id, time] : moves) {
            QByteArray header = testsupport::readFixture(QStringLiteral("services/movescount-move.json"));
            // The move id occurs in the header itself and in the addresses of its details, so both
            // are replaced. Without details the header shrinks to the bare id and offers no
            // addresses to follow.
            header.replace("\"MoveID\": 0", "\"MoveID\": " + QByteArray::number(id)).replace("moves/0/", "moves/" + QByteArray::number(id) + "/");
            if (!withDetails) header = "{\"MoveID\":" + QByteArray::number(id) + "}";
            const QString base = QStringLiteral("/moves/%1").arg(id);
            service.route(base, [header](const auto&) { return movesJson(header); });
            // Track and samples come wrapped in an object, marks as a bare array. The download
            // test expects arrays for all three, so the controller has to unwrap the first two.
            service.route(base + QStringLiteral("/track"), [](const auto&) { return movesJson(R"({"TrackPoints":[{"Latitude":48.1}],"x":1})"); });
            service.route(base + QStringLiteral("/samples"), [](const auto&) { return movesJson(R"({"SampleSets":[{"HeartRate":2.1}]})"); });
            service.route(base + QStringLiteral("/marks"), [](const auto&) { return movesJson(R"([{"Type":1}])"); });
        }
    }

    LocalHttpServer service;
    BRWebServiceConfiguration configuration;
    RecordingAuthorizationDelegate authorization;
    std::vector<QUrlQuery> listQueries;
};

ValueArray movesOf(const Value& wrapper)
{
    return wrapper.toDictionary().value(QStringLiteral("SuuntoMovescount")).toDictionary().value(QStringLiteral("activities")).toArray();
}

} // namespace

TEST_F(MovescountTest, ListDatesAndKeys)
{
    const platform::Date berlinMarch = *platform::DateFormatter::posix(QStringLiteral("yyyy-MM-dd HH:mm"), platform::TimeZone::defaultZone())
                                            .dateFromString(QStringLiteral("2026-03-01 10:00"));
    EXPECT_EQ(BRSuuntoMovescountAccessController::firstStartDate(std::nullopt), "2000-01-01");
    // The start lies one day before the given date and the end one day after. From 1 March 2026
    // this crosses the month: 28 February and 2 March. Without a date the list starts in 2000.
    EXPECT_EQ(BRSuuntoMovescountAccessController::firstStartDate(berlinMarch), "2026-02-28");
    EXPECT_EQ(BRSuuntoMovescountAccessController::endDate(berlinMarch), "2026-03-02");
    const QString key = BRSuuntoMovescountAccessController::generateUserkey();
    // A user key has 64 characters, made of the same 32 upper-case characters twice, and two calls
    // must give different keys.
    ASSERT_EQ(key.size(), 64);
    EXPECT_EQ(key.left(32), key.mid(32));
    EXPECT_EQ(key, key.toUpper());
    EXPECT_NE(key, BRSuuntoMovescountAccessController::generateUserkey());
    // Under a locale with other digits the dates stay ASCII.
    platform::Locale::setCurrent(platform::Locale(QStringLiteral("ar_EG")));
    EXPECT_EQ(BRSuuntoMovescountAccessController::firstStartDate(berlinMarch), "2026-02-28");
    EXPECT_EQ(BRSuuntoMovescountAccessController::endDate(berlinMarch), "2026-03-02");
}

TEST_F(MovescountTest, DownloadsNewMovesWithTheirDetails)
{
    // The last second of a day: an end date worked out from two readings of the clock would show it.
    const platform::Date now =
        *platform::DateFormatter::posix(QStringLiteral("yyyy-MM-dd HH:mm:ss"), platform::TimeZone::defaultZone())
             .dateFromString(QStringLiteral("2026-12-15 23:59:59"));
    // The moves start on 10 and 12 December at 23:59:59 local time, both before the fixed clock.
    serveMoves({{1, localText(now.dateByAddingTimeInterval(-5 * 86400))}, {2, localText(now.dateByAddingTimeInterval(-3 * 86400))}});
    auto controller = signedIn();
    controller->setClock([now] { return now; });
    controller->setSendIndividualObjectsOnBackgroundThread(true);
    RecordingDownload recording;
    // Import succeeds for move 1 only, so delivery and recording can be told apart: two objects
    // are delivered, one id is stored.
    recording.importSucceeds = [](const Value& wrapper) { return movesOf(wrapper)[0].toDictionary().value(QStringLiteral("MoveID")).toInt() == 1; };
    ASSERT_TRUE(runDownload(*controller, recording).has_value());
    ASSERT_EQ(recording.objects.size(), 2u);
    const ValueDictionary move = movesOf(recording.objects[0])[0].toDictionary();
    EXPECT_EQ(move.value(QStringLiteral("kl-node-track")).toArray().size(), 1u);
    EXPECT_TRUE(move.value(QStringLiteral("kl-node-samples")).isArray());
    EXPECT_EQ(move.value(QStringLiteral("kl-node-marks")).toArray().size(), 1u);
    EXPECT_EQ(move.value(QStringLiteral("kl_unknown_member")).toArray().size(), 1u);
    EXPECT_EQ(recording.objects[0].toDictionary().value(QStringLiteral("SuuntoMovescount")).toDictionary().value(QStringLiteral("userProfile"))
                  .toDictionary().value(QStringLiteral("Username")).toString(), "runner");
    // The first list: from 2000 to tomorrow; every request starts with the three keys.
    ASSERT_FALSE(listQueries.empty());
    EXPECT_EQ(listQueries[0].queryItemValue(QStringLiteral("startdate")), "2000-01-01");
    EXPECT_EQ(listQueries[0].queryItemValue(QStringLiteral("enddate")), "2026-12-16");
    // This covers the profile and detail requests as well as the lists. The keys must come first
    // and in this order, with the @ of the email percent-encoded.
    for (const LocalHttpServer::Request& request : service.received)
        EXPECT_TRUE(request.path.section(QLatin1Char('?'), 1).startsWith(QStringLiteral("appkey=APPKEY64&email=runner%40example.org&userkey=USERKEY")))
            << request.path.toStdString();
    // Only the imported one is recorded; the second page (from the latest start) brought nothing new.
    const Value stored = controller->downloadState()->value(QString::fromLatin1(BRSuuntoMovescountAccessController::kDownloadStateKey));
    ASSERT_EQ(stored.toArray().size(), 1u);
    EXPECT_EQ(stored.toArray()[0].toInt(), 1);
    // The second page repeats a move already seen. Paging must stop there, since asking again from
    // the same date would bring the same answer.
    EXPECT_EQ(listQueries.size(), 2u);

    // Only known moves: true with an empty list of moves.
    auto known = signedIn();
    BRSuccessLog log;
    log.add(Value(int64_t(1)));
    log.add(Value(int64_t(2)));
    // Both ids are marked as known beforehand. The list is not empty, it just holds nothing new,
    // and that counts as success.
    known->setDownloadState(ValueDictionary{{QString::fromLatin1(BRSuuntoMovescountAccessController::kDownloadStateKey), log.toValue()}});
    RecordingDownload nothing;
    EXPECT_EQ(runDownload(*known, nothing), true);
    ASSERT_EQ(known->outputDataObjects().size(), 1u);
    EXPECT_TRUE(movesOf(known->outputDataObjects()[0]).empty());
}

TEST_F(MovescountTest, TheCutOffStartsTheListADayEarlierAndSkipsOlderMoves)
{
    auto controller = signedIn(10);
    const platform::Date cutOff = *controller->cutOffDate();
    // The list starts a day before the cut-off, so the server still returns move 1, which began 60
    // seconds too early; the controller has to compare times itself. Move 2 is an hour inside the
    // range. Move 3 has an unreadable start time and must be kept rather than dropped.
    serveMoves({{1, localText(cutOff.dateByAddingTimeInterval(-60))}, {2, localText(cutOff.dateByAddingTimeInterval(3600))}, {3, QStringLiteral("someday")}},
               false);
    RecordingDownload recording;
    EXPECT_EQ(runDownload(*controller, recording), true);
    EXPECT_EQ(listQueries[0].queryItemValue(QStringLiteral("startdate")), BRSuuntoMovescountAccessController::firstStartDate(cutOff));
    const ValueArray moves = movesOf(controller->outputDataObjects().at(0));
    QList<int64_t> ids;
    for (const Value& move : moves) ids << move.toDictionary().value(QStringLiteral("MoveID")).toInt();
    EXPECT_EQ(ids, (QList<int64_t>{2, 3}));
    // A header without URIs: the header alone.
    EXPECT_EQ(moves[0].toDictionary().keys(), QList<QString>{"MoveID"});
}

TEST_F(MovescountTest, NoMoveAtAllFails)
{
    // An entirely empty list is a failure, unlike a list of known moves. The message names the
    // default start date because this controller has no cut-off.
    service.route(QStringLiteral("/moves/private"), [](const auto&) { return movesJson("[]"); });
    auto controller = signedIn();
    testsupport::LogCapture log;
    RecordingDownload recording;
    EXPECT_EQ(runDownload(*controller, recording), false);
    EXPECT_TRUE(log.lines.contains(QStringLiteral("Error: No activities found starting from 2000-01-01")));
    EXPECT_TRUE(log.lines.contains(QStringLiteral("Error: Could not get user data")));
    // The user key is part of the request addresses, so it must not slip into the log along with
    // an error.
    for (const QString& line : log.lines) EXPECT_FALSE(line.contains(QStringLiteral("USERKEY")));
}

TEST_F(MovescountTest, DetailAddressesStayOnTheApiHost)
{
    auto controller = signedIn();
    // A relative path, one with a leading slash and a full address on the API host all reduce to
    // the same relative form.
    EXPECT_EQ(controller->detailPath(QStringLiteral("moves/1/track")), QStringLiteral("moves/1/track"));
    EXPECT_EQ(controller->detailPath(QStringLiteral("/moves/1/track")), QStringLiteral("moves/1/track"));
    EXPECT_EQ(controller->detailPath(configuration.apiURL(QStringLiteral("/moves/1/marks"))), QStringLiteral("moves/1/marks"));
    // Refused are a step to the parent folder, another host with or without a scheme, a path with
    // its own query, and an empty text. The result is then empty instead of a shortened path.
    for (const char* bad : {"../secret", "https://elsewhere.example/moves/1", "moves/1?x=1", "//elsewhere/moves", ""})
        EXPECT_EQ(controller->detailPath(QLatin1String(bad)), std::nullopt) << bad;
}

TEST_F(MovescountTest, SignInFinishesOnlyWithACode)
{
    BrowserScope scope;
    // The sign-in page belongs to the site host, so that must point at the local server too.
    configuration.siteHost = configuration.apiHost;
    QUrlQuery signInQuery;
    QString callbackQuery;
    // The callback query is captured by reference, so one route serves both passes: it sends back
    // an error in the first and a code in the second.
    service.route(QStringLiteral("/auth"), [&](const LocalHttpServer::Request& request) {
        signInQuery = queryOf(request.path);
        QUrl back(signInQuery.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
        back.setQuery(callbackQuery);
        return LocalHttpServer::redirect(back.toEncoded());
    });
    for (const char* query : {"error=denied", "code=ok"}) {
        SCOPED_TRACE(query);
        callbackQuery = QLatin1String(query);
        // Both passes share the recorder and the browser. A leftover outcome would end the wait
        // below at once, before the second sign-in has happened.
        authorization.outcome.clear();
        scope.browser.statuses.clear();
        auto controller = std::make_shared<BRSuuntoMovescountAccessController>(0, 0, configuration, &authorization);
        controller->setAuthorizationInfo({{QString::fromLatin1(BRSuuntoMovescountAccessController::kLoginSheetEmailKey), Value(QStringLiteral("runner@example.org"))}});
        EXPECT_TRUE(controller->needsAuthorization());
        controller->startAuthorization();
        ASSERT_TRUE(testsupport::runUntil([&] { return !authorization.outcome.isEmpty(); }));
        EXPECT_EQ(signInQuery.queryItemValue(QStringLiteral("client_id")), "APPKEY64");
        EXPECT_EQ(signInQuery.queryItemValue(QStringLiteral("email"), QUrl::FullyDecoded), "runner@example.org");
        if (callbackQuery == QLatin1String("code=ok")) {
            EXPECT_EQ(authorization.outcome, "finished");
            // The key sent with the sign-in request must be the one the controller stores
            // afterwards, because later requests identify themselves with it.
            EXPECT_EQ(signInQuery.queryItemValue(QStringLiteral("userkey")), controller->userKey());
            EXPECT_EQ(*controller->authorizationInfo(), ValueDictionary({{"kBRSuuntoMovescountAccessInfoAccessEmailKey", "runner@example.org"},
                                                                        {"kBRSuuntoMovescountAccessInfoAccessUserkeyKey", controller->userKey()}}));
        } else {
            // A redirect without a code counts as cancelled, and the key already sent to the page
            // must not make the controller look authorized.
            EXPECT_EQ(authorization.outcome, "cancelled");
            EXPECT_TRUE(controller->needsAuthorization());
        }
    }
}
