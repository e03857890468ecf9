/*
 * Checks how conditions compare variables and how triggers match, first on objects built in memory
 * and then on ones read from records. Evaluate sets a variable in the fixture's application and
 * lets a fresh condition look it up, so the tables need only values, operator and expected answer.
 * The record tests cut records at field ends and show two policies: a short condition is kept with
 * defaults, while a short trigger is dropped.
 */
#include "RecordingApp.h"
#include "qrvfile/BuiltFile.h"

#include "events/QRVEventCondition.h"
#include "events/QRVTrigger.h"
#include "resources/QRVClassRegistry.h"
#include "support/builder/EventRecords.h"

#include <memory>
#include <string>

using namespace qrvbuild;

namespace {

struct ComparisonCase {
    const char* value; // the variable's value; null: the variable does not exist
    // A plain number and not an enumerator type, so the table can also pass operators that do not
    // exist, such as 9 and 200.
    uint8_t op;
    const char* literal;
    // The answer without negation; the test derives the negated one from it.
    bool holds;
};

class ConditionTest : public ::testing::Test {
protected:
    // Sets the variable first, then evaluates a new condition, so nothing carries over from the
    // previous case but the application's variables. "v" is overwritten each time; "absent" stays
    // empty once created, so later cases with a null value see the same "".
    bool Evaluate(const ComparisonCase& c, uint8_t flags = 0) {
        if (c.value) {
            m_app.Set("v", c.value);
        }
        QRVEventCondition condition;
        condition.m_operator = c.op;
        condition.m_flags = flags;
        // A name that is never set: the first test creates it empty.
        condition.m_name = c.value ? "v" : "absent";
        condition.m_value = c.literal;
        return condition.Evaluate();
    }

    // The test framework builds a new fixture for each test, so variables set in one do not reach
    // the next.
    RecordingApp m_app;
};

const std::string kLong(600, 'a');
// The needle starts at index 600, well past the searched part. The table keeps pointers into these
// two strings, so they must outlive it and stay unchanged.
const std::string kLongWithTail = kLong + "needle";

} // namespace

TEST_F(ConditionTest, ComparisonsByOperator) {
    // The rows are picked so that the two ways of comparing disagree: as texts "9" would come
    // after "10", as numbers it comes first. "-5" does not start with a digit, so it is compared
    // as text, and is less than "3" because '-' sorts before '3'.
    const ComparisonCase cases[] = {
        {"x", QRVEventCondition::kAlways, "y", true},
        {"x", QRVEventCondition::kNever, "x", false},
        // Both texts starting with a digit compare as numbers.
        {"10", QRVEventCondition::kEqual, "010", true},
        {"9", QRVEventCondition::kLess, "10", true},
        {"9", QRVEventCondition::kGreater, "10", false},
        {"12abc", QRVEventCondition::kEqual, "12", true},
        {"7", QRVEventCondition::kLessOrEqual, "7", true},
        {"8", QRVEventCondition::kGreaterOrEqual, "7", true},
        {"8", QRVEventCondition::kNotEqual, "8", false},
        // Otherwise as texts, ignoring case.
        {"abc", QRVEventCondition::kEqual, "ABC", true},
        {"x9", QRVEventCondition::kLess, "10", false},
        {"-5", QRVEventCondition::kLess, "3", true},
        {"apple", QRVEventCondition::kLess, "Banana", true},
        {"b", QRVEventCondition::kGreaterOrEqual, "B", true},
        // A variable that does not exist compares as "".
        {nullptr, QRVEventCondition::kEqual, "", true},
        {nullptr, QRVEventCondition::kLess, "a", true},
        {"Hello world", QRVEventCondition::kContains, "WORLD", true},
        {"Hello world", QRVEventCondition::kContains, "moon", false},
        {"anything", QRVEventCondition::kContains, "", true},
        // Only the first 499 characters are searched.
        {kLongWithTail.c_str(), QRVEventCondition::kContains, "needle", false},
        {kLong.c_str(), QRVEventCondition::kContains, "aaa", true},
        // Unknown operators hold.
        {"x", 9, "y", true},
        {"x", 200, "y", true},
    };
    for (const ComparisonCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.value ? c.value : "<none>") << " op " << int(c.op) << " " << c.literal);
        EXPECT_EQ(Evaluate(c), c.holds);
        // Negation turns every answer round, including those of kAlways, kNever and the unknown
        // operators.
        EXPECT_EQ(Evaluate(c, QRVEventCondition::kNegate), !c.holds);
    }
}

TEST_F(ConditionTest, MissingVariableIsCreatedEmpty) {
    // The last member only fills the struct; Evaluate does not read it.
    EXPECT_TRUE(Evaluate({nullptr, QRVEventCondition::kEqual, "", true}));
    // Evaluating has a side effect: the name looked up now exists in the application. The pointer
    // is checked first because the next line uses it.
    ASSERT_NE(m_app.m_variables.Find("absent"), nullptr);
    EXPECT_STREQ(m_app.m_variables.Find("absent")->GetValue(), "");
}

TEST_F(ConditionTest, ExpressionConditionsIgnoreTheNegation) {
    m_app.Set("n", "5");
    struct Case {
        const char* expression;
        bool holds;
    } cases[] = {{"n > 3", true}, {"n < 3", false}, {"", false}, {"n > > 3", false}, {"(", false}};
    // Besides a true and a false comparison with n = 5, the table holds an empty and two malformed
    // expressions, which must answer false and not hold like an unknown operator.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        // The second value also sets the lowest flag bit, which must not change the answer. The
        // cast is needed because the | yields an int and the list must have a single type.
        for (uint8_t flags : {QRVEventCondition::kExpression, uint8_t(QRVEventCondition::kExpression | 1)}) {
            QRVEventCondition condition;
            condition.m_flags = flags;
            // With kNever an answer of true can come only from the expression, which proves that
            // the operator is not consulted.
            condition.m_operator = QRVEventCondition::kNever;
            // The expression text is carried in the name field; m_value stays unset.
            condition.m_name = c.expression;
            EXPECT_EQ(condition.Evaluate(), c.holds);
        }
    }
}

TEST_F(ConditionTest, CloneCopiesEveryField) {
    QRVEventCondition condition;
    condition.m_operator = QRVEventCondition::kContains;
    condition.m_flags = QRVEventCondition::kNegate;
    condition.m_name = "v";
    condition.m_value = "abc";
    std::unique_ptr<QRVEventCondition> clone(condition.Clone());
    // Changed after cloning, so a clone that shared the text would show "changed" below.
    condition.m_value = "changed";
    EXPECT_EQ(clone->m_operator, QRVEventCondition::kContains);
    EXPECT_EQ(clone->m_flags, QRVEventCondition::kNegate);
    EXPECT_STREQ(clone->m_name.GetBuffer(), "v");
    EXPECT_STREQ(clone->m_value.GetBuffer(), "abc");
}

using ConditionRecordTest = BuiltFileTest;

TEST_F(ConditionRecordTest, FlagsAreStoredOnlyAboveVersion4000002AndDefaultWhenCut) {
    // The newer version stores operator, flags, name, value; the older one has no flags. The same
    // cut therefore ends at different fields: two fields keep operator and "score" in 0x4000002,
    // but operator and flags 2 in 0x4000003, where the name is then empty.
    struct Case {
        uint32_t version;
        size_t cutFields; // fields kept; 0 keeps the whole record
        uint8_t op, flags;
        const char* name;
        const char* value;
    } cases[] = {
        {0x4000002, 0, 4, 0, "score", "10"}, {0x4000003, 0, 4, 2, "score", "10"},
        {0x4000002, 1, 4, 0, "", ""},        {0x4000002, 2, 4, 0, "score", ""},
        {0x4000003, 1, 4, 0, "", ""},        {0x4000003, 2, 4, 2, "", ""},
        {0x4000003, 3, 4, 2, "score", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.version << " cut " << c.cutFields);
        // Flags 2 are passed for both versions, yet the older rows expect 0, as the value has no
        // place in that record.
        FieldWriter record = ConditionRecord(4, 2, "score", "10", c.version);
        if (c.cutFields) {
            // Entry n - 1 is the offset where the nth field ends. The right side is complete
            // before the assignment replaces the record it was cut from.
            record = record.Truncated(record.Boundaries()[c.cutFields - 1]);
        }
        PublicationBuilder builder(c.version);
        builder.Root().ClassRecord(kEventCategory, eventkind::kCondition, record);
        auto file = Open(builder);
        OpenTopLevel(*file, 0);
        std::unique_ptr<QRVEventCondition> condition(
            QRVClassRegistry::GetInstance().CreateAndRead<QRVEventCondition>(
                *file, QRVObjectCode(kEventCategory, eventkind::kCondition, -1)));
        // Even a record holding nothing but the operator must give a condition, so a cut never
        // makes the object disappear.
        ASSERT_NE(condition, nullptr);
        EXPECT_EQ(condition->m_operator, c.op);
        EXPECT_EQ(condition->m_flags, c.flags);
        EXPECT_STREQ(condition->m_name.GetLength() ? condition->m_name.GetBuffer() : "", c.name);
        EXPECT_STREQ(condition->m_value.GetLength() ? condition->m_value.GetBuffer() : "", c.value);
    }
}

TEST_F(ConditionRecordTest, EmptyRecordTakesTheDefaults) {
    PublicationBuilder builder(0x4000003);
    builder.Root().ClassRecord(kEventCategory, eventkind::kCondition, FieldWriter());
    auto file = Open(builder);
    OpenTopLevel(*file, 0);
    std::unique_ptr<QRVEventCondition> condition(
        QRVClassRegistry::GetInstance().CreateAndRead<QRVEventCondition>(
            *file, QRVObjectCode(kEventCategory, eventkind::kCondition, -1)));
    ASSERT_NE(condition, nullptr);
    // An empty record gives a condition that always holds, so the actions it guards would still
    // run.
    EXPECT_EQ(condition->m_operator, QRVEventCondition::kAlways);
    EXPECT_EQ(condition->m_flags, 0);
}

TEST(TriggerTest, MatchingByKind) {
    const QRVObjectCode x(2, 0, 5), y(2, 0, 6);
    const QRVAutoStartTrigger autoStart;
    // The number is compared as a whole: shiftClick is 0x41 and must not match the plain 1,
    // although it contains that bit.
    const QRVMouseTrigger click(1), shiftClick(1 | 0x40), rightDown(4);
    const QRVKeyboardTrigger lowerA('a'), upperA('A'), lowerB('b'), upperAE(0xC6), lowerAE(0xE6);
    const QRVDropTrigger dropX(x), dropY(y);
    // The three differ in one part at a time, code or source, to show that both must agree.
    const QRVSynchronizationTrigger startX(700, x), endX(701, x), startY(700, y);
    struct Case {
        // References, because a base-class member would cut the derived triggers down. Temporaries
        // in the table live as long as the array, since brace initialisation binds them directly
        // to these members.
        const QRVTrigger& stored;
        const QRVTrigger& fired;
        bool matches;
    } cases[] = {
        {autoStart, QRVAutoStartTrigger(), true},
        {autoStart, click, false},
        {click, QRVMouseTrigger(1), true},
        {click, shiftClick, false},
        {click, rightDown, false},
        {click, lowerA, false},
        {lowerA, upperA, true},
        {upperA, lowerA, true},
        {lowerA, lowerB, false},
        // Letters outside A-Z keep their case, as the Windows runtime's tolower does.
        {upperAE, lowerAE, false},
        {lowerA, QRVMouseTrigger('a'), false},
        {dropX, QRVDropTrigger(x), true},
        {dropX, dropY, false},
        {startX, QRVSynchronizationTrigger(700, x), true},
        {startX, endX, false},
        {startX, startY, false},
        {startX, dropX, false},
    };
    for (const Case& c : cases) {
        // The stored trigger is asked about the fired one, as when an event map is searched. The
        // pointer difference prints the row number on failure.
        EXPECT_EQ(c.stored.Matches(c.fired), c.matches) << &c - cases;
        std::unique_ptr<QRVTrigger> clone(c.stored.Clone());
        // A clone must give the same answer, refusals included, so one that lost its key or source
        // would be caught.
        EXPECT_EQ(clone->Matches(c.fired), c.matches) << &c - cases;
    }
}

using TriggerRecordTest = BuiltFileTest;

TEST_F(TriggerRecordTest, EveryKindReadFromItsRecordAndDroppedWhenCut) {
    struct Case {
        int16_t kind;
        FieldWriter record;
        // Refers to one of the locals below, which therefore have to be declared before the table.
        const QRVTrigger& expected;
    };
    const QRVObjectCode source(2, 1, 9);
    const QRVAutoStartTrigger autoStart;
    const QRVMouseTrigger mouse(0x23);
    const QRVKeyboardTrigger keyboard('Q');
    const QRVDropTrigger drop(source);
    const QRVSynchronizationTrigger sync(701, source);
    const Case cases[] = {
        {eventkind::kAutoStart, FieldWriter(), autoStart},
        {eventkind::kMouse, MouseTriggerRecord(0x23), mouse},
        {eventkind::kKeyboard, KeyboardTriggerRecord('Q'), keyboard},
        {eventkind::kDrop, DropTriggerRecord({2, 1, 9}), drop},
        {eventkind::kSynchronization, SynchronizationTriggerRecord(701, {2, 1, 9}), sync},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::vector<size_t> cuts = c.record.Boundaries();
        // The boundaries hold field ends only, so 0 is added for the empty record. A
        // synchronization record gives three cuts: nothing, the code alone, and everything.
        cuts.insert(cuts.begin(), 0);
        for (size_t cut : cuts) {
            PublicationBuilder builder;
            builder.Root().ClassRecord(kEventCategory, c.kind, c.record.Truncated(cut));
            auto file = Open(builder);
            OpenTopLevel(*file, 0);
            std::unique_ptr<QRVTrigger> trigger(QRVClassRegistry::GetInstance().CreateAndRead<QRVTrigger>(
                *file, QRVObjectCode(kEventCategory, c.kind, -1)));
            // Only the last cut is complete. The auto-start record has size 0, so its single cut
            // of 0 counts as complete and must be read.
            if (cut < c.record.Size()) {
                EXPECT_EQ(trigger, nullptr) << cut;
                continue;
            }
            ASSERT_NE(trigger, nullptr);
            EXPECT_TRUE(trigger->Matches(c.expected));
            // Asked in both directions, so neither side may ignore a value the other one checks.
            EXPECT_TRUE(c.expected.Matches(*trigger));
            // The lookup asked for number -1, but the trigger that was read reports 0.
            EXPECT_EQ(trigger->GetCode().m_Number, 0);
        }
    }
}
