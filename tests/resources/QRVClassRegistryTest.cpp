/*
 * Checks that the class registry makes objects from a class word and reads them from a compiled
 * file. The first tests register creators and look at the type and code of what comes back. The
 * later ones build a file of good and bad records, and count live objects to show that a record
 * which is not handed out is deleted. As the registry outlasts each test, a registration made in
 * one test is still there in the next.
 */
#include "resources/QRVClassRegistry.h"
#include "resources/RegisteredInObjectLibrary.h"

#include "qrvfile/BuiltFile.h"
#include "qrvfile/QRVFieldReader.h"
#include "qrvfile/QRVFileDataObject.h"
#include "qrvfile/QRVFileFolderGuard.h"
#include "qrvfile/QRVFileObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// The registry lives for the whole program, so every test uses class codes of its own.
QRVClassRegistry& Registry() {
    return QRVClassRegistry::GetInstance();
}

uint32_t Word(int16_t category, int16_t kind) {
    // The object number has no part in the class word, so 0 will do. Category 1 and kind 17 give
    // 17 * 65536 + 1.
    return QRVObjectCode(category, kind, 0).GetClassWord();
}

// This type and the next differ in nothing but their type, which lets a dynamic_cast tell which
// creator was called.
struct Picture : QRVFileObject {
    using QRVFileObject::QRVFileObject;
};
struct OtherPicture : QRVFileObject {
    using QRVFileObject::QRVFileObject;
};

// Nothing in this file registers the class. It is found only when the object file with the static
// registration is linked into the program, so the test fails if the linker leaves that file out.
TEST(QRVClassRegistryTest, RegistrationInAnObjectLibraryIsPresentBeforeMain) {
    std::vector<uint32_t> words = Registry().GetClassWords();
    EXPECT_NE(std::find(words.begin(), words.end(), Word(kObjectLibraryCategory, kObjectLibraryKind)),
              words.end());
    std::unique_ptr<QRVCodedObject> object(
        Registry().Create(Word(kObjectLibraryCategory, kObjectLibraryKind), -1));
    EXPECT_NE(dynamic_cast<RegisteredInObjectLibrary*>(object.get()), nullptr);
}

// One creator serves both kinds, so the object must take its kind from the word that was asked for
// and not from the class.
TEST(QRVClassRegistryTest, TwoKindsOfOneClassKeepTheKindThatWasAskedFor) {
    Registry().Register(1, 3, QRVCreateObject<Picture>);
    Registry().Register(1, 6, QRVCreateObject<Picture>);
    for (int16_t kind : {3, 6}) {
        std::unique_ptr<QRVCodedObject> object(Registry().Create(Word(1, kind), -1));
        ASSERT_NE(dynamic_cast<Picture*>(object.get()), nullptr);
        EXPECT_EQ(object->GetCode(), QRVObjectCode(1, kind, -1));
    }
}

TEST(QRVClassRegistryTest, ClassWordHasTheKindInTheHighHalf) {
    Registry().Register(1, 17, QRVCreateObject<Picture>);
    std::unique_ptr<QRVCodedObject> object(Registry().Create(17 * 65536 + 1, 42));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetCode(), QRVObjectCode(1, 17, 42));
    // Swapped, the word means category 17 and kind 1, which no test may register.
    EXPECT_EQ(Registry().Create(1 * 65536 + 17, 42), nullptr) << "category and kind swapped";
}

TEST(QRVClassRegistryTest, UnregisteredKindCreatesNothing) {
    // Keep category 3, kind 6 unregistered throughout the program, or this test depends on the
    // order in which tests run.
    EXPECT_EQ(Registry().Create(Word(3, 6), -1), nullptr);
}

TEST(QRVClassRegistryTest, RegisteringAgainReplacesTheCreator) {
    Registry().Register(3, 18, QRVCreateObject<Picture>);
    Registry().Register(3, 18, QRVCreateObject<OtherPicture>);
    std::unique_ptr<QRVCodedObject> object(Registry().Create(Word(3, 18), -1));
    EXPECT_NE(dynamic_cast<OtherPicture*>(object.get()), nullptr);
    std::vector<uint32_t> words = Registry().GetClassWords();
    // The class word must stay in the list once, not once per registration.
    EXPECT_EQ(std::count(words.begin(), words.end(), Word(3, 18)), 1);
}

// A stored object with one mandatory field; it is valid when the field is positive. Sub-folders are
// found by a forward-only search, so the tests read records in stored order.
int g_liveRecords = 0;

// The constructor and destructor keep the count of live objects, so an object that the registry
// forgets to delete shows up as a number above 0.
struct CountedRecord : QRVFileObject {
    CountedRecord(uint32_t word, int32_t number) : QRVFileObject(word, number) { ++g_liveRecords; }
    ~CountedRecord() override { --g_liveRecords; }
    void Read(QRVCompiledFile& file) override {
        QRVFileFolderGuard guard(file);
        // Opens the folder by the full code, with the object number included, so that each record
        // is found as itself and not only by its class.
        guard.Open(m_Code, QRVObjectCode::kKeyLength, false, false, true);
        value = ReadInt32(file);
        guard.Close();
    }
    // Zero is readable but not valid, which separates a failed validation from a failed read.
    bool Validate() override { return value > 0; }
    int32_t value = 0;
};

// Shares no base with CountedRecord below the file object classes, so a caller that expects a
// CountedRecord must not receive one of these.
struct DataRecord : QRVFileDataObject {
    using QRVFileDataObject::QRVFileDataObject;
};

constexpr int16_t kRecordCategory = 8;
constexpr int16_t kCountedKind = 1;
constexpr int16_t kDataKind = 2;
constexpr int16_t kUnknownKind = 3;

class RegistryReadTest : public BuiltFileTest {
protected:
    void SetUp() override {
        BuiltFileTest::SetUp();
        // Needed before each test and not just once: the last test puts another creator under this
        // same code, and the registry would keep it.
        Registry().Register(kRecordCategory, kCountedKind, QRVCreateObject<CountedRecord>);
        Registry().Register(kRecordCategory, kDataKind, QRVCreateObject<DataRecord>);
        qrvbuild::FolderBuilder& root = m_Builder.Root();
        // Record 1 is good and 2 holds the invalid value 0. Record 3 has two bytes where four are
        // read, 4 belongs to the other class, 5 has no class, and 6 is good again.
        root.Record(kRecordCategory, kCountedKind, 1, qrvbuild::FieldWriter().I32(7));
        root.Record(kRecordCategory, kCountedKind, 2, qrvbuild::FieldWriter().I32(0));
        root.Record(kRecordCategory, kCountedKind, 3, qrvbuild::FieldWriter().U16(7));
        root.Record(kRecordCategory, kDataKind, 4, qrvbuild::FieldWriter().I32(7));
        root.Record(kRecordCategory, kUnknownKind, 5, qrvbuild::FieldWriter().I32(7));
        root.Record(kRecordCategory, kCountedKind, 6, qrvbuild::FieldWriter().I32(8));
        m_File = Open(m_Builder);
        // The records are in top-level folder 0, which has to be open before any of them can be
        // searched for.
        OpenTopLevel(*m_File, 0);
    }
    void TearDown() override {
        // The file goes first, so that the count afterwards covers the objects the registry kept
        // as well as those it dropped.
        m_File.reset();
        EXPECT_EQ(g_liveRecords, 0) << "every object that was not handed out was deleted";
        BuiltFileTest::TearDown();
    }

    // Gives the object to the caller, who has to delete it, or null when the record was dropped.
    CountedRecord* Read(int16_t kind, int32_t number) {
        return Registry().CreateAndRead<CountedRecord>(*m_File, QRVObjectCode(kRecordCategory, kind, number));
    }

    qrvbuild::PublicationBuilder m_Builder;
    std::unique_ptr<QRVCompiledFile> m_File;
};

TEST_F(RegistryReadTest, ARecordThatReadsAndValidatesIsHandedOut) {
    std::unique_ptr<CountedRecord> object(Read(kCountedKind, 1));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->value, 7);
    EXPECT_EQ(object->GetCode(), QRVObjectCode(kRecordCategory, kCountedKind, 1));
    EXPECT_EQ(m_File->GetUnreadableRecordCount(), 0u);
}

TEST_F(RegistryReadTest, UnreadableRecordsAreDroppedAndCounted) {
    struct Case {
        int16_t kind;
        int32_t number;
        const char* why;
    };
    const Case cases[] = {
        {kCountedKind, 2, "fails its validation"},
        {kCountedKind, 3, "record ends before its mandatory field"},
        {kDataKind, 4, "of another family than the caller expects"},
        {kUnknownKind, 5, "no class registered"},
    };
    // Raised before each comparison, so every failed read must add exactly one to the file's own
    // count.
    uint32_t dropped = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(Read(c.kind, c.number), nullptr) << c.why;
        EXPECT_EQ(m_File->GetUnreadableRecordCount(), ++dropped) << c.why;
        EXPECT_EQ(g_liveRecords, 0) << c.why;
    }
    std::unique_ptr<CountedRecord> next(Read(kCountedKind, 6));
    ASSERT_NE(next, nullptr) << "reading goes on after dropped records";
    EXPECT_EQ(next->value, 8);
    // A record that is not there at all counts as unreadable too.
    EXPECT_EQ(Read(kCountedKind, 9), nullptr) << "no folder for the object";
    EXPECT_EQ(m_File->GetUnreadableRecordCount(), ++dropped);
}

// Throws before it touches the file. The live count still covers it through the base class
// constructor.
struct FatalRecord : CountedRecord {
    using CountedRecord::CountedRecord;
    void Read(QRVCompiledFile&) override { throw QRVFileCorruptFileException(); }
};

// Unlike a record that merely ends early, a corrupt file is not turned into a null result. The
// exception reaches the caller, but the half-read object must be gone by then.
TEST_F(RegistryReadTest, AFatalFileExceptionLeavesTheCallAndTheObjectIsDeleted) {
    Registry().Register(kRecordCategory, kCountedKind, QRVCreateObject<FatalRecord>);
    EXPECT_THROW(Read(kCountedKind, 1), QRVFileCorruptFileException);
    EXPECT_EQ(g_liveRecords, 0);
}

} // namespace
