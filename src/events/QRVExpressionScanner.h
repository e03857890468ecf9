// Splits an expression text into the tokens of the expression language, longest match first.
#pragma once

#include "events/QRVExpressionValue.h"

#include <cstddef>
#include <string>
#include <string_view>

// Token codes handed to the parser; single-character tokens are their own character code.
enum QRVExpressionToken : int {
    kTokenEnd = 0,
    kTokenError = 256,
    kTokenIdent = 257,
    kTokenBool = 258,
    kTokenInt = 259,
    kTokenReal = 260,
    kTokenString = 261,
    kTokenOr = 262,
    kTokenAnd = 263,
    kTokenNot = 264,
    kTokenUnaryMinus = 265,
    kTokenNotEqual = 266,
    kTokenLess = 267,
    kTokenGreater = 268,
    kTokenLessEqual = 269,
    kTokenGreaterEqual = 270,
};

class QRVExpressionScanner {
public:
    QRVExpressionScanner() = default;

    // Starts over on a text; a zero byte ends it. The text must outlive the scanning.
    void Reset(const std::string& text);

    // The next token's code; literals and identifiers leave their value (an identifier's as a string).
    int Next(QRVExpressionValue& value);
    // The characters of the token scanned last, "" at the end of the text.
    std::string_view GetText() const { return m_text; }

private:
    // Each answers the length of its longest match at the current position, 0 for none.
    size_t MatchIdentifier(size_t at) const;
    size_t MatchBracketedIdentifier() const;
    size_t MatchNumber(bool& isReal) const;
    size_t MatchString() const;
    size_t MatchOperator(int& token) const;

    int Identifier(size_t length, QRVExpressionValue& value);
    int Number(size_t length, bool isReal, QRVExpressionValue& value);
    int String(size_t length, QRVExpressionValue& value);

    char At(size_t position) const { return position < m_input.size() ? m_input[position] : '\0'; }
    void Take(size_t length);

    std::string_view m_input;
    size_t m_position = 0;
    std::string_view m_text;
};
