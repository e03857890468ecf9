/*
 * Fills in actions made by the program itself, giving each an empty class code and then the action
 * code that tells a receiver what happened.
 */
#include "events/QRVNoticeActions.h"

namespace {

// Actions built in code are never looked up in the registry: they carry the empty class code.
constexpr uint32_t kNoClass = 0;

} // namespace

// The action code stays 0 here until the sender sets it.
QRVSynchronizationObjectAction::QRVSynchronizationObjectAction() : QRVObjectAction(kNoClass, 0) {}

QRVSynchronizationObjectAction::QRVSynchronizationObjectAction(uint32_t syncCode, const QRVObjectCode& source)
    : QRVObjectAction(kNoClass, 0), m_source(source) {
    SetActionCode(syncCode);
}

QRVVariableChangedAction::QRVVariableChangedAction(const KXString& name)
    : QRVObjectAction(kNoClass, 0), m_name(name) {
    SetActionCode(kVariableChanged);
}

// The base constructor takes only a class word and a number, so the target, action code, view and
// page go through the setters.
QRVKeyboardObjectAction::QRVKeyboardObjectAction(const QRVObjectCode& target, uint32_t code,
                                                 const QRVObjectCode& viewCode, const QRVObjectCode& pageCode,
                                                 uint32_t key, uint32_t keyData)
    : QRVObjectAction(kNoClass, 0), m_key(key), m_keyData(keyData) {
    SetTarget(target);
    SetActionCode(code);
    SetViewCode(viewCode);
    SetPageCode(pageCode);
}
