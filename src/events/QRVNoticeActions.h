// The actions built in code only: media and variable notices, and the keys the view hands to objects.
#pragma once

#include "events/QRVObjectAction.h"
#include "foundation/KXString.h"

#include <cstdint>

// A medium started (700) or ended (701); broadcast to every page object.
class QRVSynchronizationObjectAction : public QRVObjectAction {
public:
    static constexpr uint32_t kStarted = 700;
    static constexpr uint32_t kEnded = 701;

    QRVSynchronizationObjectAction();
    QRVSynchronizationObjectAction(uint32_t syncCode, const QRVObjectCode& source);
    QRVSynchronizationObjectAction(const QRVSynchronizationObjectAction& other) = default;
    QRVObjectAction* Clone() const override { return new QRVSynchronizationObjectAction(*this); }

    // The object whose playback started or ended; unset until the sender sets it.
    QRVObjectCode m_source;
};

// A variable's value was set (803); text objects that show it refresh themselves.
class QRVVariableChangedAction : public QRVObjectAction {
public:
    static constexpr uint32_t kVariableChanged = 803;

    explicit QRVVariableChangedAction(const KXString& name);
    QRVVariableChangedAction(const QRVVariableChangedAction& other) = default;
    QRVObjectAction* Clone() const override { return new QRVVariableChangedAction(*this); }

    KXString m_name;
};

// A key down (9), key up (10) or character (11) for the focused object.
class QRVKeyboardObjectAction : public QRVObjectAction {
public:
    static constexpr uint32_t kKeyDown = 9;
    static constexpr uint32_t kKeyUp = 10;
    static constexpr uint32_t kCharacter = 11;

    QRVKeyboardObjectAction(const QRVObjectCode& target, uint32_t code, const QRVObjectCode& viewCode,
                            const QRVObjectCode& pageCode, uint32_t key, uint32_t keyData);
    QRVKeyboardObjectAction(const QRVKeyboardObjectAction& other) = default;
    QRVObjectAction* Clone() const override { return new QRVKeyboardObjectAction(*this); }

    // The message's wParam and lParam.
    uint32_t m_key;
    uint32_t m_keyData;
};
