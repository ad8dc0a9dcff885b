/*
 * Starts a message record with every field at its no-value mark.
 */
#include "src/core/import/fit/KesaFitMessageDefinition.h"

#include <cstring>

void KesaFitInitMessage(const KesaFitMessageDefinition& entry, uint8_t* buffer)
{
    std::memcpy(buffer, entry.fill.data(), entry.recordSize);
}
