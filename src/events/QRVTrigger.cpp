/*
 * Reads triggers from the compiled file and decides whether two of them describe the same event.
 * Static registrations tie each kind's category and kind number to a function that creates it;
 * Read then opens the object's folder and lets the kind's ReadFields fill in its data. Matches
 * compares a trigger with another one, which may equally have been built in code through the
 * constructors. It first requires the same kind and then equal data.
 */
#include "events/QRVTrigger.h"

#include "events/QRVObjectAction.h"
#include "platform/WinCrt.h"
#include "qrvfile/QRVCompiledFile.h"
#include "qrvfile/QRVFieldReader.h"
#include "qrvfile/QRVFileFolderGuard.h"
#include "resources/QRVClassRegistry.h"

namespace {

// The result is returned as a temporary, so each constant below is constructed in place during
// static initialization.
template <class Trigger> QRVClassRegistration RegisterTrigger() {
    return QRVClassRegistration(Trigger::kCategory, Trigger::kKind, QRVCreateObject<Trigger>);
}

const QRVClassRegistration autoStartRegistration = RegisterTrigger<QRVAutoStartTrigger>();
const QRVClassRegistration mouseRegistration = RegisterTrigger<QRVMouseTrigger>();
const QRVClassRegistration keyboardRegistration = RegisterTrigger<QRVKeyboardTrigger>();
const QRVClassRegistration dropRegistration = RegisterTrigger<QRVDropTrigger>();
const QRVClassRegistration synchronizationRegistration = RegisterTrigger<QRVSynchronizationTrigger>();

// Uses the same two constants as the registration, so a trigger built in code carries the class
// word its kind is registered under.
template <class Trigger> uint32_t ClassWordOf() {
    return QRVClassWord(Trigger::kCategory, Trigger::kKind);
}

} // namespace

// Shared by the kinds, which supply only ReadFields. The folder must be open before the fields are
// read and is closed after them.
void QRVTrigger::Read(QRVCompiledFile& file) {
    QRVFileFolderGuard folder(file);
    folder.Open(GetCode(), QRVObjectCode::kClassKeyLength, false, false, true);
    ReadFields(file);
    folder.Close();
}

QRVAutoStartTrigger::QRVAutoStartTrigger() : QRVTrigger(ClassWordOf<QRVAutoStartTrigger>(), 0) {}

// This kind has no data, so being of the same kind is enough.
bool QRVAutoStartTrigger::Matches(const QRVTrigger& other) const {
    return dynamic_cast<const QRVAutoStartTrigger*>(&other) != nullptr;
}

QRVMouseTrigger::QRVMouseTrigger(uint16_t mouseCode)
    : QRVTrigger(ClassWordOf<QRVMouseTrigger>(), 0), m_mouseCode(mouseCode) {}

// The cast gives null for a trigger of another kind, which then counts as no match; the other
// kinds rely on the same test.
bool QRVMouseTrigger::Matches(const QRVTrigger& other) const {
    const auto* mouse = dynamic_cast<const QRVMouseTrigger*>(&other);
    // All 16 bits count, so a plain click does not answer a Shift-click.
    return mouse && mouse->m_mouseCode == m_mouseCode;
}

void QRVMouseTrigger::ReadFields(QRVCompiledFile& file) {
    m_mouseCode = ReadUInt16(file);
}

QRVKeyboardTrigger::QRVKeyboardTrigger(uint16_t keyCode)
    : QRVTrigger(ClassWordOf<QRVKeyboardTrigger>(), 0), m_keyCode(keyCode) {}

// Both codes are lower-cased, so 65 ('A') and 97 ('a') match in either direction.
bool QRVKeyboardTrigger::Matches(const QRVTrigger& other) const {
    const auto* keyboard = dynamic_cast<const QRVKeyboardTrigger*>(&other);
    // The Windows runtime's lower-casing changes only A-Z, whatever the host's locale would do.
    return keyboard && crt_tolower(keyboard->m_keyCode) == crt_tolower(m_keyCode);
}

void QRVKeyboardTrigger::ReadFields(QRVCompiledFile& file) {
    m_keyCode = ReadUInt16(file);
}

QRVDropTrigger::QRVDropTrigger(const QRVObjectCode& dropped)
    : QRVTrigger(ClassWordOf<QRVDropTrigger>(), 0), m_droppedCode(dropped) {}

// Matches only for the same dropped object; another object dropped in the same place is a
// different event.
bool QRVDropTrigger::Matches(const QRVTrigger& other) const {
    const auto* drop = dynamic_cast<const QRVDropTrigger*>(&other);
    return drop && drop->m_droppedCode == m_droppedCode;
}

void QRVDropTrigger::ReadFields(QRVCompiledFile& file) {
    m_droppedCode = ReadObjectCode(file);
}

QRVSynchronizationTrigger::QRVSynchronizationTrigger(uint32_t syncCode, const QRVObjectCode& source)
    : QRVTrigger(ClassWordOf<QRVSynchronizationTrigger>(), 0), m_syncCode(syncCode), m_source(source) {}

// Code and source must both agree, so the end of one medium does not answer for the end of
// another, nor for its own start.
bool QRVSynchronizationTrigger::Matches(const QRVTrigger& other) const {
    const auto* sync = dynamic_cast<const QRVSynchronizationTrigger*>(&other);
    return sync && sync->m_syncCode == m_syncCode && sync->m_source == m_source;
}

// The code precedes the source in the file; swapping the reads would misread both.
void QRVSynchronizationTrigger::ReadFields(QRVCompiledFile& file) {
    m_syncCode = ReadUInt32(file);
    m_source = ReadObjectCode(file);
}
