// The publication's passwords, each granting a set of pages or chapters named by their codes.
#pragma once

#include "qrvfile/QRVObjectCode.h"
#include "qrvfile/QRVString.h"

#include <cstdint>
#include <memory>
#include <vector>

class QRVCompiledFile;

class QRVPasswordList {
public:
    struct Password {
        QRVString text;
        std::vector<QRVObjectCode> codes;
    };

    QRVPasswordList() = default;
    QRVPasswordList(const QRVPasswordList& other) { CopyFrom(other); }
    QRVPasswordList& operator=(const QRVPasswordList& other);

    // Empties the list and reads it from the open record: a 16-bit count, then for each password its
    // text and its codes, ended by the zero code.
    void Read(QRVCompiledFile& file);
    void CopyFrom(const QRVPasswordList& other);
    void Clear();

    // The first entry whose text equals the given one ignoring case; null when none.
    const Password* FindPassword(const char* text) const;
    // Only the first entry with that text is asked.
    bool Grants(const char* text, const QRVObjectCode& code) const;

    int32_t GetCount() const { return static_cast<int32_t>(m_passwords.size()); }
    const Password* GetAt(int32_t index) const;

private:
    static void ReadCodes(QRVCompiledFile& file, Password& password);

    std::vector<std::unique_ptr<Password>> m_passwords;
};
