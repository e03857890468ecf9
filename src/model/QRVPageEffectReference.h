// A page's entry or exit transition as its record names it: the effect's name and the class of the
// effect's property record. The effect manager's own reference takes its place once effects exist.
#pragma once

#include "qrvfile/QRVObjectCode.h"
#include "qrvfile/QRVString.h"

class QRVCompiledFile;

class QRVPageEffectReference {
public:
    // Reads the next sub-folder of the open folder. A reference that cannot be read names no effect,
    // and the enclosing record goes on.
    void Read(QRVCompiledFile& file);

    // Empty: no effect.
    const QRVString& GetName() const { return m_name; }
    bool NamesEffect() const { return m_name.GetLength() != 0; }
    // Unset when the reference stores no property record.
    const QRVObjectCode& GetPropertiesClass() const { return m_propertiesClass; }

private:
    void ReadFromOpenFolder(QRVCompiledFile& file);

    QRVString m_name;
    QRVObjectCode m_propertiesClass;
};
