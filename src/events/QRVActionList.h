// The actions of one event with their delays; running it posts a clone of each to the event queue.
#pragma once

#include "events/QRVObjectAction.h"

#include <cstdint>
#include <memory>
#include <vector>

class QRVEventCondition;

class QRVActionList {
public:
    struct ActionListData {
        std::unique_ptr<QRVObjectAction> m_action;
        // Milliseconds.
        uint32_t m_delay = 0;
    };

    QRVActionList() = default;
    QRVActionList(const QRVActionList&) = delete;
    QRVActionList& operator=(const QRVActionList&) = delete;
    virtual ~QRVActionList() = default;

    virtual bool IsValid() { return true; }
    // A clone of every action with the same delays; the caller owns it.
    virtual QRVActionList* Clone() const;

    // The list owns the action from here on.
    void Append(uint32_t delay, QRVObjectAction* action);
    // An odd delay, once stored, stays odd: bit 0 of the stored value is kept. Nothing past the end.
    void SetDelay(int32_t index, uint32_t delay);
    void Bind(const QRVObjectCode& viewCode, const QRVObjectCode& pageCode);
    // Posts a clone of each action, with a clone of the condition (when there is one) to be tested when
    // the action falls due, after the action's delay.
    void Run(const QRVEventCondition* condition) const;

    int32_t GetCount() const { return static_cast<int32_t>(m_entries.size()); }
    // Null outside 0 .. GetCount() - 1.
    QRVObjectAction* GetAction(int32_t index) const;
    uint32_t GetDelay(int32_t index) const;

private:
    bool IsIndex(int32_t index) const { return index >= 0 && index < GetCount(); }

    std::vector<ActionListData> m_entries;
};
