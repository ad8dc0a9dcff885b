/*
 * Keeps one replaceable series source for the whole process, null until one is set. Reads and
 * swaps share a mutex, and a reader's shared pointer keeps a replaced source alive until the
 * reader drops it.
 */
#include "src/core/KesaActivitySeriesSource.h"

#include <mutex>

namespace {
std::mutex& seriesSourceMutex()
{
    static std::mutex mutex;
    return mutex;
}
std::shared_ptr<KesaActivitySeriesSource>& seriesSourceInstance()
{
    static std::shared_ptr<KesaActivitySeriesSource> source;
    return source;
}
} // namespace

std::shared_ptr<KesaActivitySeriesSource> KesaActivitySeriesSource::shared()
{
    std::lock_guard lock(seriesSourceMutex());
    return seriesSourceInstance();
}

void KesaActivitySeriesSource::setShared(std::shared_ptr<KesaActivitySeriesSource> source)
{
    std::lock_guard lock(seriesSourceMutex());
    seriesSourceInstance() = std::move(source);
}
