// Helpers shared by the readers of event lists, event maps and events: the class-keyed entries of the
// open folder and the creation of the records they hold.
#pragma once

#include "qrvfile/QRVCompiledFile.h"
#include "qrvfile/QRVFileException.h"
#include "qrvfile/QRVObjectCode.h"
#include "resources/QRVClassRegistry.h"

#include <memory>

// Calls visit(code) for each named entry of the open folder, by its 4-byte class key, in file order.
// The all-0xFF key marks an entry that holds nothing to create.
template <class Visit> void ForEachClassEntry(QRVCompiledFile& file, Visit visit) {
    QRVObjectCode code;
    for (bool found = file.ReadFirstClassCode(code, QRVObjectCode::kClassKeyLength); found;
         found = file.ReadNextClassCode(code, QRVObjectCode::kClassKeyLength)) {
        if (!code.IsUnset()) {
            visit(code);
        }
        code = QRVObjectCode();
    }
}

// A new object of the code's class when one is registered and it belongs to Family; null otherwise.
template <class Family> std::unique_ptr<Family> CreateOfFamily(const QRVObjectCode& code) {
    std::unique_ptr<QRVCodedObject> created(
        QRVClassRegistry::GetInstance().Create(code.GetClassWord(), code.m_Number));
    auto* member = dynamic_cast<Family*>(created.get());
    if (!member) {
        return nullptr;
    }
    created.release();
    return std::unique_ptr<Family>(member);
}

// Reads and validates the record; one that ends early, misses its folder or fails its validation is
// counted on the file and answered false.
template <class Record> bool ReadAndValidate(QRVCompiledFile& file, Record& record) {
    try {
        record.Read(file);
    } catch (const QRVFileNonFatalException&) {
        file.CountUnreadableRecord();
        return false;
    }
    if (!record.Validate()) {
        file.CountUnreadableRecord();
        return false;
    }
    return true;
}
