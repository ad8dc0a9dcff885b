// The FIT decoders. Any bytes decode or stop with a reason; a check and a decode of the same bytes
// agree, on the answer and on the reason; the byte decoder gives the same messages whatever the
// pieces it is fed; the decode of checked bytes gives the same messages. The input is also decoded
// once more with its header's data size and its CRC made to fit, so that the message decoder sees
// what lies behind the CRC.
#include "fuzz/support/FitFuzzSupport.h"
#include "fuzz/support/FuzzSupport.h"

#include "src/core/import/fit/GarminFitDecoder.h"

#include <cstdlib>

namespace {

// Takes every value it is given, so that each conversion runs.
struct TouchingDelegate : GarminFitDecoderDelegate {
    size_t calls = 0;
    double sum = 0;
    // An absent value adds zero, so the callbacks can pass optional fields without testing them
    // first; the overload picks the conversion by the field's type.
    void add(std::optional<double> v) { sum += v.value_or(0); }
    void add(std::optional<int64_t> v) { sum += double(v.value_or(0)); }
    // A date has no number of its own to add, so its seconds since the reference date go in; text
    // and RR data below add their lengths.
    void add(std::optional<platform::Date> d) { sum += d ? d->timeIntervalSinceReferenceDate : 0; }
    void add(const std::optional<QString>& s) { sum += s ? double(s->size()) : 0; }
    void add(const GarminFitRRData& rr) { sum += double(rr.size()); }

    void garminFitDecoderFoundActivityWithTimestamp(GarminFitDecoder&, std::optional<platform::Date> t,
                                                    std::optional<platform::Date> start, const GarminFitRRData& rr) override
    {
        ++calls, add(t), add(start), add(rr);
    }
    void garminFitDecoderFoundSessionWithTimestamp(GarminFitDecoder&, const GarminFitSession& s, std::optional<platform::Date> start,
                                                   const GarminFitRRData& rr) override
    {
        ++calls, add(s.timestamp), add(s.endTimestamp), add(s.totalDistance), add(s.totalTime), add(s.totalCalories), add(start), add(rr);
        // The sports are plain numbers rather than optionals, so they go into the sum directly, as
        // the offset of a coordinate does further down.
        sum += s.sport + s.subSport;
    }
    void garminFitDecoderFoundLapWithTimestamp(GarminFitDecoder&, const GarminFitLap& l) override
    {
        ++calls, add(l.totalTime), add(l.distance), add(l.avgSpeed), add(l.maxSpeed), add(l.calories), add(l.avgHeartrate),
            add(l.maxHeartrate), add(l.avgCadence), add(l.maxCadence), add(l.avgPower), add(l.maxPower), add(l.totalAscent),
            add(l.totalDescent), add(l.swimStroke);
    }
    void garminFitDecoderFoundLengthWithTimestamp(GarminFitDecoder&, const GarminFitLength& l) override
    {
        ++calls, add(l.totalTime), add(l.totalStrokes), add(l.avgSpeed), add(l.calories), add(l.swimStroke), add(l.cadence);
    }
    void garminFitDecoderFoundCoordinateWithTimestamp(GarminFitDecoder&, const GarminFitCoordinate& p) override
    {
        ++calls, add(p.latitude), add(p.longitude), add(p.altitude), add(p.distance), add(p.speed), add(p.heartrate),
            add(p.cadence), add(p.power), add(p.temperature), add(p.verticalOscillation), add(p.stanceTime),
            add(p.leftRightBalance);
        sum += p.offset;
    }
    void garminFitDecoderFoundWeightScaleRecordWithDate(GarminFitDecoder&, const GarminFitWeightScaleRecord& r) override
    {
        ++calls, add(r.weight), add(r.fatPercent), add(r.waterPercent), add(r.visceralFatMass), add(r.boneMass),
            add(r.muscleMass), add(r.bmr), add(r.amr), add(r.physique), add(r.metabolicAge), add(r.visceralFatRating);
    }
    void garminFitDecoderWillProcessFile(GarminFitDecoder&, uint64_t type) override { ++calls, sum += double(type); }
    void garminFitDecoderFoundBloodPressureRecordWithDate(GarminFitDecoder&, const GarminFitBloodPressureRecord& r) override
    {
        ++calls, add(r.heartrate), add(r.systolicPressure), add(r.diastolicPressure);
    }
    void garminFitDecoderFoundRecoveryHeartrate(GarminFitDecoder&, int64_t hr, platform::Date) override { ++calls, sum += double(hr); }
    void garminFitDecoderGearChangedToFrontToothCount(GarminFitDecoder&, const GarminFitGearChange& g) override
    {
        ++calls, sum += double(g.frontToothCount + g.rearToothCount + g.frontNumber + g.rearNumber), add(g.timestamp);
    }
};

// What one pass over the bytes came to. Two passes agree when status, error and hash are equal, so
// no list of messages has to be kept.
struct ByteRun {
    FitDecodeStatus status = FitDecodeStatus::Continue;
    KesaFitDecoderError error = KesaFitDecoderError::None;
    uint64_t hash = 14695981039346656037ull; // of the global numbers and records of the messages
};

// Feeds the bytes to a fresh decoder state in pieces of the given length and hashes each message
// as it is reported. The last piece may be shorter: 12 bytes in pieces of 5 go in as 5, 5 and 2.
ByteRun runBytes(const uint8_t* data, size_t size, KesaFitDecoderMode mode, size_t piece, bool readHeader = true)
{
    KesaFitDecoderState state;
    KesaFitDecoderReset(state, readHeader, mode);
    ByteRun run;
    // Multiplying after each exclusive-or makes the hash depend on the order of the bytes, so the
    // same messages in another order give another hash.
    const auto mix = [&](uint8_t b) { run.hash = (run.hash ^ b) * 1099511628211ull; };
    // The second condition lets empty input through once, so the decoder is still called, with
    // zero bytes, and its status is recorded.
    for (size_t start = 0; start < size || start == 0; start += piece) {
        const size_t n = std::min(piece, size - start);
        // Each call gets the same pointer and length until the piece is used up; the position
        // within it is carried by the state, which must therefore not be reset between messages.
        while ((run.status = KesaFitDecoderRead(state, data + start, n)) == FitDecodeStatus::MessageReady) {
            const KesaFitMessageDefinition* entry = KesaFitDecoderMessageDefinition(state);
            if (!entry) std::abort(); // only known messages are reported
            mix(uint8_t(entry->globalMessageNumber));
            // The record lies in the state's own buffer, so it is hashed before the next read can
            // replace it.
            for (size_t i = 0; i < entry->recordSize; ++i) mix(state.messageBuffer[i]);
        }
        // Continue asks for the next piece; any other status is final, and the bytes after it are
        // not fed.
        if (run.status != FitDecodeStatus::Continue || size == 0) break;
    }
    run.error = state.error;
    return run;
}

// Aborts in every build, unlike assert, so the fuzzer sees a failed comparison as a crash.
void check(bool condition)
{
    if (!condition) std::abort();
}

// Decodes through the delegate interface and holds the answer against a byte-level run over the
// same bytes, which the caller must supply as the reference.
void decodeWhole(const QByteArray& bytes, const ByteRun& reference)
{
    // Declared before the decoder, which holds a pointer to it, so that it is destroyed after it.
    TouchingDelegate delegate;
    GarminFitDecoder decoder;
    decoder.setDelegate(&delegate);
    platform::Error error;
    const bool decoded = decoder.decodeData(bytes, &error);
    // Only EndOfFile counts as success: input that stops early leaves the run at Continue, and
    // decodeData must refuse it.
    check(decoded == (reference.status == FitDecodeStatus::EndOfFile));
    check(decoded || (error.isSet() && !error.text.isEmpty()));
    platform::Error checked;
    check(GarminFitDecoder::checkData(bytes, &checked) == decoded);
    // Compared after success too, when both errors must likewise be the same.
    check(checked.code == error.code && checked.text == error.text);
    (void)GarminFitDecoder::isValidFitData(bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ByteRun whole = runBytes(data, size, KesaFitDecoderMode::Decode, size ? size : 1);
    // The piece length, 1 to 13, comes from the last input byte, so a failing input fails the same
    // way when replayed: a last byte of 30 gives 30 % 13 = 4, hence pieces of 5.
    const ByteRun pieces = runBytes(data, size, KesaFitDecoderMode::Decode, 1 + (size ? data[size - 1] % 13 : 0));
    check(pieces.status == whole.status && pieces.error == whole.error && pieces.hash == whole.hash);
    // The checking pass is held to the status and error alone; its hash is not compared.
    const ByteRun checked = runBytes(data, size, KesaFitDecoderMode::Check, size ? size : 1);
    check(checked.status == whole.status && checked.error == whole.error);
    // DecodeChecked is meant for bytes that have passed the check, so it runs only after a
    // complete decode.
    if (whole.status == FitDecodeStatus::EndOfFile)
        check(runBytes(data, size, KesaFitDecoderMode::DecodeChecked, 5).hash == whole.hash);
    // Records alone, without header and CRC.
    (void)runBytes(data, size, KesaFitDecoderMode::Decode, size ? size : 1, false);
    decodeWhole(fuzzsupport::bytes(data, size), whole);

    // The same bytes with the header's data size and the CRC made to fit.
    if (const auto repaired = fuzzsupport::fitWithRepairedSizeAndCRC(data, size)) {
        // The repaired bytes get a reference run of their own, since they may decode where the
        // original stopped. The input's size is used for them, so the repair must keep the length.
        const ByteRun run = runBytes(repaired->data(), size, KesaFitDecoderMode::Decode, size);
        decodeWhole(fuzzsupport::bytes(repaired->data(), size), run);
    }
    return 0;
}
