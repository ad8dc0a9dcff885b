#pragma once

#include "BRFramework/BRXMLDocument.h"
#include "platform/foundation/dispatch/BlockWorkers.h"

#include <QByteArray>
#include <atomic>
#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

// A large file parsed in pieces on several threads, so that its import is not held to one
// thread's parse of the whole tree.
//
// The file is cut right before start tags of one element name (a track point, a lap), a cut about
// every pieceBytes. The bytes between the first and the last cut are the pieces, each parsed on
// its own as a run of sibling elements; the rest (the file up to the first cut and from the last
// cut on, re-rooted as the whole file would be) is the skeleton, parsed first. The pieces'
// top-level elements stand, in their order, right before the skeleton's element at the first cut
// (the join): skeleton and pieces together are the whole file's tree, and a reader that walks the
// join's siblings takes the pieces' elements at the join.
//
// Why that is the whole file's tree: an element starting at the join shows the parser was outside
// any markup there with some elements open, so the whole file's parse reaches the first piece in
// that state; a piece that parses alone as whole elements, with nothing but elements at its top
// level, leaves the state as it found it; so the whole parse reaches the last cut as the skeleton
// does, and goes on from the same bytes. The cuts come from a plain search, so one may fall inside
// a comment, CDATA section, processing instruction or attribute value: the piece holding the
// start of that markup then ends inside it and does not parse. A piece is refused too when it holds
// a NUL byte (the parser ends the text there) or markup beginning "<!" other than a comment or
// CDATA section (a document type inside an element is an error a piece alone does not see). Other
// encodings than UTF-8 are left to the whole-file path (the skeleton's join is then not found in
// its bytes).
//
// A reader handed pieces first checks that the join is among the elements it walks before it
// hands anything to the sink, calls readPieces when its walk comes to the join, and hands nothing
// to the sink once a piece is refused; the import then reads the whole file instead (consumed()
// tells whether the pieces were all read).
//
// Threads: made and used on the import thread; readPieces parses and reads the pieces on the
// process's block helpers too. The skeleton, the pieces and every element handle into them live as
// long as this object.
class KesaXMLPieces {
public:
    // The pieces of data cut before start tags named cutName, about pieceBytes apart, and the
    // skeleton wrapped in an element named wrapperName inserted at headerEnd (the offset of the
    // first element after the declaration); nullptr when there is no piece, the skeleton does not
    // parse or its join is not found.
    static std::unique_ptr<KesaXMLPieces> make(const QByteArray& data, qsizetype headerEnd, std::string_view wrapperName,
                                               std::string_view cutName, qsizetype pieceBytes);

    const BRXMLDocument& skeleton() const { return m_skeleton; }
    // The skeleton's element the pieces' elements stand before.
    BRXMLElement joinElement() const { return m_join; }
    std::size_t pieceCount() const { return m_pieces.size(); }
    // The bytes of all pieces together.
    std::size_t byteCount() const { return std::size_t(m_lastCut - m_firstCut); }

    // Cuts and parses every piece, on the calling thread and the block helpers, calls
    // read(piece, first, bytes) for each on the thread that parsed it (first: the piece's first
    // top-level element, whose siblings are the rest, null for a piece without bytes; bytes: the
    // piece's size) and consume(piece, first) on the calling thread in the pieces' order, each as
    // soon as it and those before it are read. read runs for different pieces at once and must be
    // safe so. A refused piece and the pieces after it are not consumed; false then.
    template <class Read, class Consume> bool readPieces(Read&& read, Consume&& consume)
    {
        bool refused = false;
        // Once a piece is refused the file is read whole: the pieces not yet begun are left.
        std::atomic<bool> anyRefused = false;
        platform::runBlocksOnHelpersInOrder(
            m_pieces.size(), kMaximumHelpers,
            [&](std::size_t piece) {
                if (anyRefused.load(std::memory_order_relaxed)) return;
                if (parsePiece(piece))
                    read(piece, m_pieces[piece].document.firstFragmentElement(),
                         std::size_t(m_pieces[piece].end - m_pieces[piece].begin));
                else
                    anyRefused.store(true, std::memory_order_relaxed);
            },
            [&](std::size_t piece) {
                refused = refused || !m_pieces[piece].usable;
                if (!refused) consume(piece, m_pieces[piece].document.firstFragmentElement());
            });
        m_consumed = !refused;
        return m_consumed;
    }
    // readPieces ran and consumed every piece.
    bool consumed() const { return m_consumed; }
    // The first top-level element of the first piece (after readPieces), or null.
    BRXMLElement firstPieceElement() const
    {
        return m_pieces.empty() ? BRXMLElement() : m_pieces.front().document.firstFragmentElement();
    }

private:
    struct Piece {
        qsizetype begin = 0, end = 0;
        BRXMLDocument document;
        bool usable = false;
    };
    static constexpr std::size_t kMaximumHelpers = 3;

    // The offset piece `piece` begins at: the first cut at or after its share of the bytes between
    // the first and the last cut (the last cut when there is none before it). Found once and kept
    // (the piece before ends there); any thread.
    qsizetype pieceBegin(std::size_t piece);
    // Cuts and parses one piece; true when it is usable.
    bool parsePiece(std::size_t piece);

    QByteArray m_data;
    QByteArray m_opening; // "<" and the cut name
    qsizetype m_firstCut = 0, m_lastCut = 0, m_pieceBytes = 0;
    BRXMLDocument m_skeleton;
    BRXMLElement m_join;
    std::vector<Piece> m_pieces;
    // pieceBegin of every piece and of the end, -1 until found.
    std::unique_ptr<std::atomic<qsizetype>[]> m_begins;
    bool m_consumed = false;
};
