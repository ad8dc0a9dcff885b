#pragma once

// The athlete of the activity calculation tests. Their tracks are tables of testsupport::Sample
// (support/TrackSamples.h).

#include "src/core/model/KesaAthlete.h"

#include <memory>
#include <optional>

namespace calctest {

// A man (gender 0) or woman of `age` years on date 0 with one log entry.
inline std::unique_ptr<KesaAthlete> makeAthlete(int32_t gender, double age, std::optional<double> weight,
                                                std::optional<double> vo2max)
{
    auto athlete = std::make_unique<KesaAthlete>();
    athlete->setGender(gender);
    athlete->setBirthDay(platform::Date(-age * 31557600.0));
    athlete->addNewItem(std::make_shared<KesaAthleteWeightHistoryItem>(platform::Date(-86400.0), weight, std::nullopt,
                                                                       std::nullopt, vo2max));
    return athlete;
}

} // namespace calctest
