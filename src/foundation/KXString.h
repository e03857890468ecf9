// The heap string of the whole system: null buffer when empty, otherwise a zero-terminated copy.
#pragma once

#include <cstdint>

class KXString {
public:
    KXString() = default;
    KXString(const char* text);
    KXString(const char* text, int32_t length);
    KXString(const KXString& other);
    ~KXString();

    KXString& operator=(const char* text);
    KXString& operator=(const KXString& other);
    // Keeps the characters before the first zero byte of the copy, so an embedded zero cuts the text.
    void Assign(const char* text, int32_t length);

    KXString& operator+=(const KXString& other);
    KXString& operator+=(const char* text);

    bool operator==(const KXString& other) const;
    bool operator==(const char* text) const;
    bool operator!=(const KXString& other) const { return !(*this == other); }

    void Empty();
    const char* GetBuffer() const { return m_buffer; }
    int32_t GetLength() const { return m_length; }

protected:
    // For readers that fill the characters in place: the old text is dropped and the new buffer holds
    // length zero bytes and the terminator.
    char* PrepareBuffer(int32_t length);

private:
    void Append(const char* text, int32_t length);
    void Adopt(char* buffer, int32_t length);

    char* m_buffer = nullptr;
    int32_t m_length = 0;
};
