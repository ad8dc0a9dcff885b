#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// Beat-to-beat (RR) data as importers collect it and the activity stores it (gzip-compressed in
// "compressedRRData"), and the heart-rate figures made from it. RR data: one unsigned 16-bit
// little-endian integer per beat, the interval in milliseconds. Pure functions, any thread.

// Appends one interval (its low 16 bits).
void KesaAppendRRValue(int64_t rr, QByteArray& data);
// The integers of a text separated by single spaces; empty data when the text has fewer than
// two parts. A part that is not a number counts as 0.
QByteArray KesaRRDataFromNumbersInSource(const QString& source);
// One heart rate per second: second s carries the rounded rate of the first beat starting in or
// after it; rates outside 20..200 bpm become -1. nullopt for data without an interval.
std::optional<std::vector<int64_t>> KesaHeartRateTrackWithRRData(const QByteArray& rrData);

// The standard deviation of the instantaneous heart rate (bpm) over the intervals of at most
// 1000 ms; mean and variance are taken over those intervals only. nullopt when none is kept or
// when the deviation is not above 0 (equal intervals, an interval of 0 ms).
std::optional<double> KesaHeartrateVariabilityFromRRData(const QByteArray& rrData);
// The same from gzip-compressed RR data (nullopt when it is empty or does not inflate). Writes a
// diagnostic line with the deviation and the inflating and computing times to the log.
std::optional<double> KesaHeartrateVariabilityFromCompressedRRData(const QByteArray& compressedRRData);
