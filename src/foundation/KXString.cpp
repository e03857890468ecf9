/*
 * Keeps text in a heap buffer that belongs to one string, with its length alongside. Changes build
 * the new buffer first and then pass it to Adopt, which frees the old one; a failed allocation
 * therefore leaves the text as it was. A null source counts as empty text, and empty text may have
 * no buffer at all, so m_length is checked before the buffer is read.
 */
#include "foundation/KXString.h"

#include <cstring>

namespace {

int32_t LengthOf(const char* text) {
    return text ? static_cast<int32_t>(std::strlen(text)) : 0;
}

// A new buffer of length characters and a terminator, or null for the empty text.
char* CopyOf(const char* text, int32_t length) {
    if (!text || length <= 0)
        return nullptr;
    char* buffer = new char[static_cast<size_t>(length) + 1];
    std::memcpy(buffer, text, static_cast<size_t>(length));
    buffer[length] = '\0';
    return buffer;
}

} // namespace

KXString::KXString(const char* text) {
    *this = text;
}

KXString::KXString(const char* text, int32_t length) {
    Assign(text, length);
}

KXString::KXString(const KXString& other) {
    Adopt(CopyOf(other.m_buffer, other.m_length), other.m_length);
}

KXString::~KXString() {
    delete[] m_buffer;
}

KXString& KXString::operator=(const char* text) {
    // The copy is made before the old buffer goes, so a text that points into this string survives.
    int32_t length = LengthOf(text);
    Adopt(CopyOf(text, length), length);
    return *this;
}

KXString& KXString::operator=(const KXString& other) {
    Adopt(CopyOf(other.m_buffer, other.m_length), other.m_length);
    return *this;
}

void KXString::Assign(const char* text, int32_t length) {
    char* copy = CopyOf(text, length);
    // The length is counted again because the copied bytes may hold an earlier terminator:
    // "ab\0cd" with length 5 becomes a string of length 2.
    Adopt(copy, copy ? static_cast<int32_t>(std::strlen(copy)) : 0);
}

KXString& KXString::operator+=(const KXString& other) {
    Append(other.m_buffer, other.m_length);
    return *this;
}

KXString& KXString::operator+=(const char* text) {
    Append(text, LengthOf(text));
    return *this;
}

bool KXString::operator==(const KXString& other) const {
    return m_length == other.m_length &&
           (m_length == 0 || std::memcmp(m_buffer, other.m_buffer, static_cast<size_t>(m_length)) == 0);
}

bool KXString::operator==(const char* text) const {
    // With an empty side the lengths decide, so a null text equals an empty string and strcmp
    // never gets a null pointer.
    if (m_length == 0 || LengthOf(text) == 0)
        return m_length == LengthOf(text);
    return std::strcmp(m_buffer, text) == 0;
}

void KXString::Empty() {
    Adopt(nullptr, 0);
}

char* KXString::PrepareBuffer(int32_t length) {
    if (length <= 0) {
        Empty();
        return nullptr;
    }
    char* buffer = new char[static_cast<size_t>(length) + 1]();
    // The length recorded is the requested one, however little the caller then writes into the
    // zeroed buffer.
    Adopt(buffer, length);
    return buffer;
}

void KXString::Append(const char* text, int32_t length) {
    if (length <= 0)
        return;
    int32_t total = m_length + length;
    char* buffer = new char[static_cast<size_t>(total) + 1];
    if (m_length > 0)
        std::memcpy(buffer, m_buffer, static_cast<size_t>(m_length));
    // Both parts are copied before Adopt frees the old buffer, so appending a string to itself
    // works: "ab" becomes "abab".
    std::memcpy(buffer + m_length, text, static_cast<size_t>(length));
    buffer[total] = '\0';
    Adopt(buffer, total);
}

// Takes ownership of buffer, which must come from new[] and differ from the current one.
void KXString::Adopt(char* buffer, int32_t length) {
    delete[] m_buffer;
    m_buffer = buffer;
    m_length = buffer ? length : 0;
}
