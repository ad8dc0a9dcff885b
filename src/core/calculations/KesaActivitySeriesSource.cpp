#include "src/core/calculations/KesaActivitySeriesSource.h"

#include "src/core/charts/KesaDataCruncherSeriesSource.h"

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
    if (!seriesSourceInstance()) seriesSourceInstance() = std::make_shared<KesaDataCruncherSeriesSource>();
    return seriesSourceInstance();
}

void KesaActivitySeriesSource::setShared(std::shared_ptr<KesaActivitySeriesSource> source)
{
    std::lock_guard lock(seriesSourceMutex());
    seriesSourceInstance() = std::move(source);
}
