// The exceptions that reading the compiled publication file throws, all by value.
#pragma once

#include <cstdint>

class QRVFileException {
public:
    virtual ~QRVFileException() = default;
};

// Readers catch this kind to take a field's default.
class QRVFileNonFatalException : public QRVFileException {};

// No data record, or fewer bytes than an exact read asked for.
class QRVFileIncompleteReadException : public QRVFileNonFatalException {};

class QRVFileFolderNotFoundException : public QRVFileNonFatalException {};

// A stream could not be cloned or moved.
class QRVFileErrorException : public QRVFileException {};

// Lengths that contradict one another: an entry past the end of its folder, a seek without a record.
class QRVFileCorruptFileException : public QRVFileException {};

// An operation that a read-only file kind does not support.
class QRVFileAssertException : public QRVFileException {
public:
    QRVFileAssertException(const char* sourceFile, int32_t line) : m_SourceFile(sourceFile), m_Line(line) {}
    const char* GetSourceFile() const { return m_SourceFile; }
    int32_t GetLine() const { return m_Line; }

private:
    const char* m_SourceFile;
    int32_t m_Line;
};
