/*
 * Maps class-code words to creator functions in one process-wide list. QRVClassRegistration
 * objects add to it through Register, and Create searches it from the front and calls the creator
 * it finds.
 */
#include "resources/QRVClassRegistry.h"

#include "foundation/KXListIterationGuard.h"

QRVClassRegistry& QRVClassRegistry::GetInstance() {
    // A function-local static is built before its first caller uses it, whatever order the source
    // files' static objects are initialised in.
    static QRVClassRegistry registry;
    return registry;
}

void QRVClassRegistry::Register(int16_t category, int16_t kind, QRVCreator creator) {
    const Entry entry{QRVObjectCode(category, kind, 0).GetClassWord(), creator};
    // Entries compare by their class word alone, so this takes out an earlier registration of the class.
    m_entries.Remove(entry);
    m_entries.Append(entry);
}

// The entry is copied out, so the walk over the list has ended before the creator runs. The caller
// owns the new object.
QRVCodedObject* QRVClassRegistry::Create(uint32_t classWord, int32_t number) {
    Entry entry;
    if (!FindEntry(classWord, entry))
        return nullptr;
    return entry.creator(classWord, number);
}

std::vector<uint32_t> QRVClassRegistry::GetClassWords() {
    std::vector<uint32_t> words;
    KXListIterationGuard guard(m_entries);
    guard.Begin();
    Entry entry;
    for (bool more = m_entries.GetFirst(entry, guard.GetCursor()); more;
         more = m_entries.GetNext(entry, guard.GetCursor()))
        words.push_back(entry.classWord);
    return words;
}

// The output doubles as the loop's working entry, so after false it may hold some other class's
// entry.
bool QRVClassRegistry::FindEntry(uint32_t classWord, Entry& found) {
    KXListIterationGuard guard(m_entries);
    guard.Begin();
    for (bool more = m_entries.GetFirst(found, guard.GetCursor()); more;
         more = m_entries.GetNext(found, guard.GetCursor()))
        if (found.classWord == classWord)
            return true;
    return false;
}

QRVClassRegistration::QRVClassRegistration(int16_t category, int16_t kind, QRVCreator creator) {
    QRVClassRegistry::GetInstance().Register(category, kind, creator);
}
