// One event: the actions it posts when it runs and the condition they wait on.
#pragma once

#include "events/QRVActionList.h"
#include "events/QRVEventCondition.h"
#include "qrvfile/QRVFileDataObject.h"

#include <cstdint>
#include <memory>

class QRVCompiledFile;

class QRVEvent : public QRVFileDataObject {
public:
    static constexpr int16_t kCategory = 3;
    static constexpr int16_t kKind = 0;

    QRVEvent();
    QRVEvent(uint32_t classWord, int32_t number);
    QRVEvent& operator=(const QRVEvent&) = delete;

    ~QRVEvent() override = default;
    // Replaces the actions and the condition by those of the event's folder; a record that cannot be
    // read or validated is dropped and counted on the file.
    void Read(QRVCompiledFile& file) override;
    bool Validate() override { return true; }
    virtual QRVActionList* CreateActionList() { return new QRVActionList(); }
    // The actions and the condition cloned; the caller owns it.
    virtual QRVEvent* Clone() const;

    // Posts the actions, each with its own clone of the condition; nothing without actions.
    void Run() const;
    void Bind(const QRVObjectCode& viewCode, const QRVObjectCode& pageCode);

    // Null until the first action.
    QRVActionList* GetActionList() const { return m_actions.get(); }
    QRVEventCondition* GetCondition() const { return m_condition.get(); }
    // For events built in code: the event owns what it is given.
    void AppendAction(uint32_t delay, QRVObjectAction* action);
    void SetCondition(QRVEventCondition* condition) { m_condition.reset(condition); }

protected:
    QRVEvent(const QRVEvent& other);

private:
    // Appends an action or takes the first condition; any other record is deleted unread.
    void ReadEntry(QRVCompiledFile& file, const QRVObjectCode& code);
    void ReadDelays(QRVCompiledFile& file);

    std::unique_ptr<QRVActionList> m_actions;
    std::unique_ptr<QRVEventCondition> m_condition;
};
