// Creates stored objects from their class code: every concrete stored class registers a creator.
#pragma once

#include "foundation/KXList.h"
#include "qrvfile/QRVCodedObject.h"
#include "qrvfile/QRVCompiledFile.h"
#include "qrvfile/QRVFileException.h"
#include "qrvfile/QRVObjectCode.h"

#include <cstdint>
#include <memory>
#include <vector>

// Makes a new object whose code is set from the class-code word and the number.
using QRVCreator = QRVCodedObject* (*)(uint32_t classWord, int32_t number);

template <class T> QRVCodedObject* QRVCreateObject(uint32_t classWord, int32_t number) {
    return new T(classWord, number);
}

class QRVClassRegistry {
public:
    struct Entry {
        uint32_t classWord = 0;
        QRVCreator creator = nullptr;
        bool operator==(const Entry& other) const { return classWord == other.classWord; }
    };

    // Built on first use, which is the first registration during static initialisation.
    static QRVClassRegistry& GetInstance();

    virtual ~QRVClassRegistry() = default;

    // A second registration of a class replaces its creator.
    void Register(int16_t category, int16_t kind, QRVCreator creator);
    // Null when no class is registered under the word.
    virtual QRVCodedObject* Create(uint32_t classWord, int32_t number);
    // Every registered class-code word, in registration order.
    std::vector<uint32_t> GetClassWords();

    // Creates the object of the code's class, which must be of the Family the caller expects, and has it
    // read itself and validate. An object that cannot be created, is of another family, meets the end of
    // its record or a missing folder, or fails its validation is deleted and counted on the file: the
    // answer is null and reading goes on. Other file exceptions leave the call after the object is gone.
    template <class Family> Family* CreateAndRead(QRVCompiledFile& file, const QRVObjectCode& code);

private:
    QRVClassRegistry() = default;
    bool FindEntry(uint32_t classWord, Entry& found);

    KXList<Entry> m_entries;
};

// One static registration of one class.
class QRVClassRegistration {
public:
    QRVClassRegistration(int16_t category, int16_t kind, QRVCreator creator);
};

template <class Family>
Family* QRVClassRegistry::CreateAndRead(QRVCompiledFile& file, const QRVObjectCode& code) {
    std::unique_ptr<QRVCodedObject> created(Create(code.GetClassWord(), code.m_Number));
    std::unique_ptr<Family> object(dynamic_cast<Family*>(created.get()));
    if (!object) {
        file.CountUnreadableRecord();
        return nullptr;
    }
    created.release();
    try {
        object->Read(file);
    } catch (const QRVFileNonFatalException&) {
        file.CountUnreadableRecord();
        return nullptr;
    }
    if (!object->Validate()) {
        file.CountUnreadableRecord();
        return nullptr;
    }
    return object.release();
}
