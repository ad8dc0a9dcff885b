#pragma once

#include "BRFramework/BRXMLDocument.h"

#include <QByteArray>
#include <optional>
#include <span>
#include <string_view>

class KesaImportSink;
class KesaXMLChunks;

// The XML side of import: the bytes of a file or download are parsed into the read-only element
// tree (BRXMLDocument), the name of the root element picks the format, and that format's reader
// gets the element it starts from. Every XML format the importer knows comes through here.
//
// Re-rooting: a file that begins with an XML declaration is wrapped in an artificial root element
// "fixroot" (inserted right before its first element), so that files made of several top-level
// elements are read whole; the tree itself only reaches the first top-level element. A file that
// is re-rooted is dispatched on the first child of "fixroot", so the wrapper is invisible to the
// readers that do not look for it.
//
// Adding a reader of a new root element:
//   1. Write the reader as one class in this folder (e.g. KesaFitlogReader.h/.cpp) that takes the
//      sink and the element it starts from, builds ImportedActivity values and hands them over.
//   2. Write a dispatch function in KesaXMLImport.cpp next to the others: it locates the starting
//      element(s) from KesaXMLRoots (paths of findNodeWithPath), calls the reader and answers true
//      when the format was recognised (the reader's answer where the format says so).
//   3. Put that function into the root's row of kXMLRootReaders (rows whose reader is not built
//      yet hold nullptr and answer false).
//
// Large files: a GPX or TCX file with a declaration is parsed in chunks on several threads
// (KesaXMLChunks, cut before track points or laps): its reader is handed the skeleton and the
// chunks, and takes the chunks' elements where they join the skeleton. Whenever the chunks are
// not all read (the file is not of that simple shape) the whole file is read as any other.
//
// Threads: a document, its tree and every element handle live for one importXMLData call on the
// import thread; readers keep no handle beyond their call.
class KesaXMLImport {
public:
    // What a root reader is handed: the root element whose name chose it, and the document's own
    // root element: "fixroot" when the bytes were re-rooted, else the same element as root.
    struct Roots {
        BRXMLElement root;
        BRXMLElement documentRoot;
        bool usingFixRoot = false;
        // The chunks of a file parsed in chunks, or nullptr. A reader that does not read them all
        // hands nothing to the sink: the whole file is then read again.
        KesaXMLChunks* chunks = nullptr;
    };
    // Locates its starting element(s) and reads them; true when the format was recognised.
    using RootReader = bool (*)(KesaImportSink& sink, const Roots& roots);
    struct RootEntry {
        std::string_view rootName;
        RootReader read; // nullptr: the format is known but not read (answers false)
    };
    // Every root element name of a known format, with its reader.
    static std::span<const RootEntry> rootReaders();

    // Parses the bytes (re-rooted when they begin with a declaration) and dispatches them; true
    // when a known format was recognised. Bytes that are not XML log "Error in XML document: ..."
    // and answer false.
    static bool importXMLData(KesaImportSink& sink, const QByteArray& data);
    // The same with GPX and TCX files cut into chunks of about chunkBytes (0: never cut);
    // *readInChunks tells whether the file was read so (not read again whole).
    static bool importXMLData(KesaImportSink& sink, const QByteArray& data, qsizetype chunkBytes,
                              bool* readInChunks = nullptr);
    static constexpr qsizetype kChunkBytes = 256 * 1024;
    // The element name a file of this root element is cut before; empty for a file not cut.
    static std::string_view chunkElementName(std::string_view rootName);
    // Dispatches a parsed document by its root element's name.
    static bool importXMLDocument(KesaImportSink& sink, const BRXMLDocument& document, bool usingFixRoot);
    // The element the dispatch looks at: the document's root, or, when re-rooted, its first child.
    static BRXMLElement rootElementInDocument(const BRXMLDocument& document, bool usingFixRoot);

    // The number of bytes before the first element after an XML declaration, for data of at least
    // 81 bytes whose declaration and first element start early (the element at offset 73 at the
    // latest); comments and document types between them are passed over. Nothing otherwise.
    static std::optional<qsizetype> rangeOfXMLHeaderInData(const QByteArray& data);
    // The bytes with "<fixroot>" inserted before the first element and "</fixroot>" appended; a
    // null array when the header range was not found.
    static QByteArray rerootXMLData(const QByteArray& data);

    static constexpr std::string_view kFixRootElementName = "fixroot";

private:
    static bool dispatch(KesaImportSink& sink, const BRXMLDocument& document, bool usingFixRoot, KesaXMLChunks* chunks);
};
