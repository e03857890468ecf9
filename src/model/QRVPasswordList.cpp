/*
 * Reads the passwords from the publication's record, copies them deeply and answers which codes a
 * typed text opens. The list owns its entries through pointers, so a copy shares nothing with its
 * source. Access checks go through Grants, which relies on FindPassword for the text and then
 * searches that entry's codes.
 */
#include "model/QRVPasswordList.h"

#include "platform/WinCrt.h"
#include "qrvfile/QRVCompiledFile.h"
#include "qrvfile/QRVFieldReader.h"

#include <algorithm>

QRVPasswordList& QRVPasswordList::operator=(const QRVPasswordList& other) {
    CopyFrom(other);
    return *this;
}

void QRVPasswordList::Clear() {
    m_passwords.clear();
}

void QRVPasswordList::Read(QRVCompiledFile& file) {
    Clear();
    // A missing count reads as 0 and leaves the list empty.
    uint16_t count = 0;
    ReadOptional(count, uint16_t{0}, [&] { return ReadUInt16(file); });
    for (uint16_t i = 0; i < count; ++i) {
        auto password = std::make_unique<Password>();
        password->text.Read(file);
        ReadCodes(file, *password);
        m_passwords.push_back(std::move(password));
    }
}

void QRVPasswordList::ReadCodes(QRVCompiledFile& file, Password& password) {
    for (;;) {
        // A list cut short ends as if the zero code had been read.
        QRVObjectCode code;
        ReadOptional(code, QRVObjectCode::None(), [&] { return ReadObjectCode(file); });
        if (code.IsNone())
            return;
        password.codes.push_back(code);
    }
}

void QRVPasswordList::CopyFrom(const QRVPasswordList& other) {
    // Copying onto itself must stop here, because Clear would otherwise delete the entries about
    // to be copied.
    if (this == &other)
        return;
    Clear();
    for (const auto& source : other.m_passwords)
        m_passwords.push_back(std::make_unique<Password>(*source));
}

const QRVPasswordList::Password* QRVPasswordList::GetAt(int32_t index) const {
    // A negative index, or one equal to the count, yields null instead of reaching the vector.
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_passwords[static_cast<size_t>(index)].get();
}

const QRVPasswordList::Password* QRVPasswordList::FindPassword(const char* text) const {
    // Null and empty text are the same password, both here and in the stored entries.
    const char* wanted = text ? text : "";
    for (const auto& password : m_passwords) {
        const char* stored = password->text.GetBuffer() ? password->text.GetBuffer() : "";
        if (_stricmp(stored, wanted) == 0)
            return password.get();
    }
    return nullptr;
}

bool QRVPasswordList::Grants(const char* text, const QRVObjectCode& code) const {
    const Password* password = FindPassword(text);
    return password &&
           std::find(password->codes.begin(), password->codes.end(), code) != password->codes.end();
}
