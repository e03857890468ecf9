#include "events/QRVExpressionScanner.h"

#include "platform/WinCrt.h"

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsIdentifierStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsIdentifierPart(char c) {
    return IsIdentifierStart(c) || IsDigit(c);
}

bool IsSingleCharacterToken(char c) {
    switch (c) {
    case '&':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case '-':
    case '/':
    case ';':
    case '=':
    case '[':
    case ']':
    case '{':
    case '}':
        return true;
    default:
        return false;
    }
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Keywords are lower case only; anything longer that merely starts with one is an identifier.
int KeywordToken(std::string_view word, QRVExpressionValue& value) {
    if (word == "true" || word == "false") {
        value = QRVExpressionValue::FromBool(word == "true");
        return kTokenBool;
    }
    if (word == "not")
        return kTokenNot;
    if (word == "and")
        return kTokenAnd;
    if (word == "or")
        return kTokenOr;
    return kTokenIdent;
}

// Drops the quotes; a backslash or a double quote makes the next character literal, except that n and t
// after it give a line feed and a tab.
std::string Unescape(std::string_view quoted) {
    std::string text;
    text.reserve(quoted.size());
    const std::string_view inner = quoted.substr(1, quoted.size() - 2);
    for (size_t i = 0; i < inner.size(); ++i) {
        char c = inner[i];
        if ((c == '\\' || c == '"') && i + 1 < inner.size()) {
            c = inner[++i];
            if (c == 'n')
                c = '\n';
            else if (c == 't')
                c = '\t';
        }
        text += c;
    }
    return text;
}

} // namespace

void QRVExpressionScanner::Reset(const std::string& text) {
    m_input = std::string_view(text);
    m_input = m_input.substr(0, m_input.find('\0'));
    m_position = 0;
    m_text = std::string_view();
}

void QRVExpressionScanner::Take(size_t length) {
    m_text = m_input.substr(m_position, length);
    m_position += length;
}

int QRVExpressionScanner::Next(QRVExpressionValue& value) {
    for (;;) {
        while (IsSpace(At(m_position)))
            ++m_position;
        const char c = At(m_position);
        if (c == '\0') {
            m_text = std::string_view();
            return kTokenEnd;
        }
        if (IsIdentifierStart(c))
            return Identifier(MatchIdentifier(m_position), value);
        if (const size_t length = MatchBracketedIdentifier()) {
            Take(length);
            m_text = m_text.substr(1, length - 2);
            value = QRVExpressionValue::FromString(std::string(m_text));
            return kTokenIdent;
        }
        if (IsDigit(c)) {
            bool isReal = false;
            const size_t length = MatchNumber(isReal);
            return Number(length, isReal, value);
        }
        if (const size_t length = MatchString())
            return String(length, value);
        int token = kTokenEnd;
        if (const size_t length = MatchOperator(token)) {
            Take(length);
            return token;
        }
        // Characters that begin no token are passed over.
        ++m_position;
    }
}

size_t QRVExpressionScanner::MatchIdentifier(size_t at) const {
    if (!IsIdentifierStart(At(at)))
        return 0;
    size_t end = at + 1;
    while (IsIdentifierPart(At(end)))
        ++end;
    return end - at;
}

size_t QRVExpressionScanner::MatchBracketedIdentifier() const {
    if (At(m_position) != '<')
        return 0;
    const size_t name = MatchIdentifier(m_position + 1);
    if (name == 0 || At(m_position + 1 + name) != '>')
        return 0;
    return name + 2;
}

size_t QRVExpressionScanner::MatchNumber(bool& isReal) const {
    size_t end = m_position;
    while (IsDigit(At(end)))
        ++end;
    isReal = false;
    if (At(end) != '.' || !IsDigit(At(end + 1)))
        return end - m_position;
    isReal = true;
    end += 2;
    while (IsDigit(At(end)))
        ++end;
    // The exponent counts only complete, with its sign: 1.5e3 is 1.5 followed by the identifier e3.
    const char e = At(end);
    const char sign = At(end + 1);
    if ((e == 'e' || e == 'E') && (sign == '+' || sign == '-') && IsDigit(At(end + 2))) {
        end += 3;
        while (IsDigit(At(end)))
            ++end;
    }
    return end - m_position;
}

size_t QRVExpressionScanner::MatchString() const {
    if (At(m_position) != '"')
        return 0;
    // After a closing quote a further quote reopens the text (the pair stands for one quote), so the
    // match is the longest text that ends at a closing quote.
    enum { Inside, Escaped, Closed } state = Inside;
    size_t accepted = 0;
    for (size_t i = m_position + 1;; ++i) {
        const char c = At(i);
        if (c == '\0')
            break;
        if (state == Closed) {
            if (c != '"')
                break;
            state = Inside;
        } else if (state == Escaped) {
            if (c == '\n')
                break;
            state = Inside;
        } else if (c == '"') {
            state = Closed;
            accepted = i + 1 - m_position;
        } else if (c == '\\') {
            state = Escaped;
        } else if (c == '\n') {
            break;
        }
    }
    return accepted;
}

size_t QRVExpressionScanner::MatchOperator(int& token) const {
    const char c = At(m_position);
    const char next = At(m_position + 1);
    if ((c == '!' || c == '~' || c == '/') && next == '=') {
        token = kTokenNotEqual;
        return 2;
    }
    if (c == '<' || c == '>') {
        const bool orEqual = next == '=';
        token = c == '<' ? (orEqual ? kTokenLessEqual : kTokenLess)
                         : (orEqual ? kTokenGreaterEqual : kTokenGreater);
        return orEqual ? 2 : 1;
    }
    if (IsSingleCharacterToken(c)) {
        token = static_cast<unsigned char>(c);
        return 1;
    }
    return 0;
}

int QRVExpressionScanner::Identifier(size_t length, QRVExpressionValue& value) {
    Take(length);
    const int token = KeywordToken(m_text, value);
    if (token == kTokenIdent)
        value = QRVExpressionValue::FromString(std::string(m_text));
    return token;
}

int QRVExpressionScanner::Number(size_t length, bool isReal, QRVExpressionValue& value) {
    const char* digits = m_input.data() + m_position;
    Take(length);
    if (!isReal) {
        // A digit never follows the token, so the conversion stops at its end.
        value = QRVExpressionValue::FromInteger(crt_strtol(digits, nullptr, 10));
        return kTokenInt;
    }
    // The token alone: the conversion would read on past it (1.5e3 is the real 1.5 and then e3).
    value = QRVExpressionValue::FromFloat(crt_strtod(std::string(m_text).c_str(), nullptr));
    return kTokenReal;
}

int QRVExpressionScanner::String(size_t length, QRVExpressionValue& value) {
    Take(length);
    value = QRVExpressionValue::FromString(Unescape(m_text));
    return kTokenString;
}
