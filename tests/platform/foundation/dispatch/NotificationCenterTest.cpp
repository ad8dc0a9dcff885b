/*
 * Checks how NotificationCenter picks observers by name and sender, copes with removal during
 * delivery, and carries a post from a worker over to the main thread. Observers are lambdas that
 * write to the test's locals by reference, and the tokens from addObserver are what later removes
 * them. The first two tests use a center of their own, the last the shared default one.
 */
#include "platform/foundation/dispatch/NotificationCenter.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

using namespace platform;

TEST(NotificationCenter, DeliversByNameAndSenderUntilRemoved)
{
    NotificationCenter center;
    int senderA = 0, senderB = 0;
    std::vector<QString> log;
    auto record = [&log](const QString& tag) {
        // A post without "x" gives an empty last part, as in "allB:Other:".
        return [&log, tag](const Notification& n) { log.push_back(tag + ":" + n.name + ":" + n.userInfo["x"].toString()); };
    };
    const auto anySender = center.addObserver("Changed", nullptr, record("any"));
    const auto fromA = center.addObserver("Changed", &senderA, record("a"));
    const auto everyFromB = center.addObserver(QString(), &senderB, record("allB"));

    center.post("Changed", &senderA, {{"x", 1}});
    center.post("Changed", &senderB, {{"x", 2}});
    center.post("Other", &senderB);
    // Matches nobody: two observers want "Changed", and the third wants senderB.
    center.post("Other", &senderA);
    EXPECT_EQ(log, (std::vector<QString>{"any:Changed:1", "a:Changed:1", "any:Changed:2", "allB:Changed:2", "allB:Other:"}));

    log.clear();
    center.removeObserver(anySender);
    center.removeObserver(everyFromB);
    center.removeObserver(anySender); // twice: harmless
    center.post("Changed", &senderA, {{"x", 3}});
    center.post("Changed", &senderB, {{"x", 4}});
    EXPECT_EQ(log, (std::vector<QString>{"a:Changed:3"}));
    center.removeObserver(fromA);
}

TEST(NotificationCenter, HandlersMayRemoveThemselvesAndOthersWhileDelivering)
{
    NotificationCenter center;
    int first = 0, second = 0;
    NotificationCenter::Token t1 = 0, t2 = 0;
    // The tokens are captured by reference because they are assigned only after the lambda is
    // built, yet before the first post.
    t1 = center.addObserver("N", nullptr, [&](const Notification&) {
        ++first;
        center.removeObserver(t1);
        center.removeObserver(t2);
    });
    t2 = center.addObserver("N", nullptr, [&](const Notification&) { ++second; });
    center.post("N");
    center.post("N");
    EXPECT_EQ(first, 1);
    // Even the first post must skip the second handler, since it was removed while that delivery
    // was under way.
    EXPECT_EQ(second, 0);
}

TEST(NotificationCenter, PostOnMainQueueHopsToTheMainThread)
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    int sender = 0;
    std::atomic<int> delivered{0};
    bool onMainThread = false;
    const auto token = center.addObserver("Hop", &sender, [&](const Notification& n) {
        // Written before the atomic increment, so once delivered reads 1 this plain bool is set
        // too.
        onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        EXPECT_EQ(n.userInfo["k"], Value("v"));
        ++delivered;
    });
    std::thread worker([&] { center.postOnMainQueue("Hop", &sender, {{"k", "v"}}); });
    worker.join();
    EXPECT_EQ(delivered, 0); // not before the main loop runs
    EXPECT_TRUE(testsupport::runUntil([&] { return delivered == 1; }));
    EXPECT_TRUE(onMainThread);
    // The default center outlives this test, and the handler refers to its locals, so it must be
    // removed here.
    center.removeObserver(token);
}
