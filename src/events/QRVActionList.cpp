/*
 * Keeps actions with their delays in the order they were appended and hands copies to the
 * application when the event runs. Run posts clones and leaves the stored actions in place, so one
 * list can run repeatedly and Bind changes only what later runs post.
 */
#include "events/QRVActionList.h"

#include "events/QRVEventCondition.h"
#include "interfaces/QRVApp.h"

QRVActionList* QRVActionList::Clone() const {
    auto copy = std::make_unique<QRVActionList>();
    for (const ActionListData& entry : m_entries) {
        copy->Append(entry.m_delay, entry.m_action->Clone());
    }
    return copy.release();
}

void QRVActionList::Append(uint32_t delay, QRVObjectAction* action) {
    if (!action) {
        return;
    }
    m_entries.push_back(ActionListData{std::unique_ptr<QRVObjectAction>(action), delay});
}

void QRVActionList::SetDelay(int32_t index, uint32_t delay) {
    if (!IsIndex(index)) {
        return;
    }
    uint32_t& stored = m_entries[static_cast<size_t>(index)].m_delay;
    // The upper bits come from the new delay, bit 0 from either one: over a stored 1501, 2000
    // becomes 2001, while over a stored 0 it stays 2000.
    stored = (delay & ~1u) | ((delay | stored) & 1u);
}

void QRVActionList::Bind(const QRVObjectCode& viewCode, const QRVObjectCode& pageCode) {
    for (ActionListData& entry : m_entries) {
        entry.m_action->Bind(viewCode, pageCode);
    }
}

void QRVActionList::Run(const QRVEventCondition* condition) const {
    for (const ActionListData& entry : m_entries) {
        if (!g_pQRVApp) {
            return;
        }
        // Both clones exist before either is released, so if cloning the condition throws, the
        // action's clone is still freed.
        std::unique_ptr<QRVObjectAction> action(entry.m_action->Clone());
        std::unique_ptr<QRVEventCondition> test(condition ? condition->Clone() : nullptr);
        g_pQRVApp->PostDelayedAction(entry.m_delay, action.release(), test.release());
    }
}

QRVObjectAction* QRVActionList::GetAction(int32_t index) const {
    return IsIndex(index) ? m_entries[static_cast<size_t>(index)].m_action.get() : nullptr;
}

uint32_t QRVActionList::GetDelay(int32_t index) const {
    return IsIndex(index) ? m_entries[static_cast<size_t>(index)].m_delay : 0;
}
