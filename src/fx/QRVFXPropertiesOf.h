// The shared half of the eight effect property records: the class code, the reader's folder, the copy and
// the comparison; each record gives its fields (as a tuple to compare) and their reading.
#pragma once

#include "events/QRVObjectAction.h"
#include "fx/QRVFXManager.h"
#include "qrvfile/QRVCompiledFile.h"
#include "qrvfile/QRVFieldReader.h"
#include "qrvfile/QRVFileFolderGuard.h"
#include "resources/QRVClassRegistry.h"

template <class Record, int16_t Kind> class QRVFXPropertiesOf : public QRVFXManager::FXProperties {
public:
    static constexpr int16_t kKind = Kind;

    QRVFXPropertiesOf() : FXProperties(QRVClassWord(QRVFXManager::kPropertiesCategory, Kind), 0) {}
    QRVFXPropertiesOf(uint32_t classWord, int32_t number) : FXProperties(classWord, number) {}

    // The record's own folder, keyed by its class code.
    void Read(QRVCompiledFile& file) override {
        QRVFileFolderGuard folder(file);
        folder.Open(GetCode(), QRVObjectCode::kClassKeyLength, false, false, true);
        static_cast<Record*>(this)->ReadFields(file);
        folder.Close();
    }
    FXProperties* Clone() const override { return new Record(static_cast<const Record&>(*this)); }
    // A record of another kind is never equal.
    bool Equals(const FXProperties& other) const override {
        const auto* same = dynamic_cast<const Record*>(&other);
        return same && static_cast<const Record&>(*this).Fields() == same->Fields();
    }
};

// Each record class registers under its class code with a creator of a record with its defaults.
#define QRV_FX_JOIN2(a, b) a##b
#define QRV_FX_JOIN(a, b) QRV_FX_JOIN2(a, b)
#define QRV_REGISTER_FX_PROPERTIES(Record)                                                                   \
    namespace {                                                                                              \
    const QRVClassRegistration QRV_FX_JOIN(fxPropertiesRegistration,                                         \
                                           __LINE__)(QRVFXManager::kPropertiesCategory, Record::kKind,       \
                                                     QRVCreateObject<Record>);                               \
    }
