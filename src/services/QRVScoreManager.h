// The quiz score in four reserved variables, the store-information action, and the publication's
// variable list, which the score manager owns for the whole run.
#pragma once

#include "foundation/KXString.h"
#include "model/QRVVariableList.h"
#include "qrvfile/QRVActionReceiver.h"

#include <cstdint>
#include <string>

class QRVScoreObjectAction;
class QRVStoreInfoObjectAction;

class QRVScoreManager : public QRVActionReceiver {
public:
    static constexpr int32_t kReceiverNumber = 4;
    static constexpr uint32_t kScoreAnswerAction = 800;
    static constexpr uint32_t kResetScoreAction = 801;
    static constexpr uint32_t kStoreInfoAction = 802;
    static constexpr uint32_t kScoreQuestionAction = 804;
    static constexpr uint32_t kClearVariablesAction = 805;

    static constexpr const char* kValueName = "SCORE_VALUE";
    static constexpr const char* kCorrectName = "SCORE_CORRECT";
    static constexpr const char* kTotalName = "SCORE_TOTAL";
    static constexpr const char* kPercentName = "SCORE_PERCENT";

    // Where the text of a store-information action comes from.
    static constexpr uint32_t kSourceAsWritten = 0;
    static constexpr uint32_t kSourceVariable = 1;
    static constexpr uint32_t kSourceTextFile = 2;
    static constexpr uint32_t kSourceExpression = 3;
    static constexpr uint32_t kSourceStatements = 4;

    QRVScoreManager();
    QRVScoreManager(const QRVScoreManager&) = delete;
    QRVScoreManager& operator=(const QRVScoreManager&) = delete;
    ~QRVScoreManager() override = default;

    // 801 and 805 of any class; 800 and 804 of a score action; 802 of a store-information action.
    bool HandleAction(QRVObjectAction& action, QRVActionContext& context) override;

    QRVVariableList* GetVariableList() { return &m_variables; }
    // The publication file's drive and directory, where text files not in the temporary directory lie. A
    // relative directory is taken from the current directory now, as the actions move the current
    // directory.
    void SetPublicationDirectory(const KXString& directory);

    void ResetScore();
    // Removes every variable of the publication, not only the score, then resets the score.
    void ClearVariables();
    void ScoreAnswer(const QRVScoreObjectAction& action);
    // Scores each question once: a question counts as correct while its points are above 0.
    void ScoreQuestion(const QRVScoreObjectAction& action);
    void StoreInfo(const QRVStoreInfoObjectAction& action);

private:
    QRVVariable& Reserved(const char* name) { return *m_variables.FindOrCreate(name); }
    // Adds to the variable's number with 32-bit wrap-around; answers the new number.
    static int32_t AddTo(QRVVariable& variable, int64_t amount);
    void SetPercent(int32_t correct, int32_t total);

    // The text the action stores; false when its source file could not be read, so nothing is stored.
    bool TakeSourceText(const QRVStoreInfoObjectAction& action, KXString& text);
    void StoreInVariable(const QRVStoreInfoObjectAction& action, const KXString& text);
    void StoreInFile(const QRVStoreInfoObjectAction& action, const KXString& text);
    // Where the actions' text files lie when they are not on the publication's side.
    static std::string TemporaryDirectory();
    // Relative file names start in the temporary directory or in the publication's.
    void EnterFileDirectory(bool temporary);
    // The name itself, or the value of the variable it names.
    KXString NameOrVariableValue(const KXString& name, bool isVariableName);

    QRVVariableList m_variables;
    KXString m_publicationDirectory;
    std::string m_publicationTree; // where the publication's own files may be written
};
