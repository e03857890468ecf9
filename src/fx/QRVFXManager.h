// The table of named effect factories, the effect reference that records carry (a name and a property
// record) and the base of the effects' property records.
#pragma once

#include "foundation/KXList.h"
#include "foundation/KXString.h"
#include "qrvfile/QRVFileDataObject.h"
#include "qrvfile/QRVString.h"

#include <cstdint>

class QRVBitmapObjectSurface;
class QRVCompiledFile;
class QRVDrawingSurface;
class QRVFX;
class QRVObjectSurface;

class QRVFXManager {
public:
    static constexpr int16_t kPropertiesCategory = 3;

    // The settings of one effect kind, read from the record keyed by its class code.
    class FXProperties : public QRVFileDataObject {
    public:
        FXProperties(uint32_t classWord, int32_t number) : QRVFileDataObject(classWord, number) {}
        ~FXProperties() override = default;
        void Read(QRVCompiledFile&) override {}
        bool Validate() override { return true; }
        virtual FXProperties* Clone() const = 0;
        // False for a record of another kind.
        virtual bool Equals(const FXProperties& other) const = 0;
    };

    // An effect as a record names it; an empty name means none.
    class FXParams : public QRVFileDataObject {
    public:
        FXParams() = default;
        FXParams(const FXParams& other);
        ~FXParams() override;
        FXParams& operator=(const FXParams& other);

        // Reads the next sub-folder of the open folder; a reference that cannot be read names no effect.
        void Read(QRVCompiledFile& file) override;
        // As Read, but a reference that cannot be read fails with the file's exception: for records in
        // which no field is optional.
        void ReadRequired(QRVCompiledFile& file);
        bool Validate() override { return true; }

        const QRVString& GetName() const { return m_Name; }
        bool NamesEffect() const { return m_Name.GetLength() != 0; }
        const FXProperties* GetProperties() const { return m_Properties; }
        // For records made at run time; takes the properties.
        void Set(const char* name, FXProperties* properties);

    private:
        void ReadFromOpenFolder(QRVCompiledFile& file);

        QRVString m_Name;
        FXProperties* m_Properties = nullptr;
    };

    using Factory = QRVFX* (*)(const FXParams& reference, QRVBitmapObjectSurface* target,
                               QRVObjectSurface* under, QRVDrawingSurface* owner);

    struct Effect {
        KXString m_Name;
        KXString m_DisplayName;
        Factory m_Factory = nullptr;
        bool operator==(const Effect& other) const { return m_Name == other.m_Name; }
    };

    QRVFXManager() = default;
    virtual ~QRVFXManager();
    QRVFXManager(const QRVFXManager&) = delete;
    QRVFXManager& operator=(const QRVFXManager&) = delete;

    void RegisterEffect(const char* name, const char* displayName, Factory factory);
    // The first entry whose name matches without regard to ASCII case makes the effect; the caller owns
    // it. Null for an empty or unknown name.
    QRVFX* CreateEffect(const FXParams& reference, QRVBitmapObjectSurface* target, QRVObjectSurface* under,
                        QRVDrawingSurface* owner);
    int32_t GetEffectCount() const { return m_Effects.GetCount(); }
    bool GetEffectAt(int32_t index, Effect& effect) const { return m_Effects.GetAt(effect, index); }

private:
    KXList<Effect> m_Effects;
};
