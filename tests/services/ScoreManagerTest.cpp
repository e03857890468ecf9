/*
 * Checks the score arithmetic and the choice of which actions the score manager accepts, by
 * handing actions straight to it. Scoring runs from a table of sequences: each step changes the
 * state, and the four score variables are then read back by name and compared together. Steps
 * build on the ones before them, while the variables are cleared between sequences.
 */
#include "events/QRVActionContext.h"
#include "events/QRVActionKinds.h"
#include "services/QRVScoreManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Score {
    int32_t value, correct, total, percent;
    bool operator==(const Score&) const = default;
};

// Lets a failed comparison print the four numbers instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Score& s) {
    return out << "{value " << s.value << ", correct " << s.correct << ", total " << s.total << ", percent "
               << s.percent << "}";
}

// A step of a scoring sequence. kPreset sets the named variable to the points, as a publication's own
// expressions may do; every other code is delivered as a score action.
constexpr uint32_t kPreset = 0;
struct Step {
    uint32_t code;
    // For code 800 the flag alone decides whether the answer counts as correct: flag 1 with 0
    // points does, flag 0 with 1 point does not. In the 804 steps it follows the points instead: 5
    // with flag 0 counts, -2 does not.
    uint8_t flag;
    int32_t points;
    const char* name;
    // The complete state after the step, not the change it makes.
    Score expected;
};

struct Sequence {
    const char* title;
    std::vector<Step> steps;
};

class ScoreManagerTest : public ::testing::Test {
protected:
    bool Deliver(QRVObjectAction& action) {
        // The context is made of null pointers only, so these actions must be handled without
        // anything from it.
        QRVActionContext context(nullptr, nullptr, nullptr, nullptr);
        return manager.HandleAction(action, context);
    }
    bool DeliverScore(uint32_t code, uint8_t flag, int32_t points, const char* name) {
        QRVScoreObjectAction action;
        action.SetActionCode(code);
        action.m_flag = flag;
        action.m_points = points;
        action.m_name = name;
        return Deliver(action);
    }
    int32_t Number(const char* name) { return manager.GetVariableList()->FindOrCreate(name)->GetNumber(); }
    Score CurrentScore() {
        return {Number("SCORE_VALUE"), Number("SCORE_CORRECT"), Number("SCORE_TOTAL"),
                Number("SCORE_PERCENT")};
    }

    QRVScoreManager manager;
};

TEST_F(ScoreManagerTest, ScoringSequences) {
    // An 804 step swaps a question's old points for the new: Q1 going from 5 to 0 takes the value
    // back to 0 and leaves the total at 1. After a reset the old 5 is still remembered, so another
    // 5 adds nothing. Per cents are cut, not rounded: 2 of 3 gives 66. With 25000000 correct of 2,
    // the product 2500000000 exceeds a signed 32-bit number before it is halved to 1250000000.
    const std::vector<Sequence> sequences = {
        {"answers after a reset",
         {{801, 0, 0, "", {0, 0, 0, 0}},
          {800, 1, 10, "", {10, 1, 1, 100}},
          {800, 0, 0, "", {10, 1, 2, 50}},
          {800, 1, 5, "", {15, 2, 3, 66}}}},
        {"a question answered again replaces its points",
         {{804, 0, 5, "Q1", {5, 1, 1, 100}},
          {804, 0, 0, "Q1", {0, 0, 1, 0}},
          {804, 1, 3, "Q1", {3, 1, 1, 100}},
          {804, 0, -2, "Q2", {1, 1, 2, 50}},
          {804, 1, 4, "Q2", {5, 2, 2, 100}}}},
        {"a reset keeps the question's old points until the variables are cleared",
         {{804, 0, 5, "Q1", {5, 1, 1, 100}},
          {801, 0, 0, "", {0, 0, 0, 0}},
          {804, 0, 5, "Q1", {0, 0, 0, 0}},
          {805, 0, 0, "", {0, 0, 0, 0}},
          {804, 0, 5, "Q1", {5, 1, 1, 100}}}},
        {"a question without a name scores nothing", {{804, 0, 5, "", {0, 0, 0, 0}}}},
        {"a total of 0 gives 0 per cent",
         {{kPreset, 0, -1, "SCORE_TOTAL", {0, 0, -1, 0}}, {800, 1, 2, "", {2, 1, 0, 0}}}},
        {"the per cent is computed past 32 bits",
         {{kPreset, 0, 24999999, "SCORE_CORRECT", {0, 24999999, 0, 0}},
          {kPreset, 0, 1, "SCORE_TOTAL", {0, 24999999, 1, 0}},
          {800, 1, 0, "", {0, 25000000, 2, 1250000000}}}},
        {"sums wrap at 32 bits",
         {{kPreset, 0, 2147483647, "SCORE_VALUE", {2147483647, 0, 0, 0}},
          {800, 0, 1, "", {-2147483647 - 1, 0, 1, 0}}}},
    };
    for (const Sequence& sequence : sequences) {
        // Also forgets the points kept for each question; otherwise Q1, left at 3 by the second
        // sequence, would spoil the first step of the third.
        manager.ClearVariables();
        for (size_t i = 0; i < sequence.steps.size(); ++i) {
            const Step& step = sequence.steps[i];
            SCOPED_TRACE(std::string(sequence.title) + ", step " + std::to_string(i + 1));
            // A preset goes around the manager, so the per cent stays as it was until the next
            // score action computes it.
            if (step.code == kPreset)
                manager.GetVariableList()->FindOrCreate(step.name)->SetNumber(step.points);
            else
                EXPECT_TRUE(DeliverScore(step.code, step.flag, step.points, step.name));
            EXPECT_EQ(CurrentScore(), step.expected);
        }
    }
}

TEST_F(ScoreManagerTest, ClearingRemovesEveryVariableAndResetsTheScore) {
    QRVVariableList& variables = *manager.GetVariableList();
    variables.FindOrCreate("Answer")->SetText("yes");
    DeliverScore(800, 1, 7, "");
    QRVObjectAction clear(QRVClassWord(3, 1), 0);
    clear.SetActionCode(805);
    EXPECT_TRUE(Deliver(clear)) << "805 is taken whatever the action's class";
    EXPECT_EQ(variables.Find("Answer"), nullptr);
    // Counted before CurrentScore, whose FindOrCreate would itself add a missing score variable
    // and hide the loss.
    ASSERT_EQ(variables.GetCount(), 4);
    EXPECT_EQ(CurrentScore(), (Score{0, 0, 0, 0}));
    // The lower-case name must find the variable too, so lookup ignores case.
    EXPECT_STREQ(variables.Find("score_percent")->GetValue(), "0");
}

TEST_F(ScoreManagerTest, ActionsOfTheWrongClassOrCodeAreNotTaken) {
    QRVObjectAction plain(QRVClassWord(3, 1), 0);
    plain.SetActionCode(800);
    EXPECT_FALSE(Deliver(plain));
    plain.SetActionCode(802);
    EXPECT_FALSE(Deliver(plain));
    // The reset is accepted from a plain action, unlike 800 and 802, which need the class that
    // belongs to their code.
    plain.SetActionCode(801);
    EXPECT_TRUE(Deliver(plain));
    EXPECT_FALSE(DeliverScore(802, 0, 0, "")) << "a score action is no store-information action";
    EXPECT_FALSE(DeliverScore(803, 0, 0, ""));
    // The opposite mismatch: a store action carrying the code of a score answer.
    QRVStoreInfoObjectAction store;
    store.SetActionCode(800);
    EXPECT_FALSE(Deliver(store));
    EXPECT_EQ(manager.GetVariableList()->Find("SCORE_TOTAL")->GetNumber(), 0)
        << "untouched by what was refused";
}

} // namespace
