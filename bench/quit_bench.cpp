// The program's Quit as a user meets it: the built program (build/training-log, BENCH_PROGRAM
// overrides it) started in a display server of its own (Xvfb) with the window benchmarks' document
// of 1,000 activities (bench/BenchWindowDocument.h) and its training summary open, then Ctrl+Q typed
// on the keyboard (the X server's test extension), timed from the key until the process has ended.
//   Quit/0            the tiles display;
//   Quit/2            the calendar, in its year view (mini months).
// Each iteration starts the program anew: it opens the document, shows its window, is left a few
// seconds to settle (tracks, tiles, the map), gets Window ▸ Training Summary by its keys (Alt+W,
// Return) and, a second later, Ctrl+Q. The document holds no unsaved change, so nothing is asked.
// Counters: "wall_ms" (median), "wall_min_ms" and "wall_max_ms" from the key to the process's
// end; "goal_ms" (500, wall time, for every quit) and "wall_over_goal" (the slowest quit's ratio,
// met at 1 or below); "cpu_ms" the program's CPU time (every thread's) over the same span (median).
// The time column is the mean. The settings stay in a folder of the run, shared by the iterations
// of a row, as a user's stay between starts. Needs Xvfb and the X test extension's library
// (libXtst); without them the rows are skipped. Run it pinned (taskset -c 7: the program, its
// display server and the benchmark on one processor) and free.
#include "bench/BenchWindowDocument.h"
#include "BRFramework/calendar/BRCalendarPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quitbench {

double monotonicSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void sleepSeconds(double seconds)
{
    const timespec t{time_t(seconds), long((seconds - double(time_t(seconds))) * 1e9)};
    nanosleep(&t, nullptr);
}

// The few calls of the X library and its test extension the benchmark makes, looked up at run
// time (the build needs neither's headers; the program under test links Qt's own).
struct X {
    using Display = void;
    using Window = unsigned long;
    // The X library's window attributes (its public structure), as far as map_state.
    struct Attributes {
        int x, y, width, height, borderWidth, depth;
        void* visual;
        Window root;
        int windowClass, bitGravity, winGravity, backingStore;
        unsigned long backingPlanes, backingPixel;
        int saveUnder;
        unsigned long colormap;
        int mapInstalled, mapState;
        long allEventMasks, yourEventMask, doNotPropagateMask;
        int overrideRedirect;
        void* screen;
    };
    static constexpr int kIsViewable = 2;
    static constexpr unsigned long kControl = 0xffe3, kAlt = 0xffe9, kQ = 0x71, kW = 0x77, kReturn = 0xff0d;

    Display* (*openDisplay)(const char*) = nullptr;
    int (*closeDisplay)(Display*) = nullptr;
    Window (*defaultRootWindow)(Display*) = nullptr;
    int (*queryTree)(Display*, Window, Window*, Window*, Window**, unsigned*) = nullptr;
    int (*getWindowAttributes)(Display*, Window, Attributes*) = nullptr;
    int (*fetchName)(Display*, Window, char**) = nullptr;
    int (*free)(void*) = nullptr;
    unsigned char (*keysymToKeycode)(Display*, unsigned long) = nullptr;
    int (*sync)(Display*, int) = nullptr;
    int (*fakeKeyEvent)(Display*, unsigned, int, unsigned long) = nullptr;
    int (*fakeMotionEvent)(Display*, int, int, int, unsigned long) = nullptr;
    using ErrorHandler = int (*)(Display*, void*);
    ErrorHandler (*setErrorHandler)(ErrorHandler) = nullptr;

    static const X* loaded()
    {
        static const X* x = []() -> const X* {
            void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
            void* xtst = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
            if (!xlib || !xtst) return nullptr;
            auto* made = new X;
            const auto find = [](void* library, const char* name, auto& function) {
                function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
                return function != nullptr;
            };
            const bool all = find(xlib, "XOpenDisplay", made->openDisplay) &&
                             find(xlib, "XCloseDisplay", made->closeDisplay) &&
                             find(xlib, "XDefaultRootWindow", made->defaultRootWindow) &&
                             find(xlib, "XQueryTree", made->queryTree) &&
                             find(xlib, "XGetWindowAttributes", made->getWindowAttributes) &&
                             find(xlib, "XFetchName", made->fetchName) && find(xlib, "XFree", made->free) &&
                             find(xlib, "XKeysymToKeycode", made->keysymToKeycode) && find(xlib, "XSync", made->sync) &&
                             find(xtst, "XTestFakeKeyEvent", made->fakeKeyEvent) &&
                             find(xtst, "XTestFakeMotionEvent", made->fakeMotionEvent) &&
                             find(xlib, "XSetErrorHandler", made->setErrorHandler);
            if (!all) return nullptr;
            // A window the program closes while it is looked at is no error of the benchmark's (the
            // library's own handler would end the process).
            made->setErrorHandler([](Display*, void*) { return 0; });
            return made;
        }();
        return x;
    }
};

// A display server of the run's own (Xvfb, which picks a free display number), ended with the run.
class DisplayServer {
public:
    static DisplayServer& shared()
    {
        static DisplayServer server;
        return server;
    }
    bool isRunning() const { return m_display != nullptr; }
    const QByteArray& name() const { return m_name; }
    X::Display* display() const { return m_display; }
    ~DisplayServer()
    {
        if (m_display) X::loaded()->closeDisplay(m_display);
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }

private:
    DisplayServer()
    {
        const X* x = X::loaded();
        if (!x) return;
        int fds[2];
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        char program[] = "Xvfb";
        char displayFd[] = "-displayfd", three[] = "3", screen[] = "-screen", zero[] = "0", size[] = "1600x1000x24",
             nolisten[] = "-nolisten", tcp[] = "tcp";
        char* argv[] = {program, displayFd, three, screen, zero, size, nolisten, tcp, nullptr};
        const int spawned = posix_spawnp(&m_pid, program, &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (spawned != 0) {
            m_pid = -1;
            ::close(fds[0]);
            return;
        }
        char number[32] = {};
        ssize_t n = 0;
        while ((n = ::read(fds[0], number, sizeof number - 1)) < 0 && errno == EINTR) {}
        ::close(fds[0]);
        if (n <= 0) return;
        m_name = ":" + QByteArray(number).trimmed();
        m_display = x->openDisplay(m_name.constData());
    }
    pid_t m_pid = -1;
    QByteArray m_name;
    X::Display* m_display = nullptr;
};

// The top-level windows the display shows now: position, size and title.
struct ShownWindow {
    int x, y, width, height;
    QByteArray title;
};

std::vector<ShownWindow> shownWindows(const X& x, X::Display* display)
{
    std::vector<ShownWindow> shown;
    X::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!x.queryTree(display, x.defaultRootWindow(display), &root, &parent, &children, &count)) return shown;
    for (unsigned i = 0; i < count; ++i) {
        X::Attributes attributes{};
        if (!x.getWindowAttributes(display, children[i], &attributes) || attributes.mapState != X::kIsViewable)
            continue;
        if (attributes.width < 100 || attributes.height < 100) continue; // Qt's helper windows
        char* name = nullptr;
        x.fetchName(display, children[i], &name);
        shown.push_back(
            {attributes.x, attributes.y, attributes.width, attributes.height, QByteArray(name ? name : "")});
        if (name) x.free(name);
    }
    if (children) x.free(children);
    return shown;
}

// Keys pressed together and let go in reverse order, then a round trip so that the server has
// handed them to the program.
void typeKeys(const X& x, X::Display* display, std::initializer_list<unsigned long> keysyms)
{
    std::vector<unsigned> codes;
    for (unsigned long keysym : keysyms) codes.push_back(x.keysymToKeycode(display, keysym));
    for (unsigned code : codes) x.fakeKeyEvent(display, code, 1, 0);
    for (auto it = codes.rbegin(); it != codes.rend(); ++it) x.fakeKeyEvent(display, *it, 0, 0);
    x.sync(display, 0);
}

// Waits, looking every `interval` seconds, until done() holds or the seconds have passed; false on
// the time out.
bool waitUntil(double seconds, const std::function<bool()>& done, double interval = 0.05)
{
    const double end = monotonicSeconds() + seconds;
    while (!done()) {
        if (monotonicSeconds() > end) return false;
        sleepSeconds(interval);
    }
    return true;
}

double cpuSecondsOf(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return 0;
    const QByteArray line = stat.readAll();
    // Fields after the command's closing parenthesis: state is the 3rd field, utime the 14th.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return 0;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// The document of a row, written once: the window benchmarks' activities, shown in display mode
// `mode` (the calendar in its year view).
QString documentFor(int mode)
{
    static QTemporaryDir folder;
    const QString path = folder.path() + QStringLiteral("/Quit%1.kesalog4").arg(mode);
    if (QFileInfo::exists(path)) return path;
    std::vector<ActivityPtr> activities;
    for (int i = 0; i <= benchwindow::kActivities; ++i) activities.push_back(benchwindow::documentActivity(i));
    KesaData data;
    data.preferences()->setDisplayMode(mode);
    data.preferences()->setCalendarDisplayMode(BRCalendarDisplayModeMini);
    data.addActivitiesNotUndoable(activities);
    KesaDataPackageSave::Options options;
    options.sync = false;
    if (!data.package().prepareSave(path, true)->write(options)) return {};
    return path;
}

QByteArray programPath()
{
    const QByteArray given = qgetenv("BENCH_PROGRAM");
    if (!given.isEmpty()) return given;
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/.."))
        .absoluteFilePath(QStringLiteral("training-log"))
        .toLocal8Bit();
}

// The program's environment: this process's, less the offscreen platform and the benchmarks'
// settings; the display server's display, a settings folder and an instance name of the run.
std::vector<QByteArray> programEnvironment(const QByteArray& display, const QString& settings)
{
    std::vector<QByteArray> variables;
    for (char** v = environ; *v; ++v) {
        const QByteArray variable(*v);
        if (variable.startsWith("QT_QPA_PLATFORM=") || variable.startsWith("DISPLAY=") ||
            variable.startsWith("BR_CONFIG_HOME=") || variable.startsWith("BR_INSTANCE_NAME=") ||
            variable.startsWith("BR_MAP_TILE_URL_TEMPLATE="))
            continue;
        variables.push_back(variable);
    }
    variables.push_back("DISPLAY=" + display);
    variables.push_back("BR_CONFIG_HOME=" + settings.toLocal8Bit());
    variables.push_back("BR_INSTANCE_NAME=quit-bench-" + QByteArray::number(getpid()));
    return variables;
}

double median(std::vector<double> values)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void Quit(benchmark::State& state)
{
    const int mode = int(state.range(0));
    DisplayServer& server = DisplayServer::shared();
    if (!server.isRunning()) {
        state.SkipWithError("no display server (Xvfb and libXtst are needed)");
        return;
    }
    const X& x = *X::loaded();
    const QString document = documentFor(mode);
    if (document.isEmpty()) {
        state.SkipWithError("the document was not written");
        return;
    }
    const QByteArray program = programPath();
    const QByteArray documentArgument = document.toLocal8Bit();
    static QTemporaryDir runFolder;
    const QString settings = runFolder.path() + QStringLiteral("/settings%1").arg(mode);
    QDir().mkpath(settings);
    std::vector<QByteArray> variables = programEnvironment(server.name(), settings);
    std::vector<char*> environment;
    for (QByteArray& v : variables) environment.push_back(v.data());
    environment.push_back(nullptr);
    const QByteArray log = (runFolder.path() + QStringLiteral("/program%1.log").arg(mode)).toLocal8Bit();

    std::vector<double> walls, cpus;
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        char* argv[] = {const_cast<char*>(program.constData()), const_cast<char*>(documentArgument.constData()),
                        nullptr};
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, program.constData(), &actions, nullptr, argv, environment.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            state.SkipWithError("the program could not be started");
            break;
        }
        const auto fail = [&](const char* why) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            state.SkipWithError(why);
        };
        // The document's window, then its training summary.
        if (!waitUntil(60, [&] { return shownWindows(x, server.display()).size() == 1; })) {
            fail("the document's window did not show");
            break;
        }
        sleepSeconds(3.0);
        const ShownWindow main = shownWindows(x, server.display()).front();
        x.fakeMotionEvent(server.display(), 0, main.x + main.width / 2, main.y + main.height / 2, 0);
        typeKeys(x, server.display(), {X::kAlt, X::kW});
        sleepSeconds(0.3);
        typeKeys(x, server.display(), {X::kReturn});
        if (!waitUntil(20, [&] { return shownWindows(x, server.display()).size() == 2; })) {
            fail("the training summary did not show");
            break;
        }
        sleepSeconds(1.0);

        const double cpuBefore = cpuSecondsOf(pid);
        const double pressed = monotonicSeconds();
        typeKeys(x, server.display(), {X::kControl, X::kQ});
        int status = 0;
        rusage usage{};
        pid_t ended = 0;
        // Looked at every millisecond: the figure is at most that late.
        if (!waitUntil(
                30, [&] { return (ended = wait4(pid, &status, WNOHANG, &usage)) == pid; }, 0.001)) {
            fail("the program did not end within 30 s of Ctrl+Q");
            break;
        }
        const double endedAt = monotonicSeconds();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the program did not end normally");
            break;
        }
        const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
        walls.push_back(endedAt - pressed);
        cpus.push_back(cpu - cpuBefore);
        state.SetIterationTime(endedAt - pressed);
    }
    state.counters["goal_ms"] = 500;
    state.counters["wall_ms"] = median(walls) * 1e3;
    state.counters["wall_min_ms"] = walls.empty() ? 0 : *std::min_element(walls.begin(), walls.end()) * 1e3;
    state.counters["wall_max_ms"] = walls.empty() ? 0 : *std::max_element(walls.begin(), walls.end()) * 1e3;
    state.counters["cpu_ms"] = median(cpus) * 1e3;
    state.counters["wall_over_goal"] = state.counters["wall_max_ms"] / 500;
}
BENCHMARK(Quit)
    ->Arg(KesaWindowController::Tiles)
    ->Arg(KesaWindowController::Calendar)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7)
    ->UseManualTime();

} // namespace quitbench

int main(int argc, char** argv)
{
    core_store::registerArchiveClasses();
    return benchmain::runOffscreen<QApplication>(argc, argv);
}
