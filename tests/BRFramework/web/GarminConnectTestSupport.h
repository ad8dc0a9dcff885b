/*
 * Answers the requests of a Garmin sign-on and download from fixtures and fields that a test sets,
 * and replaces real waiting by adding to a number. The constructor registers the sign-on and
 * search routes; a test fills activities and then calls serveActivities, without which summaries
 * and details have no route. Status fields, ticketAnswer, totalPages and failingDetails are read
 * at each request, so a change shows in the next answer, while summary and detail texts are fixed
 * when they are served.
 */
#pragma once

// A Garmin Connect service on a fixture server (sign-on pages, activity search, summaries and
// details) and the pacer on a stepped clock, for the controller's tests and the sync manager's.

#include "BRFramework/web/BRGarminConnectAccessController.h"
#include "BRFramework/web/BRRequestPacer.h"
#include "support/LocalHttpServer.h"
#include "support/TestSupport.h"

#include <QUrlQuery>
#include <atomic>
#include <map>
#include <mutex>

namespace garmintest {

using testsupport::LocalHttpServer;

// The process-wide pacer on a clock that sleeping steps (no test waits), for the scope.
class SteppedPacing {
public:
    SteppedPacing()
    {
        BRRequestPacer::garminConnect().setClockAndSleep([this] { return now(); }, [this](double seconds) { advance(seconds); });
    }
    // The two functions hold this object's address, so they must leave the process-wide pacer
    // before the object goes. Two scopes at the same time would replace each other's clock.
    ~SteppedPacing() { BRRequestPacer::garminConnect().setClockAndSleep({}, {}); }
    double now() const
    {
        std::lock_guard lock(m_mutex);
        return m_now;
    }
    // Serves as the pacer's sleep: sleeping 2.5 seconds moves now() from 1000.0 to 1002.5 and
    // returns at once.
    void advance(double seconds)
    {
        std::lock_guard lock(m_mutex);
        m_now += seconds;
    }

private:
    mutable std::mutex m_mutex;
    double m_now = 1000.0;
};

struct Activity {
    QByteArray id;
    QByteArray begin = "1398931200000"; // millis as text; empty: none
    // Put into the JSON list as written, so a child may carry its own quotes to become a string;
    // serveActivities strips them for the route.
    QList<QByteArray> children{};
};

class FakeGarminConnect {
public:
    FakeGarminConnect()
    {
        configuration.apiHost = QStringLiteral("127.0.0.1:%1").arg(server.port());
        configuration.referer = QStringLiteral("https://www.example.org/");
        server.route(QStringLiteral("/"), [](const auto&) { return LocalHttpServer::Answer{200, "root", "text/html", {}}; });
        // One address, two roles: GET gives the form with loginPageStatus, POST records the sent
        // form and gives ticketAnswer, always with 200.
        server.route(QStringLiteral("/sso/login"), [this](const LocalHttpServer::Request& request) {
            if (request.method == "POST") {
                formBodies.push_back(request.body);
                return LocalHttpServer::Answer{200, ticketAnswer, "text/html", {}};
            }
            return LocalHttpServer::Answer{loginPageStatus, testsupport::readFixture(QStringLiteral("services/garmin-login.html")), "text/html", {}};
        });
        // Cookie and Location are sent whatever the status, but a client follows Location only
        // when ticketStatus is a redirect such as 302.
        server.route(QStringLiteral("/post-auth/login"), [this](const auto&) {
            return LocalHttpServer::Answer{ticketStatus, "signed on", "text/html",
                                           {{"Set-Cookie", "SESSION=s1; Path=/"}, {"Location", "/after-sign-on"}}};
        });
        server.route(QStringLiteral("/after-sign-on"), [](const auto&) { return LocalHttpServer::Answer{200, "welcome", "text/html", {}}; });
        server.route(QStringLiteral("/proxy/activity-search-service-1.0/json/activities"), [this](const LocalHttpServer::Request& request) {
            if (searchStatus != 200) return LocalHttpServer::Answer{searchStatus, "{}", "application/json", {}};
            const int start = QUrlQuery(request.path.section(QLatin1Char('?'), 1)).queryItemValue(QStringLiteral("start")).toInt();
            QByteArray list;
            // Pages hold up to 100 entries: of 250 activities, start=200 lists 200 to 249 and
            // start=300 none. A missing start reads as 0.
            for (size_t i = size_t(start); i < activities.size() && i < size_t(start + 100); ++i) {
                const Activity& a = activities[i];
                list += QByteArray(list.isEmpty() ? "" : ",") + "{\"activity\":{\"activityId\":\"" + a.id + "\"";
                if (!a.begin.isEmpty()) list += ",\"beginTimestamp\":{\"millis\":\"" + a.begin + "\"}";
                list += "}}";
            }
            return LocalHttpServer::Answer{200, "{\"results\":{\"activities\":[" + list + "],\"search\":{\"totalPages\":" + totalPages + "}}}",
                                           "application/json", {}};
        });
    }
    // Summaries and details of the activities (and their children), each its own track.
    void serveActivities()
    {
        // Runs on through parents and children: a parent with two children takes 1 to 3, the next
        // activity 4.
        int n = 0;
        for (const Activity& a : activities) {
            QByteArray children;
            for (const QByteArray& child : a.children) children += (children.isEmpty() ? "" : ",") + child;
            serve(a.id, a.children.isEmpty() ? QByteArray() : "[" + children + "]", ++n);
            for (const QByteArray& child : a.children) serve(QByteArray(child).replace("\"", ""), QByteArray(), ++n);
        }
    }
    // Adapts the fixtures by replacing literal text. A text that is not found is silently left
    // alone, so reformatting a fixture can make all activities alike.
    void serve(const QByteArray& id, const QByteArray& children, int n)
    {
        QByteArray summary = testsupport::readFixture(QStringLiteral("services/garmin-summary.json"));
        summary.replace("\"activityId\": \"0\"", "\"activityId\": \"" + id + "\"");
        // n % 9 keeps the day to one digit: n=1 gives 2 May, n=8 gives 9 May, n=9 gives 1 May, and
        // n=10 is 2 May again. Details shift by the same number of days, so n=1 turns
        // 1398931200000 into 1399017600000, also 2 May 08:00 UTC.
        summary.replace("2014-05-01T08:00:00.000Z", QByteArray("2014-05-0") + QByteArray::number(1 + n % 9) + "T08:00:00.000Z");
        if (!children.isEmpty()) summary.replace("\"kl_unknown_member\"", "\"childIds\": " + children + ", \"kl_unknown_member\"");
        QByteArray details = testsupport::readFixture(QStringLiteral("services/garmin-details.json"));
        details.replace("48.1,", QByteArray::number(40 + n) + ",");
        // Its samples a day later per activity, as its begin time.
        details.replace("1398931200000", QByteArray::number(1398931200000LL + (n % 9) * 86400000LL));
        details.replace("1398931201000", QByteArray::number(1398931201000LL + (n % 9) * 86400000LL));
        server.route(QStringLiteral("/proxy/activity-service-1.3/json/activity/") + QString::fromLatin1(id),
                     [summary](const auto&) { return LocalHttpServer::Answer{200, summary, "application/json", {}}; });
        server.route(QStringLiteral("/proxy/activity-service-1.3/json/activityDetails/") + QString::fromLatin1(id), [this, details, id](const auto&) {
            return LocalHttpServer::Answer{failingDetails.contains(id) ? 500 : 200, details, "application/json", {}};
        });
    }
    // Gives what follows the prefix, in order of arrival and with repeats. Keep the closing slash:
    // ".../json/activity" would match the activityDetails requests too.
    QStringList requestedRoutes(const QString& prefix) const
    {
        QStringList routes;
        for (const LocalHttpServer::Request& request : server.received)
            if (request.route().startsWith(prefix)) routes << request.route().mid(prefix.size());
        return routes;
    }

    LocalHttpServer server;
    BRWebServiceConfiguration configuration;
    std::vector<Activity> activities;
    // Raw JSON, quotes included, and not derived from activities: a test with more than 100 of
    // them has to set it.
    QByteArray totalPages = "\"1\"";
    int loginPageStatus = 200;
    QByteArray ticketAnswer = "<script>location='https://example.org/post-auth/login?ticket=ST-SECRET-99';</script>";
    int ticketStatus = 200;
    int searchStatus = 200;
    QList<QByteArray> failingDetails;
    std::vector<QByteArray> formBodies;
};

} // namespace garmintest
