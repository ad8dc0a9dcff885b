#include "BRFramework/BRFileWrapperPaths.h"
#include "BRFramework/BRArchivedFileWrappers.h"

#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

class Part : public Object {
public:
    QString title;
    const char* className() const override { return "BRTestPackagePart"; }
    void encodeWithCoder(KeyedArchiver& coder) const { coder.encodeObject(title, u"title"); }
    bool initWithCoder(KeyedUnarchiver& coder)
    {
        title = coder.decodeObjectOfClass("NSString", u"title").toString();
        return true;
    }
};

class Unarchivable : public Object {
public:
    const char* className() const override { return "BRTestUnarchivable"; }
};

void registerPart()
{
    static std::once_flag once;
    std::call_once(once, [] { ArchiveClassRegistry::registerClass<Part>("BRTestPackagePart"); });
}

Value samplePart(const QString& title)
{
    registerPart();
    auto part = std::make_shared<Part>();
    part->title = title;
    return Value(ObjectPtr(part));
}

// root/a/b/c and root/a/x
FileWrapperPtr sampleTree()
{
    FileWrapperPtr root = FileWrapper::directoryWithFileWrappers();
    FileWrapperPtr b = makeSubWrappersWithPath(root, {"a", "b"});
    b->addRegularFile("c", "c");
    makeSubWrappersWithPath(root, {"a"})->addRegularFile("x", "x");
    return root;
}

QStringList namesOf(const FileWrapperPtr& directory)
{
    QStringList names;
    for (const auto& [name, child] : directory->fileWrappers()) names << name;
    return names;
}

} // namespace

TEST(BRFileWrapperArchiving, RoundTripUnderTheKey)
{
    const Value object = samplePart("Morning run");
    FileWrapperPtr wrapper = fileWrapperByArchivingUsingKey(object, "activity", BRPropertyListBinaryFormat, "0001.activity");
    ASSERT_TRUE(wrapper);
    EXPECT_TRUE(wrapper->isRegularFile());
    EXPECT_EQ(wrapper->preferredFilename(), "0001.activity");
    EXPECT_TRUE(wrapper->regularFileContents()->startsWith("bplist00"));

    Error error;
    Value decoded = objectByDecodingArchiveInFileWrapper(wrapper, "activity", {"BRTestPackagePart"}, &error);
    ASSERT_TRUE(decoded.toObject<Part>());
    EXPECT_EQ(decoded.toObject<Part>()->title, "Morning run");
    EXPECT_FALSE(error.isSet());

    // Another key: nothing, and no fault.
    EXPECT_TRUE(objectByDecodingArchiveInFileWrapper(wrapper, "core", {"BRTestPackagePart"}, &error).isNull());
    EXPECT_FALSE(error.isSet());

    // Plain values, found through the folder that holds them, also after a save and a fresh read.
    const Value ids(ValueArray{Value("a1"), Value("b2")});
    FileWrapperPtr package = FileWrapper::directoryWithFileWrappers();
    ASSERT_TRUE(addFileWrapperReplacingExistingWrapper(
        package, fileWrapperByArchivingUsingKey(ids, "activityIds", BRPropertyListBinaryFormat, "activityIds")));
    const QString path = testsupport::temporaryFolder() + "/doc.package";
    ASSERT_TRUE(package->write(path, &error)) << error.description().toStdString();
    FileWrapperPtr reread = FileWrapper::fromPath(path, &error);
    ASSERT_TRUE(reread);
    EXPECT_EQ(objectByDecodingArchiveContainedInDirectoryWrapper(reread, "activityIds", "activityIds", {"NSArray", "NSString"}), ids);
}

TEST(BRFileWrapperArchiving, DecodingFaultsGiveNothingAndAnError)
{
    registerPart();
    FileWrapperPtr good = fileWrapperByArchivingUsingKey(samplePart("x"), "core", BRPropertyListBinaryFormat, "core");
    FileWrapperPtr folder = FileWrapper::directoryWithFileWrappers({{"core", good}});
    struct Case {
        const char* what;
        FileWrapperPtr wrapper;
        std::vector<const char*> classes;
        long long code; // 0: any code
    };
    const Case cases[] = {
        {"no wrapper", nullptr, {"BRTestPackagePart"}, kFileReadUnknownError},
        {"a folder", folder, {"BRTestPackagePart"}, kFileReadUnknownError},
        {"not an archive", FileWrapper::regularFileWithContents("hello, world"), {"BRTestPackagePart"}, 0},
        {"truncated archive", FileWrapper::regularFileWithContents(good->regularFileContents()->left(40)),
         {"BRTestPackagePart"}, 0},
        {"class not accepted", good, {"NSString"}, 0},
    };
    for (const Case& c : cases) {
        Error error;
        EXPECT_TRUE(objectByDecodingArchiveInFileWrapper(c.wrapper, "core", c.classes, &error).isNull()) << c.what;
        EXPECT_TRUE(error.isSet()) << c.what;
        if (c.code) {
            EXPECT_EQ(error.code, c.code) << c.what;
        }
    }

    Error error;
    EXPECT_TRUE(objectByDecodingArchiveContainedInDirectoryWrapper(folder, "missing", "core", {"NSObject"}, &error).isNull());
    EXPECT_EQ(error.code, kFileReadNoSuchFileError);
    EXPECT_FALSE(objectByDecodingArchiveContainedInDirectoryWrapper(folder, "core", "core", {"NSObject"}).isNull());
}

TEST(BRFileWrapperArchiving, ArchivingRefusesWhatCannotBeWritten)
{
    FileWrapperPtr wrapper;
    EXPECT_DEBUG_DEATH(wrapper = fileWrapperByArchivingUsingKey(Value(ObjectPtr(std::make_shared<Unarchivable>())),
                                                                "core", BRPropertyListBinaryFormat, "core"),
                       "NSCoding");
    EXPECT_FALSE(wrapper);
    EXPECT_DEBUG_DEATH(wrapper = fileWrapperByArchivingUsingKey(Value("text"), "core", BRPropertyListXMLFormat, "core"),
                       "outputFormat");
    EXPECT_FALSE(wrapper);
}

TEST(BRFileWrapperPaths, MakeAndFollowPaths)
{
    FileWrapperPtr root = FileWrapper::directoryWithFileWrappers();
    EXPECT_EQ(makeSubWrappersWithPath(root, {}), root);
    FileWrapperPtr b = makeSubWrappersWithPath(root, {"a", "b"});
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->isDirectory());
    EXPECT_EQ(b->preferredFilename(), "b");
    EXPECT_EQ(makeSubWrappersWithPath(root, {"a", "b"}), b); // made once
    EXPECT_EQ(namesOf(root), QStringList{"a"});

    auto along = subWrappersWithPath(root, {"a", "b"});
    ASSERT_TRUE(along);
    ASSERT_EQ(along->size(), 2u);
    EXPECT_EQ(along->at(0), root->fileWrapperNamed("a"));
    EXPECT_EQ(along->at(1), b);
    auto withSelf = subWrappersWithPath(root, {"a", "b"}, true);
    ASSERT_EQ(withSelf->size(), 3u);
    EXPECT_EQ(withSelf->front(), root);

    EXPECT_TRUE(subWrappersWithPath(root, {})->empty());
    EXPECT_EQ(*subWrappersWithPath(root, {}, true), std::vector<FileWrapperPtr>{root});
    EXPECT_FALSE(subWrappersWithPath(root, {"a", "missing", "b"}));
    EXPECT_FALSE(subWrappersWithPath(root, {"a", "b", "deeper"}));

    // Bad names and paths through a regular file make nothing.
    Error error;
    EXPECT_FALSE(makeSubWrappersWithPath(root, {"a", ".."}, &error));
    EXPECT_EQ(error.code, kFileWriteInvalidFileNameError);
    b->addRegularFile("file", "f");
    EXPECT_FALSE(makeSubWrappersWithPath(root, {"a", "b", "f", "below"}));
    EXPECT_TRUE(b->fileWrapperNamed("f")->isRegularFile());
}

TEST(BRFileWrapperPaths, RemoveOnPathPrunesEmptyFolders)
{
    struct Case {
        QStringList path;
        bool removed;
        QStringList rootAfter, aAfter; // names left in root and in root/a
    };
    const Case cases[] = {
        {{"a", "b", "c"}, true, {"a"}, {"x"}},       // c goes, b became empty and goes, a keeps x
        {{"a", "x"}, true, {"a"}, {"b"}},            // one file of a still full folder
        {{"a"}, true, {}, {}},                        // the whole subtree
        {{"a", "missing", "c"}, false, {"a"}, {"b", "x"}},
        {{}, false, {"a"}, {"b", "x"}},
    };
    for (const Case& c : cases) {
        FileWrapperPtr root = sampleTree();
        EXPECT_EQ(removeWrapperOnPath(root, c.path), c.removed) << c.path.join('/').toStdString();
        EXPECT_EQ(namesOf(root), c.rootAfter) << c.path.join('/').toStdString();
        if (FileWrapperPtr a = root->fileWrapperNamed("a")) {
            EXPECT_EQ(namesOf(a), c.aAfter);
        }
    }

    // The last file of a chain takes every folder of the chain with it, never the receiver.
    FileWrapperPtr root = FileWrapper::directoryWithFileWrappers();
    makeSubWrappersWithPath(root, {"p", "q"})->addRegularFile("r", "r");
    EXPECT_TRUE(removeWrapperOnPath(root, {"p", "q", "r"}));
    EXPECT_TRUE(root->fileWrappers().empty());
}

TEST(BRFileWrapperPaths, AddReplacingKeepsTheName)
{
    FileWrapperPtr root = FileWrapper::directoryWithFileWrappers();
    FileWrapperPtr first = FileWrapper::regularFileWithContents("1");
    first->setPreferredFilename("core");
    FileWrapperPtr second = FileWrapper::regularFileWithContents("2");
    second->setPreferredFilename("core");

    ASSERT_TRUE(addFileWrapperReplacingExistingWrapper(root, first));
    ASSERT_TRUE(addFileWrapperReplacingExistingWrapper(root, first)); // already there: nothing happens
    ASSERT_TRUE(addFileWrapperReplacingExistingWrapper(root, second));
    EXPECT_EQ(namesOf(root), QStringList{"core"}); // no "core 2"
    EXPECT_EQ(root->fileWrapperNamed("core"), second);
    EXPECT_EQ(second->filename(), "core");

    Error error;
    EXPECT_FALSE(addFileWrapperReplacingExistingWrapper(first, second, &error)); // a file holds nothing
    FileWrapperPtr unnamed = FileWrapper::regularFileWithContents("3");
    EXPECT_FALSE(addFileWrapperReplacingExistingWrapper(root, unnamed, &error));
    EXPECT_EQ(namesOf(root), QStringList{"core"});
}
