/*
 * Collects a folder's entries as a tree of builders and encodes them in one pass. The adding calls
 * only append to m_Entries; Body() later walks them and WriteEntry asks each child for its own
 * Body(), so a sub-folder can still be filled after its parent has taken further entries. Except
 * for garbage, an entry becomes a 32-bit header, with the length in the low 30 bits and the kind
 * in the top two, and then its payload. Calls that open a sub-folder answer the child, the others
 * the same builder.
 */
#include "support/builder/FolderBuilder.h"

namespace qrvbuild {

namespace {

void PutWord(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        // Least significant byte first: 0x80000004 goes out as 04 00 00 80.
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

} // namespace

std::vector<uint8_t> CodeKey(int16_t category, int16_t kind, int32_t number) {
    FieldWriter key;
    key.Code(category, kind, number);
    return key.Data();
}

std::vector<uint8_t> ClassKey(int16_t category, int16_t kind) {
    FieldWriter key;
    key.U16(static_cast<uint16_t>(category)).U16(static_cast<uint16_t>(kind));
    return key.Data();
}

FolderBuilder::~FolderBuilder() = default;

FolderBuilder::Entry& FolderBuilder::Add(Kind kind) {
    m_Entries.push_back(std::make_unique<Entry>());
    m_Entries.back()->kind = kind;
    return *m_Entries.back();
}

FolderBuilder& FolderBuilder::Data(const FieldWriter& fields) {
    return Data(fields.Data());
}

FolderBuilder& FolderBuilder::Data(const std::vector<uint8_t>& bytes) {
    Add(Kind::Data).bytes = bytes;
    return *this;
}

FolderBuilder& FolderBuilder::Named(const std::vector<uint8_t>& key) {
    Entry& entry = Add(Kind::Named);
    entry.bytes = key;
    // The child lives on the heap, so the reference answered here stays valid while m_Entries
    // grows.
    entry.child = std::make_unique<FolderBuilder>();
    return *entry.child;
}

FolderBuilder& FolderBuilder::NamedCode(int16_t category, int16_t kind, int32_t number) {
    return Named(CodeKey(category, kind, number));
}

FolderBuilder& FolderBuilder::NamedClass(int16_t category, int16_t kind) {
    return Named(ClassKey(category, kind));
}

FolderBuilder& FolderBuilder::Anonymous() {
    Entry& entry = Add(Kind::Anonymous);
    entry.child = std::make_unique<FolderBuilder>();
    return *entry.child;
}

FolderBuilder& FolderBuilder::Record(int16_t category, int16_t kind, int32_t number,
                                     const FieldWriter& fields) {
    // Data answers the builder it is called on, so the caller gets the new sub-folder and not this
    // one.
    return NamedCode(category, kind, number).Data(fields);
}

FolderBuilder& FolderBuilder::ClassRecord(int16_t category, int16_t kind, const FieldWriter& fields) {
    return NamedClass(category, kind).Data(fields);
}

FolderBuilder& FolderBuilder::AnonymousRecord(const FieldWriter& fields) {
    return Anonymous().Data(fields);
}

FolderBuilder& FolderBuilder::RawEntry(uint32_t header, const std::vector<uint8_t>& bytes) {
    Entry& entry = Add(Kind::Raw);
    entry.rawHeader = header;
    entry.bytes = bytes;
    return *this;
}

FolderBuilder& FolderBuilder::Garbage(const std::vector<uint8_t>& bytes) {
    Add(Kind::Garbage).bytes = bytes;
    return *this;
}

FolderBuilder& FolderBuilder::AdjustLastLength(int64_t delta) {
    if (!m_Entries.empty()) {
        // Repeated calls add up. Raw and garbage entries ignore the delta, as WriteEntry takes no
        // computed length for them.
        m_Entries.back()->lengthDelta += delta;
    }
    return *this;
}

void FolderBuilder::WriteEntry(const Entry& entry, std::vector<uint8_t>& out) {
    if (entry.kind == Kind::Garbage) {
        out.insert(out.end(), entry.bytes.begin(), entry.bytes.end());
        return;
    }
    std::vector<uint8_t> payload = entry.bytes;
    if (entry.child) {
        const std::vector<uint8_t> body = entry.child->Body();
        payload.insert(payload.end(), body.begin(), body.end());
    }
    const auto declared = static_cast<uint32_t>(static_cast<int64_t>(payload.size()) + entry.lengthDelta);
    // The mask keeps a delta out of the kind bits: 4 bytes with a delta of -5 declare 0x3FFFFFFF.
    uint32_t header = declared & kLengthMask;
    switch (entry.kind) {
    case Kind::Data:
        header |= kDataRecordBit;
        break;
    case Kind::Anonymous:
        header |= kAnonymousBit;
        break;
    case Kind::Raw:
        header = entry.rawHeader;
        break;
    // A named folder sets neither bit; its length covers key and body, so an 8-byte key with one
    // 4-byte data record gives 8 + 4 + 4 = 16.
    default:
        break;
    }
    PutWord(out, header);
    out.insert(out.end(), payload.begin(), payload.end());
}

std::vector<uint8_t> FolderBuilder::Body() const {
    std::vector<uint8_t> body;
    for (const auto& entry : m_Entries) {
        WriteEntry(*entry, body);
    }
    return body;
}

} // namespace qrvbuild
