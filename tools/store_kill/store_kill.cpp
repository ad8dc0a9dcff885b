// Kills saves of a document at random moments, hundreds of times, and prints how the package
// opened after each: the outcome table (old / new / mixed / lost; mixed and lost must stay 0).
//
//   store_kill [--kills N] [--seed S] [--folder F] [--own-only 1]
//
// Each kill starts a saving process on the same package (which first completes whatever the
// previous kill left): every second one kills itself at a seeded step of its saves, the others
// are killed from here after a seeded delay once the process has opened the package, so that kills
// also land inside a write. The seed is printed first; the same seed repeats the run's edits and
// kill points (the delays depend on the machine). Exit status 1 when any kill gave mixed or lost.
#include "tools/store_kill/StoreKillOracle.h"

#include "src/core/store/StoreArchiveClasses.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <string>
#include <random>

int main(int argc, char** argv)
{
    // Its room links the store only: the usage answer of tools/ToolUsage.h, written out.
    const char* usage = "usage: store_kill [--kills N] [--seed S] [--folder F] [--own-only 1]\n";
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::printf("%s", usage);
            return 0;
        }
        if (argument == "--child") break; // the saving process this program starts
        const bool known = argument == "--kills" || argument == "--seed" || argument == "--folder" || argument == "--own-only";
        if (!argument.empty() && argument[0] == '-' && !known) {
            std::fprintf(stderr, "store_kill: unknown option %s\n%s", argv[i], usage);
            return 2;
        }
        if (known) ++i;
    }
    QCoreApplication app(argc, argv);
    core_store::registerArchiveClasses();
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == QLatin1String("--child"))
        storekill::runSavingProcess(args[2], args[3].toULongLong(), args[4].toLongLong());

    int kills = 500;
    uint64_t seed = std::random_device()();
    QString folder;
    bool ownOnly = false;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--kills")) kills = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--seed")) seed = args[i + 1].toULongLong();
        else if (args[i] == QLatin1String("--folder")) folder = args[i + 1];
        else if (args[i] == QLatin1String("--own-only")) ownOnly = args[i + 1] == QLatin1String("1");
    }
    std::printf("seed %llu, %d kills\n", static_cast<unsigned long long>(seed), kills);
    std::fflush(stdout);
    QTemporaryDir temporary;
    const QString path = (folder.isEmpty() ? temporary.path() : folder) + QStringLiteral("/Killed.kesa");
    if (!storekill::writeStartingPackage(path, seed)) {
        std::fprintf(stderr, "cannot write the starting package at %s\n", qPrintable(path));
        return 2;
    }
    std::mt19937_64 random(seed);
    storekill::Table table;
    for (int kill = 0; kill < kills; ++kill) {
        const uint64_t childSeed = random();
        const bool selfKill = ownOnly || kill % 2 == 0;
        const int64_t step = selfKill ? int64_t(random() % 150) : -1;
        const int delay = int(random() % 80);
        QProcess child;
        child.start(app.applicationFilePath(), {QStringLiteral("--child"), path, QString::number(childSeed), QString::number(step)});
        if (!child.waitForStarted()) return 2;
        if (!selfKill) {
            // From when it has opened the package (a loaded machine may take long to start it).
            QByteArray seen;
            while (!seen.contains("saved 0") && child.waitForReadyRead(120000)) seen += child.readAllStandardOutput();
            if (!seen.contains("saved 0")) {
                std::printf("kill %d: the saving process did not open the package; not counted\n", kill);
                child.kill();
                child.waitForFinished();
                continue;
            }
            QThread::msleep(delay);
            child.kill();
            child.waitForFinished();
            seen += child.readAllStandardOutput();
            const storekill::Judgement judgement = storekill::judge(path, seen);
            table.add(judgement.outcome);
            if (!judgement.detail.isEmpty())
                std::printf("kill %d (%s after %d ms): %s: %s\n", kill, "external", delay,
                            storekill::outcomeName(judgement.outcome), qPrintable(judgement.detail));
            continue;
        }
        child.waitForFinished(60000);
        const storekill::Judgement judgement = storekill::judge(path, child.readAllStandardOutput());
        table.add(judgement.outcome);
        if (!judgement.detail.isEmpty())
            std::printf("kill %d (own, step %lld): %s: %s\n", kill, static_cast<long long>(step),
                        storekill::outcomeName(judgement.outcome), qPrintable(judgement.detail));
    }
    std::printf("%s", qPrintable(table.text()));
    return table.count(storekill::Outcome::Mixed) + table.count(storekill::Outcome::Lost) > 0 ? 1 : 0;
}
