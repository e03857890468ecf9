// The base of every timed object: the update controller ticks it when due and it answers its next due time.
#pragma once

#include "platform/WinTypes.h"

class QRVUpdateController;

class QRVUpdateTarget {
public:
    static constexpr DWORD kNoFurtherTick = 0xFFFFFFFFu;
    static constexpr short kTargetPriority = 10;

    // Takes the application's controller; a new target ticks on the controller's next run.
    QRVUpdateTarget();
    explicit QRVUpdateTarget(QRVUpdateController* controller);
    virtual ~QRVUpdateTarget();
    QRVUpdateTarget(const QRVUpdateTarget&) = delete;
    QRVUpdateTarget& operator=(const QRVUpdateTarget&) = delete;

    // Writes the multimedia time of the next tick into nextDue, or kNoFurtherTick.
    virtual void Tick(DWORD& nextDue) = 0;

    // Schedules the next tick delay ms from now.
    void ScheduleIn(DWORD delayMs);

protected:
    QRVUpdateController* m_UpdateController;
};
