#pragma once

#include "BRFramework/BRXMLDocument.h"
#include "platform/foundation/dispatch/BlockWorkers.h"

#include <QByteArray>
#include <atomic>
#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

// A large file parsed in chunks on several threads, so that its import is not held to one
// thread's parse of the whole tree.
//
// The file is cut right before start tags of one element name (a track point, a lap), a cut about
// every chunkBytes. The bytes between the first and the last cut are the chunks, each parsed on
// its own as a run of sibling elements; the rest (the file up to the first cut and from the last
// cut on, re-rooted as the whole file would be) is the skeleton, parsed first. The chunks'
// top-level elements stand, in their order, right before the skeleton's element at the first cut
// (the join): skeleton and chunks together are the whole file's tree, and a reader that walks the
// join's siblings takes the chunks' elements at the join.
//
// Why that is the whole file's tree: an element starting at the join shows the parser was outside
// any markup there with some elements open, so the whole file's parse reaches the first chunk in
// that state; a chunk that parses alone as whole elements, with nothing but elements at its top
// level, leaves the state as it found it; so the whole parse reaches the last cut as the skeleton
// does, and goes on from the same bytes. The cuts come from a plain search, so one may fall inside
// a comment, CDATA section, processing instruction or attribute value: the chunk holding the
// start of that markup then ends inside it and does not parse. A chunk is refused too when it holds
// a NUL byte (the parser ends the text there) or markup beginning "<!" other than a comment or
// CDATA section (a document type inside an element is an error a chunk alone does not see). Other
// encodings than UTF-8 are left to the whole-file path (the skeleton's join is then not found in
// its bytes).
//
// A reader handed chunks first checks that the join is among the elements it walks before it
// hands anything to the sink, calls readChunks when its walk comes to the join, and hands nothing
// to the sink once a chunk is refused; the import then reads the whole file instead (consumed()
// tells whether the chunks were all read).
//
// Threads: made and used on the import thread; readChunks parses and reads the chunks on the
// process's block helpers too. The skeleton, the chunks and every element handle into them live as
// long as this object, a chunk given back by releaseChunk excepted.
class KesaXMLChunks {
public:
    // The chunks of data cut before start tags named cutName, about chunkBytes apart, and the
    // skeleton wrapped in an element named wrapperName inserted at headerEnd (the offset of the
    // first element after the declaration); nullptr when there is no chunk, the skeleton does not
    // parse or its join is not found.
    static std::unique_ptr<KesaXMLChunks> make(const QByteArray& data, qsizetype headerEnd, std::string_view wrapperName,
                                               std::string_view cutName, qsizetype chunkBytes);

    const BRXMLDocument& skeleton() const { return m_skeleton; }
    // The skeleton's element the chunks' elements stand before.
    BRXMLElement joinElement() const { return m_join; }
    std::size_t chunkCount() const { return m_chunks.size(); }
    // The bytes of all chunks together.
    std::size_t byteCount() const { return std::size_t(m_lastCut - m_firstCut); }

    // Cuts and parses every chunk, on the calling thread and the block helpers, calls
    // read(chunk, first, bytes) for each on the thread that parsed it (first: the chunk's first
    // top-level element, whose siblings are the rest, null for a chunk without bytes; bytes: the
    // chunk's size) and consume(chunk, first) on the calling thread in the chunks' order, each as
    // soon as it and those before it are read. read runs for different chunks at once and must be
    // safe so. A refused chunk and the chunks after it are not consumed; false then.
    template <class Read, class Consume> bool readChunks(Read&& read, Consume&& consume)
    {
        bool refused = false;
        // Once a chunk is refused the file is read whole: the chunks not yet begun are left.
        std::atomic<bool> anyRefused = false;
        platform::runBlocksOnHelpersInOrder(
            m_chunks.size(), kMaximumHelpers,
            [&](std::size_t chunk) {
                if (anyRefused.load(std::memory_order_relaxed)) return;
                if (parseChunk(chunk))
                    read(chunk, m_chunks[chunk].document.firstFragmentElement(),
                         std::size_t(m_chunks[chunk].end - m_chunks[chunk].begin));
                else
                    anyRefused.store(true, std::memory_order_relaxed);
            },
            [&](std::size_t chunk) {
                refused = refused || !m_chunks[chunk].usable;
                if (!refused) consume(chunk, m_chunks[chunk].document.firstFragmentElement());
            });
        m_consumed = !refused;
        return m_consumed;
    }
    // Gives back the tree of a chunk whose consume has taken all it needs (inside or after that
    // call): the next chunks parsed reuse its memory instead of faulting in fresh pages. Every
    // element handle into the chunk is void afterwards (firstChunkElement() too, for the first).
    void releaseChunk(std::size_t chunk) { m_chunks[chunk].document = BRXMLDocument(); }
    // readChunks ran and consumed every chunk.
    bool consumed() const { return m_consumed; }
    // The first top-level element of the first chunk (after readChunks), or null.
    BRXMLElement firstChunkElement() const
    {
        return m_chunks.empty() ? BRXMLElement() : m_chunks.front().document.firstFragmentElement();
    }

private:
    struct Chunk {
        qsizetype begin = 0, end = 0;
        BRXMLDocument document;
        bool usable = false;
    };
    static constexpr std::size_t kMaximumHelpers = 3;

    // The offset chunk `chunk` begins at: the first cut at or after its share of the bytes between
    // the first and the last cut (the last cut when there is none before it). Found once and kept
    // (the chunk before ends there); any thread.
    qsizetype chunkBegin(std::size_t chunk);
    // Cuts and parses one chunk; true when it is usable.
    bool parseChunk(std::size_t chunk);

    QByteArray m_data;
    QByteArray m_opening; // "<" and the cut name
    qsizetype m_firstCut = 0, m_lastCut = 0, m_chunkBytes = 0;
    BRXMLDocument m_skeleton;
    BRXMLElement m_join;
    std::vector<Chunk> m_chunks;
    // chunkBegin of every chunk and of the end, -1 until found.
    std::unique_ptr<std::atomic<qsizetype>[]> m_begins;
    bool m_consumed = false;
};
