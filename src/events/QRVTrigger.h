// Triggers: what happened (start, mouse, key, drop, a medium's start or end), compared with the stored ones.
#pragma once

#include "qrvfile/QRVFileDataObject.h"
#include "qrvfile/QRVObjectCode.h"

#include <cstdint>

class QRVCompiledFile;

class QRVTrigger : public QRVFileDataObject {
public:
    static constexpr int16_t kCategory = 3;

    // A trigger's own code is its class code with number 0, whatever number it was created with.
    QRVTrigger(uint32_t classWord, int32_t) : QRVFileDataObject(classWord, 0) {}
    QRVTrigger(const QRVTrigger&) = default;
    QRVTrigger& operator=(const QRVTrigger&) = delete;

    ~QRVTrigger() override = default;
    // Opens the trigger's folder by its class code and reads the kind's data.
    void Read(QRVCompiledFile& file) override;
    bool Validate() override { return true; }
    // Whether other is of this kind with the same data; other kinds never match.
    virtual bool Matches(const QRVTrigger& other) const = 0;
    virtual QRVTrigger* Clone() const = 0;

protected:
    virtual void ReadFields(QRVCompiledFile&) {}
};

// The page or object started or was shown.
class QRVAutoStartTrigger : public QRVTrigger {
public:
    static constexpr int16_t kKind = 22;
    QRVAutoStartTrigger();
    QRVAutoStartTrigger(uint32_t classWord, int32_t number) : QRVTrigger(classWord, number) {}
    bool Matches(const QRVTrigger& other) const override;
    QRVTrigger* Clone() const override { return new QRVAutoStartTrigger(*this); }
};

// A mouse event: the kind (1-8) in the low bits with the modifiers 0x10 Ctrl, 0x20 Alt, 0x40 Shift.
class QRVMouseTrigger : public QRVTrigger {
public:
    static constexpr int16_t kKind = 14;
    explicit QRVMouseTrigger(uint16_t mouseCode = 0);
    QRVMouseTrigger(uint32_t classWord, int32_t number) : QRVTrigger(classWord, number) {}
    bool Matches(const QRVTrigger& other) const override;
    QRVTrigger* Clone() const override { return new QRVMouseTrigger(*this); }

    uint16_t m_mouseCode = 0;

protected:
    void ReadFields(QRVCompiledFile& file) override;
};

// A key, matched regardless of the case of letters.
class QRVKeyboardTrigger : public QRVTrigger {
public:
    static constexpr int16_t kKind = 15;
    explicit QRVKeyboardTrigger(uint16_t keyCode = 0);
    QRVKeyboardTrigger(uint32_t classWord, int32_t number) : QRVTrigger(classWord, number) {}
    bool Matches(const QRVTrigger& other) const override;
    QRVTrigger* Clone() const override { return new QRVKeyboardTrigger(*this); }

    uint16_t m_keyCode = 0;

protected:
    void ReadFields(QRVCompiledFile& file) override;
};

// An object was dropped on the owner.
class QRVDropTrigger : public QRVTrigger {
public:
    static constexpr int16_t kKind = 16;
    explicit QRVDropTrigger(const QRVObjectCode& dropped = QRVObjectCode());
    QRVDropTrigger(uint32_t classWord, int32_t number) : QRVTrigger(classWord, number) {}
    bool Matches(const QRVTrigger& other) const override;
    QRVTrigger* Clone() const override { return new QRVDropTrigger(*this); }

    QRVObjectCode m_droppedCode;

protected:
    void ReadFields(QRVCompiledFile& file) override;
};

// A medium started (700) or ended (701).
class QRVSynchronizationTrigger : public QRVTrigger {
public:
    static constexpr int16_t kKind = 17;
    QRVSynchronizationTrigger(uint32_t syncCode, const QRVObjectCode& source);
    QRVSynchronizationTrigger(uint32_t classWord, int32_t number) : QRVTrigger(classWord, number) {}
    bool Matches(const QRVTrigger& other) const override;
    QRVTrigger* Clone() const override { return new QRVSynchronizationTrigger(*this); }

    uint32_t m_syncCode = 0;
    QRVObjectCode m_source;

protected:
    void ReadFields(QRVCompiledFile& file) override;
};
