// The exceptions that carry failures up to the start-up routine, which reports them and ends the run.
#pragma once

#include "foundation/KXString.h"

#include <cstdint>

class QRVException {
public:
    QRVException() = default;
    // Thrown by pointer and deleted through the base, so the destructor is virtual.
    virtual ~QRVException() = default;
    virtual void Report() {}
};

// Thrown by value when the heap or global memory refuses an allocation.
class QRVNewFailException : public QRVException {
public:
    explicit QRVNewFailException(int32_t byteCount) : m_byteCount(byteCount) {}
    void Report() override;
    KXString GetReportText() const;
    int32_t GetByteCount() const { return m_byteCount; }

private:
    int32_t m_byteCount;
};

// A processor fault, thrown by pointer. Its text is never shown, so such a fault ends the run silently.
class QRVSEException : public QRVException {
public:
    explicit QRVSEException(uint32_t code) : m_code(code) {}
    KXString GetReportText() const;
    uint32_t GetCode() const { return m_code; }

private:
    uint32_t m_code;
};

// The wave and MIDI device errors share one report text.
class QRVDeviceErrorException : public QRVException {
public:
    explicit QRVDeviceErrorException(uint32_t code) : m_code(code) {}
    void Report() override;
    KXString GetReportText() const;
    uint32_t GetCode() const { return m_code; }

private:
    uint32_t m_code;
};

// Thrown by pointer.
class QRVWaveErrorException : public QRVDeviceErrorException {
public:
    using QRVDeviceErrorException::QRVDeviceErrorException;
};

// Thrown by pointer.
class QRVMidiErrorException : public QRVDeviceErrorException {
public:
    using QRVDeviceErrorException::QRVDeviceErrorException;
};

// A failed internal check; caught by pointer, reported and deleted.
class QRVAssertException {
public:
    virtual ~QRVAssertException() = default;
    virtual void Report() {}
};

// Ends the run quietly; caught by value.
class QRVUserExitException {};
