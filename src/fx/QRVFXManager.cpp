/*
 * Keeps a table of effects by name and turns a stored reference into a running effect. FXParams
 * holds the name and owns the properties object, which is read from the file through the class
 * registry. CreateEffect searches the table for that name and passes the whole reference to the
 * factory found there, so an effect has to be registered before it can be created.
 */
#include "fx/QRVFXManager.h"

#include "platform/WinCrt.h"
#include "qrvfile/QRVCompiledFile.h"
#include "qrvfile/QRVFileFolderGuard.h"
#include "render/QRVFX.h"
#include "resources/QRVClassRegistry.h"

#include <memory>

namespace {

constexpr uint32_t kNextSubFolder = 0;

// An empty KXString has a null buffer, which _stricmp can't take.
const char* TextOf(const KXString& text) {
    return text.GetBuffer() ? text.GetBuffer() : "";
}

} // namespace

// ---- Effect reference ----

QRVFXManager::FXParams::FXParams(const FXParams& other) : QRVFileDataObject(other) {
    *this = other;
}

QRVFXManager::FXParams::~FXParams() {
    delete m_Properties;
}

QRVFXManager::FXParams& QRVFXManager::FXParams::operator=(const FXParams& other) {
    if (this == &other)
        return *this;
    delete m_Properties;
    // Cleared before Clone runs: if Clone throws, the destructor would otherwise delete the old
    // object a second time.
    m_Properties = nullptr;
    m_Name = other.m_Name;
    if (other.m_Properties)
        m_Properties = other.m_Properties->Clone();
    return *this;
}

// Takes ownership of the properties. They must not be the object already held, since that one is
// deleted first.
void QRVFXManager::FXParams::Set(const char* name, FXProperties* properties) {
    delete m_Properties;
    m_Properties = properties;
    m_Name = name;
}

void QRVFXManager::FXParams::Read(QRVCompiledFile& file) {
    try {
        ReadRequired(file);
    } catch (...) {
        // A broken reference must not cost its record: the page or object appears without the effect.
    }
}

// Begins with an empty reference and returns to it on failure, so a name without its properties is
// not left behind by a broken read; the exception still goes on to the caller.
void QRVFXManager::FXParams::ReadRequired(QRVCompiledFile& file) {
    Set("", nullptr);
    try {
        ReadFromOpenFolder(file);
    } catch (...) {
        Set("", nullptr);
        throw;
    }
}

void QRVFXManager::FXParams::ReadFromOpenFolder(QRVCompiledFile& file) {
    QRVFileFolderGuard folder(file);
    folder.Open(QRVObjectCode::None(), kNextSubFolder, false, false, true);
    m_Name.Read(file);
    QRVObjectCode propertiesClass;
    // Without a class code, or with an unset one, the reference keeps its name and has no
    // properties.
    if (file.ReadFirstClassCode(propertiesClass, QRVObjectCode::kClassKeyLength) &&
        !propertiesClass.IsUnset()) {
        std::unique_ptr<QRVCodedObject> created(
            QRVClassRegistry::GetInstance().Create(propertiesClass.GetClassWord(), 0));
        if (auto* record = dynamic_cast<QRVFileDataObject*>(created.get())) {
            // Until release, the unique_ptr owns the object, so a throwing Read or a record that
            // is not an FXProperties gets it deleted.
            record->Read(file);
            if (auto* properties = dynamic_cast<FXProperties*>(record)) {
                created.release();
                m_Properties = properties;
            }
        }
    }
    folder.Close();
}

// ---- The table ----

QRVFXManager::~QRVFXManager() {
    Effect head;
    while (m_Effects.GetAt(head, 0))
        m_Effects.Remove(head);
}

void QRVFXManager::RegisterEffect(const char* name, const char* displayName, Factory factory) {
    Effect entry;
    entry.m_Name = name;
    entry.m_DisplayName = displayName;
    entry.m_Factory = factory;
    // Duplicate names are not refused; CreateEffect stops at the first match, so the earlier
    // registration wins.
    m_Effects.Append(entry);
}

// Compares names without regard to case. Answers null for a reference that names no effect, for an
// unknown name and for an entry without a factory.
QRVFX* QRVFXManager::CreateEffect(const FXParams& reference, QRVBitmapObjectSurface* target,
                                  QRVObjectSurface* under, QRVDrawingSurface* owner) {
    if (!reference.NamesEffect())
        return nullptr;
    Effect entry;
    for (int32_t index = 0; m_Effects.GetAt(entry, index); ++index) {
        if (_stricmp(TextOf(entry.m_Name), TextOf(reference.GetName())) == 0)
            return entry.m_Factory ? entry.m_Factory(reference, target, under, owner) : nullptr;
    }
    return nullptr;
}
