/*
 * Checks how stored objects restore themselves from records that may be shorter than the reader
 * expects, and how object codes and action receivers behave. SampleRecord opens its folder by
 * class key, reads two mandatory fields and then fields that fall back to a default when the
 * record has ended. The tests build such records, cut them at field boundaries or give strings
 * false lengths, and compare the values and the exceptions. The receiver tests share one static
 * directory pointer, which has to be reset before the local directory goes away.
 */
#include "BuiltFile.h"

#include "qrvfile/QRVActionReceiver.h"
#include "qrvfile/QRVFieldReader.h"
#include "qrvfile/QRVFileDataObject.h"
#include "qrvfile/QRVFileException.h"
#include "qrvfile/QRVFileFolderGuard.h"
#include "qrvfile/QRVString.h"

#include <string>

using qrvbuild::FieldWriter;
using qrvbuild::PublicationBuilder;

namespace {

// A record read the way every stored class reads itself: two mandatory fields, then trailing fields
// that later versions appended, and one field that only newer files carry.
class SampleRecord : public QRVFileDataObject {
public:
    static constexpr int16_t kCategory = 3;
    static constexpr int16_t kKind = 99;
    // The class word holds the category in its low half and the kind in its high half: 3 and 99
    // give 0x00630003. The cast to uint16_t would keep a negative category from spreading its sign
    // into the kind.
    SampleRecord() : QRVFileDataObject(static_cast<uint16_t>(kCategory) | (kKind << 16), 0) {}

    // The order of the reads is the stored layout, so it must match SampleFields. The guard closes
    // the folder when a mandatory read throws, which leaves the caller's parent folder usable.
    void Read(QRVCompiledFile& file) override {
        QRVFileFolderGuard guard(file);
        guard.Open(GetCode(), QRVObjectCode::kClassKeyLength, false, false, true);
        m_Flags = ReadUInt32(file);
        m_Target = ReadObjectCode(file);
        // A record that ended before this field gives 9, a value that differs from both the
        // initial 0 and the stored 4, so the three outcomes can be told apart.
        ReadOptional(m_Mode, uint8_t{9}, [&] { return ReadUInt8(file); });
        // A non-fatal failure in the name is absorbed here, so the fields after it are still
        // attempted.
        try {
            m_Name.Read(file);
        } catch (const QRVFileNonFatalException&) {
            m_Name = "unreadable";
        }
        readIntPair(file, m_X, m_Y);
        // Older files skip this read even if more bytes follow, so m_Late keeps its initial 0 and
        // does not become the default 0xDD.
        if (file.GetVersion() > 0x04000000) {
            ReadOptional(m_Late, 0xDDu, [&] { return ReadUInt32(file); });
        }
        guard.Close();
    }

    uint32_t m_Flags = 0;
    QRVObjectCode m_Target;
    uint8_t m_Mode = 0;
    QRVString m_Name;
    // Starting at -5 shows that readIntPair really stores 0 for a missing value instead of leaving
    // the variable alone.
    int32_t m_X = -5, m_Y = -5;
    uint32_t m_Late = 0;
};

// The field ends lie at 4, 12, 13, 21, 25, 29 and 33 bytes; the string takes 8 because its
// four-byte length comes before its text.
FieldWriter SampleFields() {
    FieldWriter fields;
    fields.U32(0x11223344).Code(1, 2, 3).U8(4).String("name").I32(-7).I32(8).U32(0xABCD);
    return fields;
}

// Counts the calls, so a test can tell a repeated registration or removal from a single one.
class Directory : public QRVActionReceiver::Directory {
public:
    void Add(QRVActionReceiver&) override { ++m_Added; }
    bool Remove(QRVActionReceiver&) override {
        ++m_Removed;
        return true;
    }
    int m_Added = 0;
    int m_Removed = 0;
};

} // namespace

using StoredObjectTest = BuiltFileTest;

TEST_F(StoredObjectTest, RecordCutAtEveryFieldBoundary) {
    const FieldWriter full = SampleFields();
    std::vector<size_t> cuts = full.Boundaries();
    // Boundaries lists only the ends of fields, so 0 is added to try the empty record as well.
    cuts.insert(cuts.begin(), 0);
    // The second field ends at 12, so the cuts at 0 and 4 must throw and the cut at 12 is the
    // first that reads.
    const size_t mandatoryEnd = full.Boundaries()[1];
    for (uint32_t version : {0x04000000u, 0x04000001u}) {
        for (size_t cut : cuts) {
            SCOPED_TRACE(testing::Message() << "version " << version << ", cut at " << cut);
            PublicationBuilder builder(version);
            builder.Root().Data(FieldWriter().U8(0x5A));
            builder.Root().ClassRecord(SampleRecord::kCategory, SampleRecord::kKind, full.Truncated(cut));
            auto file = Open(builder);
            OpenTopLevel(*file, 0);
            SampleRecord record;
            if (cut < mandatoryEnd) {
                EXPECT_THROW(record.Read(*file), QRVFileIncompleteReadException);
            } else {
                record.Read(*file);
                // Tells whether the field with this index survived the cut. At cut 21 the name (3)
                // is whole but m_X (4) is missing and must be 0.
                auto has = [&](int field) { return cut >= full.Boundaries()[field]; };
                EXPECT_EQ(record.m_Flags, 0x11223344u);
                EXPECT_EQ(record.m_Target, QRVObjectCode(1, 2, 3));
                EXPECT_EQ(record.m_Mode, has(2) ? 4 : 9);
                // An empty name is compared as a literal empty string, whatever GetBuffer returns
                // for it.
                EXPECT_STREQ(record.m_Name.GetLength() ? record.m_Name.GetBuffer() : "",
                             has(3) ? "name" : "");
                EXPECT_EQ(record.m_X, has(4) ? -7 : 0);
                EXPECT_EQ(record.m_Y, has(5) ? 8 : 0);
                // Three outcomes: 0 for the older version even when the bytes are there, otherwise
                // the stored 0xABCD, or 0xDD when the record was cut before it.
                EXPECT_EQ(record.m_Late, version == 0x04000000 ? 0u : has(6) ? 0xABCDu : 0xDDu);
            }
            // Either way the reader's folder is closed and the root's record is where it was.
            uint8_t rootByte = 0;
            file->ReadExact(&rootByte, 1);
            EXPECT_EQ(rootByte, 0x5A);
        }
    }
}

TEST_F(StoredObjectTest, StringsReadTheirStoredLengthWithinTheRecord) {
    struct Case {
        const char* name;
        FieldWriter record;
        bool throws;
        std::string text;
    };
    // The lengths 0xFFFFFFFF and 0x80000000 are negative as signed 32-bit numbers; they must fail
    // like a length that is merely too long.
    const Case cases[] = {
        {"four zero bytes", FieldWriter().U32(0).U8(1), false, ""},
        {"record ended before the length", FieldWriter().U8(1), false, ""},
        {"plain text", FieldWriter().String("hello").U8(1), false, "hello"},
        {"zero byte inside keeps the whole length", FieldWriter().String(std::string("ab\0cd", 5)).U8(1),
         false, std::string("ab\0cd", 5)},
        {"length 5 with 3 bytes", FieldWriter().StringWithLength(5, "abc"), true, ""},
        {"length 0xFFFFFFFF", FieldWriter().StringWithLength(0xFFFFFFFF, "abc"), true, ""},
        {"length 0x80000000", FieldWriter().StringWithLength(0x80000000, "abc"), true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PublicationBuilder builder;
        // The leading byte moves the string away from the record's start, so its length has to be
        // checked against what is left and not against the whole record.
        FieldWriter record = FieldWriter().U8(0xEE).Append(c.record);
        builder.Root().Data(record);
        auto file = Open(builder);
        OpenTopLevel(*file, 0);
        uint8_t first = 0;
        file->ReadExact(&first, 1);
        // Reading the second byte as well uses up the record, so the length itself is missing.
        // That counts as an empty string and not as an error.
        if (c.name == std::string("record ended before the length")) {
            file->ReadExact(&first, 1);
        }
        QRVString text = "previous";
        if (c.throws) {
            EXPECT_THROW(text.Read(*file), QRVFileIncompleteReadException);
        } else {
            text.Read(*file);
        }
        // The text is also compared after a throw, so a failed read must leave the string empty
        // and not holding "previous". Passing the length explicitly keeps a zero byte in the
        // middle from ending the comparison early.
        EXPECT_EQ(
            std::string(text.GetBuffer() ? text.GetBuffer() : "", static_cast<size_t>(text.GetLength())),
            c.text);
    }
}

TEST_F(StoredObjectTest, IntPairTakesZeroForAMissingValue) {
    PublicationBuilder builder;
    builder.Root().Data(FieldWriter().I32(-3));
    auto file = Open(builder);
    OpenTopLevel(*file, 0);
    // Both start at 1, so the expected 0 can only come from the call.
    int32_t first = 1, second = 1;
    readIntPair(*file, first, second);
    EXPECT_EQ(first, -3);
    EXPECT_EQ(second, 0);
}

TEST(ObjectCodeTest, KeyFormAndIdentity) {
    const QRVObjectCode code(0x0102, 0x0304, 0x05060708);
    uint8_t key[8];
    // Each part is stored with its low byte first, so 0x0102 becomes 2, 1. The class word has the
    // second part in its high half.
    code.ToKey(key);
    EXPECT_EQ(std::vector<uint8_t>(key, key + 8), (std::vector<uint8_t>{2, 1, 4, 3, 8, 7, 6, 5}));
    EXPECT_EQ(code.GetClassWord(), 0x03040102u);
    EXPECT_EQ(QRVObjectCode::FromClassWord(0x03040102u, 0x05060708), code);

    QRVObjectCode fromClass;
    EXPECT_TRUE(fromClass.IsUnset());
    // Four key bytes carry no number, so it becomes -1, which keeps the code distinct from one
    // with number 0.
    fromClass.FromKey(key, 4);
    EXPECT_EQ(fromClass, QRVObjectCode(0x0102, 0x0304, -1));

    EXPECT_NE(code, QRVObjectCode(0x0102, 0x0304, 0));
    EXPECT_TRUE(QRVObjectCode::None().IsNone());
    EXPECT_FALSE(QRVObjectCode(0, 0, 1).IsNone());
    QRVObjectCode set;
    set.Set(4, 1, 7);
    EXPECT_EQ(set, QRVObjectCode(4, 1, 7));
    EXPECT_TRUE(QRVFileDataObject().GetCode().IsNone());
}

TEST(ActionReceiverTest, RegistersOnceAndUnregistersWhenDestroyed) {
    Directory directory;
    QRVActionReceiver::SetDirectory(&directory);
    {
        // The class word 0x00010000 splits into low half 0 and high half 1, hence the code (0, 1,
        // 5) expected of the copy.
        QRVActionReceiver receiver(0x00010000, 5);
        EXPECT_FALSE(receiver.Unregister());
        receiver.Register();
        receiver.Register();
        EXPECT_EQ(directory.m_Added, 1);
        // A copy takes over the code but not the registration. Two receivers are destroyed at the
        // end of this block, yet only one removal may be counted.
        QRVActionReceiver copy(receiver);
        EXPECT_FALSE(copy.IsRegistered());
        EXPECT_EQ(copy.GetCode(), QRVObjectCode(0, 1, 5));
        QRVObjectCode view(1, 1, 1);
        receiver.GetViewCode(view);
        EXPECT_TRUE(view.IsNone());
    }
    EXPECT_EQ(directory.m_Removed, 1);
    // The directory is a local object, so the static pointer is cleared before it goes out of
    // scope. Without a directory, Register leaves the receiver unregistered.
    QRVActionReceiver::SetDirectory(nullptr);
    QRVActionReceiver orphan(0, 1);
    orphan.Register();
    EXPECT_FALSE(orphan.IsRegistered());
}
