// Observation at the scale of an opened document: thousands of activities, each watched on about
// 60 keys by the document root, with old and new values.
#include "platform/foundation/values/Observable.h"
#include "platform/foundation/values/PropertyTable.h"

#include <benchmark/benchmark.h>

#include <array>

using namespace platform;

namespace {

// Sizes both the name array and each Item's m_values, so one index picks a key and its slot. Two
// benchmark names spell out 60 and 10000 and do not follow a change here.
constexpr int kKeys = 60;
constexpr int kObjects = 10000;

const std::array<QString, kKeys>& keyNames()
{
    // Built on the first call and shared afterwards, so later calls hand out the same strings,
    // "property0" to "property59", without formatting them again.
    static const std::array<QString, kKeys> names = [] {
        std::array<QString, kKeys> n;
        for (int i = 0; i < kKeys; ++i) n[size_t(i)] = QStringLiteral("property%1").arg(i);
        return n;
    }();
    return names;
}

class Item : public Observable {
public:
    const PropertyTable& propertyTable() const override { return staticPropertyTable(); }
    static const PropertyTable& staticPropertyTable()
    {
        static const PropertyTable table = [] {
            // Starts from a copy of the base class's table, so the inherited entries stay
            // reachable beside the 60 added here.
            PropertyTable t(Observable::staticPropertyTable());
            for (int i = 0; i < kKeys; ++i) {
                // The index is captured by value because the accessors run long after the loop
                // variable is gone.
                t.computed<Item>(keyNames()[size_t(i)], [i](const Item& item) { return Value(item.m_values[size_t(i)]); },
                                 [i](Item& item, const Value& v) { item.m_values[size_t(i)] = v.toDouble(); });
            }
            return t;
        }();
        return table;
    }
    // The write sits between the two calls: willChange runs while the slot still holds the old
    // number, didChange once the new one is in. i must lie in 0 to 59, as neither array access
    // checks it.
    void setValue(int i, double v)
    {
        const QString& key = keyNames()[size_t(i)];
        willChange(key);
        m_values[size_t(i)] = v;
        didChange(key);
    }

private:
    std::array<double, kKeys> m_values{};
};

class Counter : public KeyValueObserver {
public:
    // One counter serves all 600,000 registrations, so key path, object and context are ignored.
    // Reading both values makes their unpacking part of the measured cost; a slot going from 0 to
    // 1 adds 1 to the sum.
    void observeValueForKeyPath(const QString&, Object*, const ValueDictionary& change, const void*) override
    {
        sum += change[kKeyValueChangeNewKey].toDouble() - change[kKeyValueChangeOldKey].toDouble();
        ++count;
    }
    double sum = 0;
    int64_t count = 0;
};

std::vector<std::shared_ptr<Item>> makeItems()
{
    std::vector<std::shared_ptr<Item>> items;
    items.reserve(kObjects);
    for (int i = 0; i < kObjects; ++i) items.push_back(std::make_shared<Item>());
    return items;
}

void observeAll(const std::vector<std::shared_ptr<Item>>& items, Counter& counter)
{
    // Static, so every registration passes the same address and it stays valid after the function
    // returns.
    static const char context[] = "context";
    for (const auto& item : items) {
        for (const QString& key : keyNames()) item->addObserver(&counter, key, ObservingOptionOld | ObservingOptionNew, context);
    }
}

void BM_CreateUnobserved(benchmark::State& state)
{
    for (auto _ : state) {
        // The vector dies at the end of each pass, so the time covers destroying the objects as
        // well as making them.
        auto items = makeItems();
        benchmark::DoNotOptimize(items.data());
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_CreateUnobserved)->Unit(benchmark::kMillisecond);

// One change per key on objects nobody observes: the cost every setter pays.
void BM_ChangeUnobserved(benchmark::State& state)
{
    auto items = makeItems();
    double v = 0;
    for (auto _ : state) {
        for (const auto& item : items) {
            // v keeps growing across passes, so each write stores a number its slot did not hold
            // before.
            for (int k = 0; k < kKeys; ++k) item->setValue(k, ++v);
        }
    }
    state.SetItemsProcessed(state.iterations() * kObjects * kKeys);
}
BENCHMARK(BM_ChangeUnobserved)->Unit(benchmark::kMillisecond);

void BM_Register60KeysOn10000Objects(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto items = makeItems();
        Counter counter;
        state.ResumeTiming();
        observeAll(items, counter);
        state.PauseTiming();
        // Cleared while the timer is stopped, to keep teardown out of the registration time. It
        // also ends the items before the counter, which scope exit would destroy first.
        items.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kObjects * kKeys);
}
BENCHMARK(BM_Register60KeysOn10000Objects)->Unit(benchmark::kMillisecond);

// One change per observed key on every object; each notice carries old and new value.
void BM_Notify60KeysOn10000Objects(benchmark::State& state)
{
    auto items = makeItems();
    Counter counter;
    observeAll(items, counter);
    double v = 0;
    for (auto _ : state) {
        for (const auto& item : items) {
            for (int k = 0; k < kKeys; ++k) item->setValue(k, ++v);
        }
    }
    benchmark::DoNotOptimize(counter.sum);
    // Counts notices that arrived, not changes made; at one notice per change that is 600,000 a
    // pass.
    state.SetItemsProcessed(counter.count);
}
BENCHMARK(BM_Notify60KeysOn10000Objects)->Unit(benchmark::kMillisecond);

void BM_RemoveAllObservers(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto items = makeItems();
        Counter counter;
        observeAll(items, counter);
        // The timed span runs to the end of the body, so it includes destroying the items after
        // their observers are removed.
        state.ResumeTiming();
        for (const auto& item : items) {
            for (const QString& key : keyNames()) item->removeObserver(&counter, key);
        }
    }
    state.SetItemsProcessed(state.iterations() * kObjects * kKeys);
}
BENCHMARK(BM_RemoveAllObservers)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
