/*
 * Exercises a list of named text variables and the listener that is told a variable's name when it
 * changes. The listener is one static setting shared by the variables of every list, so the
 * fixture installs a recorder before each test and takes it out afterwards. The recorder appends
 * names to a global vector, and the tests compare that vector with the names they expect, in
 * order. Tests that first set values clear it again, so that only the announcements under test
 * remain.
 */
#include "model/QRVVariableList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_announced;

void RecordAnnouncement(const KXString& name) {
    // A std::string can't be built from a null pointer, so a name without a buffer is recorded as
    // an empty string.
    g_announced.emplace_back(name.GetBuffer() ? name.GetBuffer() : "");
}

class VariableTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_announced.clear();
        QRVVariable::SetChangeListener(RecordAnnouncement);
    }
    void TearDown() override { QRVVariable::SetChangeListener(nullptr); }

    QRVVariableList list;
};

TEST_F(VariableTest, LookUpIgnoresCaseAndKeepsTheCreatedName) {
    QRVVariable* created = list.FindOrCreate("Score");
    EXPECT_EQ(list.Find("score"), created);
    EXPECT_EQ(list.FindOrCreate("SCORE"), created);
    EXPECT_STREQ(created->GetName().GetBuffer(), "Score");
    EXPECT_EQ(list.Find("scores"), nullptr);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_TRUE(g_announced.empty()) << "creating a variable announces nothing";
}

TEST_F(VariableTest, NewVariablesAreAppendedInCreationOrder) {
    list.FindOrCreate("b");
    list.FindOrCreate("a");
    list.FindOrCreate(KXString());
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_STREQ(list.GetAt(0)->GetName().GetBuffer(), "b");
    EXPECT_STREQ(list.GetAt(1)->GetName().GetBuffer(), "a");
    // A default-constructed name is a real name of length 0: it gets its own entry, and looking up
    // "" finds it.
    EXPECT_EQ(list.GetAt(2)->GetName().GetLength(), 0);
    EXPECT_EQ(list.Find(""), list.GetAt(2));
    EXPECT_EQ(list.GetAt(3), nullptr);
    EXPECT_EQ(list.GetAt(-1), nullptr);
}

TEST_F(VariableTest, GetNumberReadsLeadingDigits) {
    struct Case {
        const char* value;
        int32_t number;
    };
    // Leading blanks and one sign are accepted, and reading stops at the first character that is
    // no digit: "+3x" gives 3. Text without leading digits gives 0.
    const Case cases[] = {{"12abc", 12}, {"abc", 0}, {"", 0}, {"-5", -5}, {"  7", 7}, {"+3x", 3}};
    QRVVariable* variable = list.FindOrCreate("n");
    EXPECT_STREQ(variable->GetValue(), "") << "a new variable's value is empty";
    EXPECT_EQ(variable->GetNumber(), 0);
    for (const Case& c : cases) {
        variable->SetText(c.value);
        EXPECT_EQ(variable->GetNumber(), c.number) << c.value;
    }
}

TEST_F(VariableTest, EverySetterAnnouncesEvenAnUnchangedValue) {
    QRVVariable* variable = list.FindOrCreate("Answer");
    variable->SetText("yes");
    variable->SetText("yes");
    variable->Append(" sir");
    EXPECT_STREQ(variable->GetValue(), "yes sir");
    variable->SetNumber(-42);
    EXPECT_STREQ(variable->GetValue(), "-42");
    EXPECT_EQ(g_announced, (std::vector<std::string>{"Answer", "Answer", "Answer", "Answer"}));
}

TEST_F(VariableTest, WithoutAListenerSettingIsSilent) {
    QRVVariable::SetChangeListener(nullptr);
    list.FindOrCreate("x")->SetText("1");
    EXPECT_TRUE(g_announced.empty());
    EXPECT_STREQ(list.Find("x")->GetValue(), "1");
}

TEST_F(VariableTest, RemoveAllEmptiesAndAnnouncesEachInOrder) {
    for (const char* name : {"one", "two", "three"})
        list.FindOrCreate(name)->SetText("v");
    // Drops the three announcements made by SetText above.
    g_announced.clear();
    list.RemoveAll();
    EXPECT_EQ(g_announced, (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(list.GetCount(), 0);
}

QRVVariableList* g_listUnderRemoval = nullptr;

// A page that shows a variable reads it again when told of the change, creating it when it is gone.
void ReadBackOnChange(const KXString& name) {
    RecordAnnouncement(name);
    g_listUnderRemoval->FindOrCreate("shown");
}

TEST_F(VariableTest, RemoveAllEndsEmptyWhenAnnouncementsCreateVariables) {
    list.FindOrCreate("shown");
    list.FindOrCreate("other");
    // The listener is a plain function that receives only a name, so it reaches the list through
    // this global, which must be set before RemoveAll announces anything.
    g_listUnderRemoval = &list;
    QRVVariable::SetChangeListener(ReadBackOnChange);
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0);
    // The last "shown" is the variable the listener created while the list was being emptied. The
    // listener asks for it once more on that announcement, and still nothing may be left in the
    // list.
    EXPECT_EQ(g_announced, (std::vector<std::string>{"shown", "other", "shown"}));
}

TEST_F(VariableTest, DestroyingTheListAnnouncesNothing) {
    {
        // The inner scope runs the destructor before the check; the fixture's own list lives until
        // after the test body.
        QRVVariableList local;
        local.FindOrCreate("x")->SetText("1");
        g_announced.clear();
    }
    EXPECT_TRUE(g_announced.empty());
}

} // namespace
