// The password list: its file form read whole and cut short, and the case-blind grants.
#include "model/QRVPasswordList.h"
#include "qrvfile/BuiltFile.h"
#include "support/builder/ModelWriters.h"

#include <gtest/gtest.h>

namespace {

using qrvbuild::CodeFields;
using qrvbuild::PasswordFields;

class PasswordListTest : public BuiltFileTest {
protected:
    // Writes the record as the root's data in a file of its own and reads it back. An empty record
    // is allowed and gives an empty list.
    QRVPasswordList ReadFrom(const qrvbuild::FieldWriter& record) {
        qrvbuild::PublicationBuilder builder;
        builder.Root().Data(record);
        auto file = Open(builder);
        OpenTopLevel(*file, 0);
        QRVPasswordList list;
        list.Read(*file);
        return list;
    }
    const std::vector<PasswordFields> m_passwords = {
        {"Open", {{0, 2, 5}, {0, 2, 7}}},
        {"", {{0, 2, 9}}},
    };
};

TEST_F(PasswordListTest, GrantsFollowTheFirstEntryOfATextIgnoringCase) {
    QRVPasswordList list = ReadFrom(qrvbuild::PasswordListFields(m_passwords));
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_TRUE(list.Grants("Open", QRVObjectCode(0, 2, 7)));
    EXPECT_TRUE(list.Grants("oPEN", QRVObjectCode(0, 2, 5)));
    // Code 9 belongs to the entry with the empty text. The next check has the right number but
    // another kind, so the whole code must match.
    EXPECT_FALSE(list.Grants("Open", QRVObjectCode(0, 2, 9)));
    EXPECT_FALSE(list.Grants("Open", QRVObjectCode(0, 4, 7)));
    EXPECT_TRUE(list.Grants("", QRVObjectCode(0, 2, 9)));
    // A null text counts as the empty one, while the start of a text, as in the next check, is no
    // match.
    EXPECT_TRUE(list.Grants(nullptr, QRVObjectCode(0, 2, 9)));
    EXPECT_FALSE(list.Grants("Ope", QRVObjectCode(0, 2, 5)));

    QRVPasswordList copy;
    copy.CopyFrom(list);
    // The copy holds its own entries, so clearing the source leaves it intact.
    list.Clear();
    EXPECT_TRUE(copy.Grants("OPEN", QRVObjectCode(0, 2, 5)));
}

TEST_F(PasswordListTest, ARecordCutShortEndsTheCodesWhereItEnds) {
    const qrvbuild::FieldWriter whole = qrvbuild::PasswordListFields(m_passwords);
    // Boundaries: count, text 1, code 5, code 7, end code, text 2, code 9, end code.
    struct Case {
        size_t boundary; // the record ends after this many fields; 0: nothing at all
        int32_t passwords;
        bool grants7;
        bool grantsEmpty9;
    };
    // The count is read first, so both entries exist after one field, without codes. A code grants
    // as soon as it is present, even if the end code after it is cut off: 7 from field 4 on.
    const Case cases[] = {
        {0, 0, false, false}, {1, 2, false, false}, {3, 2, false, false}, {4, 2, true, false},
        {5, 2, true, false},  {7, 2, true, true},   {8, 2, true, true},
    };
    for (const Case& c : cases) {
        // Field n ends at index n - 1; zero fields have no boundary and are handled apart.
        const size_t size = c.boundary == 0 ? 0 : whole.Boundaries().at(c.boundary - 1);
        QRVPasswordList list = ReadFrom(whole.Truncated(size));
        EXPECT_EQ(list.GetCount(), c.passwords) << "after field " << c.boundary;
        EXPECT_EQ(list.Grants("open", QRVObjectCode(0, 2, 7)), c.grants7) << "after field " << c.boundary;
        EXPECT_EQ(list.Grants("", QRVObjectCode(0, 2, 9)), c.grantsEmpty9) << "after field " << c.boundary;
    }
}

} // namespace
