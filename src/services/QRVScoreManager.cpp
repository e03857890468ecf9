/*
 * Keeps the quiz score and carries out store-information actions, both on one variable list, so
 * publication expressions can read and change the score like other variables. Scoring adds to the
 * value, correct and total variables and then derives the percentage from the new counts. Storing
 * first obtains a text, then puts it into a variable, a file or both. Relative file names depend
 * on the process's current directory, which is moved before such a file is opened and not moved
 * back. SetPublicationDirectory therefore has to run before file actions, while the current
 * directory is still the one the publication was opened from.
 */
#include "services/QRVScoreManager.h"

#include "events/QRVActionKinds.h"
#include "events/QRVExpressionEvaluator.h"
#include "platform/WinBase.h"
#include "services/QRVInfoTextFile.h"
#include "services/QRVSaveFileDialog.h"

#include <algorithm>
#include <limits>
#include <string>

namespace {

bool IsEmpty(const KXString& text) {
    return text.GetLength() == 0;
}

// The stored numbers are 32-bit: a sum past the range wraps, as it always has.
int32_t WrapToInt32(int64_t value) {
    // Going through the unsigned type keeps the low 32 bits: 2147483647 + 1 becomes -2147483648.
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

// The percentage is held at the limit instead of wrapping, so a huge positive result does not turn
// negative.
int32_t ClampToInt32(int64_t value) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

} // namespace

QRVScoreManager::QRVScoreManager() : QRVActionReceiver(QRVClassWord(0, 0), kReceiverNumber) {}

bool QRVScoreManager::HandleAction(QRVObjectAction& action, QRVActionContext&) {
    switch (action.GetActionCode()) {
    case kResetScoreAction:
        ResetScore();
        return true;
    case kClearVariablesAction:
        ClearVariables();
        return true;
    case kScoreAnswerAction:
        if (const auto* score = dynamic_cast<const QRVScoreObjectAction*>(&action)) {
            ScoreAnswer(*score);
            return true;
        }
        return false;
    case kScoreQuestionAction:
        if (const auto* score = dynamic_cast<const QRVScoreObjectAction*>(&action)) {
            ScoreQuestion(*score);
            return true;
        }
        return false;
    case kStoreInfoAction:
        if (const auto* store = dynamic_cast<const QRVStoreInfoObjectAction*>(&action)) {
            StoreInfo(*store);
            return true;
        }
        return false;
    default:
        return false;
    }
}

void QRVScoreManager::SetPublicationDirectory(const KXString& directory) {
    m_publicationDirectory = directory;
    // With "C:/books" as the current directory, "quiz" is kept as "C:/books/quiz" and still means
    // the same place after an action has moved elsewhere.
    if (!IsEmpty(directory) && PathIsRelativeA(directory.GetBuffer()))
        m_publicationDirectory = (CurrentDirectoryText() + "/" + directory.GetBuffer()).c_str();
    // A publication named without a directory lies in the current directory.
    m_publicationTree =
        IsEmpty(m_publicationDirectory) ? CurrentDirectoryText() : m_publicationDirectory.GetBuffer();
}

// ---- Score -------------------------------------------------------------------------------------------

void QRVScoreManager::ResetScore() {
    // Reserved creates a variable that is missing, so after a reset all four exist with the number
    // 0.
    Reserved(kValueName).SetNumber(0);
    Reserved(kCorrectName).SetNumber(0);
    Reserved(kTotalName).SetNumber(0);
    Reserved(kPercentName).SetNumber(0);
}

void QRVScoreManager::ClearVariables() {
    // The order matters: the reset puts back the reserved variables that RemoveAll has just taken
    // away.
    m_variables.RemoveAll();
    ResetScore();
}

int32_t QRVScoreManager::AddTo(QRVVariable& variable, int64_t amount) {
    // The sum is formed in 64 bits and only then cut down, as a signed 32-bit overflow would be
    // undefined.
    const int32_t number = WrapToInt32(variable.GetNumber() + amount);
    variable.SetNumber(number);
    return number;
}

void QRVScoreManager::SetPercent(int32_t correct, int32_t total) {
    // A publication may set the counts itself, so the total can be 0 and the product can pass 32 bits.
    const int64_t percent = total == 0 ? 0 : int64_t{correct} * 100 / total;
    // The division drops the fraction: 2 correct of 3 gives 66.
    Reserved(kPercentName).SetNumber(ClampToInt32(percent));
}

// Nothing records which answer was scored, so each call raises the total by one, also for the same
// answer again. The flag is added to the correct count as a number.
void QRVScoreManager::ScoreAnswer(const QRVScoreObjectAction& action) {
    AddTo(Reserved(kValueName), action.m_points);
    const int32_t correct = AddTo(Reserved(kCorrectName), action.m_flag);
    const int32_t total = AddTo(Reserved(kTotalName), 1);
    SetPercent(correct, total);
}

void QRVScoreManager::ScoreQuestion(const QRVScoreObjectAction& action) {
    if (IsEmpty(action.m_name))
        return;
    // A reset of the score keeps the question variables, so a question answered before it keeps counting
    // with its old points until the variables are cleared.
    QRVVariable& question = *m_variables.FindOrCreate(action.m_name);
    // An empty value marks a question not scored before. This must be read before SetNumber below
    // gives the variable a value.
    const bool isNew = *question.GetValue() == '\0';
    const int32_t oldPoints = question.GetNumber();
    // With the flag set the points add up, otherwise they replace the old ones: 5 old points and
    // an action of 3 give 8 or 3.
    const int32_t newPoints =
        action.m_flag != 0 ? WrapToInt32(int64_t{oldPoints} + action.m_points) : action.m_points;
    question.SetNumber(newPoints);

    // Only the difference reaches the score, so a question going from 5 to 3 points lowers the
    // value by 2 and is not counted twice.
    AddTo(Reserved(kValueName), int64_t{newPoints} - oldPoints);
    // Both numbers are 1 while the question is not correct, so their difference is the change in
    // the correct count. A new question with 3 points gives 1 - 0 = 1, a fall from 5 to 0 gives 0
    // - 1 = -1, and a change from 5 to 3 gives 0.
    const int correctBefore = isNew || oldPoints <= 0 ? 1 : 0;
    const int correctAfter = newPoints <= 0 ? 1 : 0;
    const int32_t correct = AddTo(Reserved(kCorrectName), correctBefore - correctAfter);
    const int32_t total = AddTo(Reserved(kTotalName), isNew ? 1 : 0);
    SetPercent(correct, total);
}

// ---- Stored information ------------------------------------------------------------------------------

void QRVScoreManager::StoreInfo(const QRVStoreInfoObjectAction& action) {
    // Statements work on the variables directly and yield no text, so the action's variable and
    // file names are not used.
    if (action.m_sourceKind == kSourceStatements) {
        QRVExpressionEvaluator(&m_variables).Execute(action.m_source);
        return;
    }
    KXString text;
    if (!TakeSourceText(action, text))
        return;
    // The variable is set before the file name is looked up, so a file name held in that same
    // variable is read with its new value.
    StoreInVariable(action, text);
    StoreInFile(action, text);
}

bool QRVScoreManager::TakeSourceText(const QRVStoreInfoObjectAction& action, KXString& text) {
    switch (action.m_sourceKind) {
    case kSourceAsWritten:
        text = action.m_source;
        return true;
    case kSourceVariable:
        // Reading a variable that does not exist creates it.
        text = m_variables.FindOrCreate(action.m_source)->GetValue();
        return true;
    case kSourceTextFile: {
        // The move comes before the read because a relative name is resolved against the current
        // directory.
        EnterFileDirectory(action.m_sourceInTempDirectory != 0);
        const KXString path = NameOrVariableValue(action.m_source, action.m_sourceIsVariableName != 0);
        return ReadInfoTextFile(path.GetBuffer(), text);
    }
    case kSourceExpression:
        text = QRVExpressionEvaluator(&m_variables).EvaluateToString(action.m_source);
        return true;
    default:
        // An unknown source kind counts as success and leaves the text empty, so a replacing
        // action then empties its target.
        return true;
    }
}

void QRVScoreManager::StoreInVariable(const QRVStoreInfoObjectAction& action, const KXString& text) {
    if (IsEmpty(action.m_variableName))
        return;
    QRVVariable& variable = *m_variables.FindOrCreate(action.m_variableName);
    if (action.m_replace != 0)
        variable.SetText(text);
    else
        variable.Append(text);
}

void QRVScoreManager::StoreInFile(const QRVStoreInfoObjectAction& action, const KXString& text) {
    if (IsEmpty(action.m_fileName))
        return;
    if (action.m_askForFile != 0) {
        // The reader picks the file: it may lie anywhere the reader can write.
        KXString chosen;
        // The action's file name is only the dialog's first suggestion and is not looked up as a
        // variable here. Cancelling writes nothing.
        if (AskSaveFileName(action.m_fileName, chosen))
            WriteInfoTextFile(chosen.GetBuffer(), text, action.m_replace != 0, nullptr);
        return;
    }
    const bool temporary = action.m_fileInTempDirectory != 0;
    EnterFileDirectory(temporary);
    const KXString path = NameOrVariableValue(action.m_fileName, action.m_fileNameIsVariableName != 0);
    // The publication's tree is allowed in both cases, the temporary directory only when the
    // action asks for it.
    std::vector<std::string> places{m_publicationTree};
    if (temporary)
        places.push_back(TemporaryDirectory());
    // A file that cannot be written is passed over (and logged), as the action has no way to complain.
    WriteInfoTextFile(path.GetBuffer(), text, action.m_replace != 0, &places);
}

std::string QRVScoreManager::TemporaryDirectory() {
    return LookUpTempDirectory({"TMP", "TEMP", "TMPDIR"});
}

void QRVScoreManager::EnterFileDirectory(bool temporary) {
    if (temporary) {
        // The same lookup supplies the directory entered here and the one StoreInFile allows, so a
        // plain file name lands inside an allowed place.
        SetCurrentDirectoryA(TemporaryDirectory().c_str());
        return;
    }
    // A publication named without a directory leaves the current directory where it is.
    if (!IsEmpty(m_publicationDirectory))
        SetCurrentDirectoryA(m_publicationDirectory.GetBuffer());
}

KXString QRVScoreManager::NameOrVariableValue(const KXString& name, bool isVariableName) {
    if (!isVariableName)
        return name;
    // A name without a variable creates one, and its value is then used as the path.
    return KXString(m_variables.FindOrCreate(name)->GetValue());
}
