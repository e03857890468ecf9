// The action record: which receiver is to do what, in the view and page it was bound to.
#pragma once

#include "qrvfile/QRVFileDataObject.h"
#include "qrvfile/QRVObjectCode.h"

#include <cstdint>

class QRVCompiledFile;

class QRVObjectAction : public QRVFileDataObject {
public:
    static constexpr int16_t kCategory = 3;
    static constexpr int16_t kKind = 1;
    // Files of this version and older have no extra field after the page code.
    static constexpr uint32_t kLastVersionWithoutExtra = 0x4000000;

    // A command without parameters, built in code.
    QRVObjectAction();
    QRVObjectAction(uint32_t classWord, int32_t number);
    QRVObjectAction(const QRVObjectAction& other) = default;
    QRVObjectAction& operator=(const QRVObjectAction&) = delete;

    ~QRVObjectAction() override = default;
    // Opens the action's folder by its class code and reads the base fields, then the kind's own.
    void Read(QRVCompiledFile& file) override;
    bool Validate() override { return true; }
    virtual bool Check() { return true; }
    // A new action of the same kind with every field; the caller owns it.
    virtual QRVObjectAction* Clone() const;
    // Takes the view and page codes of the page instance being entered, so that what the action reaches
    // is the object of that same instance.
    virtual bool Bind(const QRVObjectCode& viewCode, const QRVObjectCode& pageCode);

    const QRVObjectCode& GetTarget() const { return m_target; }
    void SetTarget(const QRVObjectCode& target) { m_target = target; }
    uint32_t GetActionCode() const { return m_code; }
    void SetActionCode(uint32_t code) { m_code = code; }
    const QRVObjectCode& GetViewCode() const { return m_viewCode; }
    void SetViewCode(const QRVObjectCode& code) { m_viewCode = code; }
    const QRVObjectCode& GetPageCode() const { return m_pageCode; }
    void SetPageCode(const QRVObjectCode& code) { m_pageCode = code; }
    int32_t GetExtra() const { return m_extra; }

protected:
    // The kind's fields after the base part, inside the open folder; each kind reads its base's first.
    virtual void ReadFields(QRVCompiledFile& file);

private:
    QRVObjectCode m_target = QRVObjectCode::None();
    uint32_t m_code = 0;
    QRVObjectCode m_viewCode = QRVObjectCode::None();
    QRVObjectCode m_pageCode = QRVObjectCode::None();
    // Carried along with the action; no receiver looks at it.
    int32_t m_extra = 0;
};

// Class-code word of (category, kind) as the registry and the object codes use it.
constexpr uint32_t QRVClassWord(int16_t category, int16_t kind) {
    return static_cast<uint16_t>(category) | (static_cast<uint32_t>(static_cast<uint16_t>(kind)) << 16);
}
