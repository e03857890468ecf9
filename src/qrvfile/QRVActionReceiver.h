// The root of everything that receives actions, with its registration in the application's registry.
#pragma once

#include "qrvfile/QRVFileObject.h"

class QRVObjectAction;
class QRVActionContext;

class QRVActionReceiver : public QRVFileObject {
public:
    // The application's receiver registry as receivers see it; the application installs it while it
    // exists, so that a receiver outliving the application leaves it alone.
    class Directory {
    public:
        virtual ~Directory() = default;
        virtual void Add(QRVActionReceiver& receiver) = 0;
        virtual bool Remove(QRVActionReceiver& receiver) = 0;
    };
    static void SetDirectory(Directory* directory);

    QRVActionReceiver(uint32_t classWord, int32_t number) : QRVFileObject(classWord, number) {}
    // Takes the other object's code and starts unregistered.
    QRVActionReceiver(const QRVActionReceiver& other) : QRVFileObject(other.GetCode()) {}
    QRVActionReceiver& operator=(const QRVActionReceiver&) = delete;

    ~QRVActionReceiver() override;
    // Answers whether the receiver took the action; a subclass passes actions it does not know to its base.
    virtual bool HandleAction(QRVObjectAction& action, QRVActionContext& context);
    virtual void GetViewCode(QRVObjectCode& code) { code = QRVObjectCode::None(); }
    virtual void GetPageCode(QRVObjectCode& code) { code = QRVObjectCode::None(); }

    void Register();
    bool Unregister();
    bool IsRegistered() const { return m_Registered; }

private:
    bool m_Registered = false;
};
