#include "src/core/import/xml/KesaXMLChunks.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// The first occurrence of needle (two bytes or more) lying wholly in [begin, end), or nullptr.
// A cut is searched from its chunk's share of the bytes to the next start tag, often a large part
// of a chunk (laps are far apart), so the search is a share of every thread's work: with SSE2 the
// pairs of bytes that open the needle are found sixteen at a time (memmem took about four
// instructions a byte), and only those are compared further.
const char* findBytes(const char* begin, const char* end, std::string_view needle)
{
    const std::size_t n = needle.size();
    if (end - begin < std::ptrdiff_t(n)) return nullptr;
    const char* const last = end - n; // the last possible start
    const char* at = begin;
#ifdef __SSE2__
    const __m128i first = _mm_set1_epi8(needle[0]), second = _mm_set1_epi8(needle[1]);
    for (; end - at >= 17; at += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, second))));
        while (mask) {
            const char* candidate = at + __builtin_ctz(mask);
            if (candidate > last) return nullptr;
            if (std::memcmp(candidate + 2, needle.data() + 2, n - 2) == 0) return candidate;
            mask &= mask - 1;
        }
    }
#endif
    for (; at <= last; ++at)
        if (std::memcmp(at, needle.data(), n) == 0) return at;
    return nullptr;
}

bool endsTagName(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '/' || c == '>';
}

// The offset of the first "<" + name that begins a tag of that name at or after `from` and before
// `limit`; -1 when there is none.
qsizetype nextStartTag(const QByteArray& data, qsizetype from, qsizetype limit, const QByteArray& opening)
{
    const char* bytes = data.constData();
    const qsizetype size = data.size();
    limit = std::min(limit, size);
    while (from < limit) {
        // The tag must begin before limit; the byte after its name may lie at or after it.
        const qsizetype span = std::min(limit - 1 + opening.size() + 1, size) - from;
        const char* found = findBytes(bytes + from, bytes + from + span,
                                      std::string_view(opening.constData(), size_t(opening.size())));
        if (!found) return -1;
        const qsizetype at = found - bytes;
        if (at >= limit) return -1;
        const qsizetype after = at + opening.size();
        if (after < size && endsTagName(bytes[after])) return at;
        from = at + 1;
    }
    return -1;
}

// Markup beginning "<!" that is neither a comment nor a CDATA section (a document type, an entity
// or anything the parser refuses), or a "<!" too near the end to tell.
bool holdsOtherExclamationMarkup(const char* bytes, std::size_t size)
{
    static constexpr std::string_view kComment = "--", kCData = "[CDATA[";
    for (const char* at = bytes; (at = static_cast<const char*>(std::memchr(at, '!', size_t(bytes + size - at))));
         ++at) {
        if (at == bytes || at[-1] != '<') continue;
        const std::string_view rest(at + 1, size_t(bytes + size - at - 1));
        if (!rest.starts_with(kComment) && !rest.starts_with(kCData)) return true;
    }
    return false;
}

} // namespace

std::unique_ptr<KesaXMLChunks> KesaXMLChunks::make(const QByteArray& data, qsizetype headerEnd,
                                                   std::string_view wrapperName, std::string_view cutName,
                                                   qsizetype chunkBytes)
{
    const qsizetype size = data.size();
    if (headerEnd < 0 || headerEnd >= size || chunkBytes <= 0 || cutName.empty()) return nullptr;
    const QByteArray opening = '<' + QByteArray(cutName.data(), qsizetype(cutName.size()));
    const qsizetype firstCut = nextStartTag(data, headerEnd + 1, size, opening);
    if (firstCut < 0) return nullptr;
    // The last cut is the first one in the last quarter chunk that has one, so the skeleton's tail
    // stays short; the cuts between are found by the threads that parse the chunks.
    const qsizetype window = std::max<qsizetype>(chunkBytes / 4, 1);
    qsizetype lastCut = -1;
    for (qsizetype end = size; lastCut < 0 && end > firstCut + 1; end -= window)
        lastCut = nextStartTag(data, std::max(firstCut + 1, end - window), end, opening);
    if (lastCut < 0) return nullptr;

    auto chunks = std::unique_ptr<KesaXMLChunks>(new KesaXMLChunks);
    chunks->m_data = data;
    chunks->m_opening = opening;
    chunks->m_firstCut = firstCut;
    chunks->m_lastCut = lastCut;
    chunks->m_chunkBytes = chunkBytes;
    const QByteArray wrapper(wrapperName.data(), qsizetype(wrapperName.size()));
    QByteArray skeleton;
    skeleton.reserve(firstCut + (size - lastCut) + 2 * wrapper.size() + 5);
    skeleton.append(data.constData(), headerEnd).append('<').append(wrapper).append('>');
    skeleton.append(data.constData() + headerEnd, firstCut - headerEnd);
    const qsizetype join = skeleton.size();
    skeleton.append(data.constData() + lastCut, size - lastCut).append("</").append(wrapper).append('>');
    chunks->m_skeleton = BRXMLDocument::initWithOwnedData(std::move(skeleton));
    chunks->m_join = chunks->m_skeleton.elementStartingAt(join);
    if (!chunks->m_join) return nullptr;
    chunks->m_chunks.resize(size_t((lastCut - firstCut + chunkBytes - 1) / chunkBytes));
    chunks->m_begins = std::make_unique<std::atomic<qsizetype>[]>(chunks->m_chunks.size() + 1);
    for (std::size_t chunk = 0; chunk <= chunks->m_chunks.size(); ++chunk)
        chunks->m_begins[chunk].store(-1, std::memory_order_relaxed);
    return chunks;
}

qsizetype KesaXMLChunks::chunkBegin(std::size_t chunk)
{
    if (chunk == 0) return m_firstCut;
    if (chunk >= m_chunks.size()) return m_lastCut;
    // Every thread that searches finds the same cut, so a value found by another is as good.
    const qsizetype known = m_begins[chunk].load(std::memory_order_relaxed);
    if (known >= 0) return known;
    const qsizetype cut = nextStartTag(m_data, m_firstCut + qsizetype(chunk) * m_chunkBytes, m_lastCut, m_opening);
    const qsizetype begin = cut < 0 ? m_lastCut : cut;
    m_begins[chunk].store(begin, std::memory_order_relaxed);
    return begin;
}

bool KesaXMLChunks::parseChunk(std::size_t index)
{
    Chunk& chunk = m_chunks[index];
    // The end first: the chunks are begun in order, so the chunk before has most likely found
    // this one's beginning (its own end) by now, and a cut is searched once, not twice.
    chunk.end = chunkBegin(index + 1);
    chunk.begin = chunkBegin(index);
    const char* bytes = m_data.constData() + chunk.begin;
    const std::size_t size = std::size_t(chunk.end - chunk.begin);
    if (size == 0) return chunk.usable = true; // no cut in its share: nothing of its own
    if (std::memchr(bytes, 0, size) || holdsOtherExclamationMarkup(bytes, size)) return false;
    chunk.document = BRXMLDocument::initWithFragment(bytes, size);
    return chunk.usable = bool(chunk.document.firstFragmentElement());
}
