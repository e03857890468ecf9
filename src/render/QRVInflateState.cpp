/*
 * Turns a zlib stream into plain bytes, in pieces of whatever size the caller offers. Run steps
 * through the wrapper states and RunBlocks, inside them, through the block states; a stage that
 * lacks bits or room leaves its progress in the members, so that the next Run resumes it.
 * PullBytes feeds a 64-bit buffer from which the stages take bits, decoded bytes gather in the
 * window, and Flush passes them on. Huffman codes are looked up in tables packed by BuildTable,
 * either the shared fixed ones or those sent with a block. Start has to succeed before Run can
 * decode.
 */
#include "render/QRVInflateState.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

using Entry = QRVInflateState::Entry;

// Decoded bytes live in one straight buffer: the history first, then room to decode into. When everything
// decoded has been handed out and the room runs low, the last 32768 bytes move back to the start.
constexpr uint32_t kHistory = 32768;
constexpr uint32_t kCapacity = kHistory + 98304;
constexpr uint32_t kMaxMatch = 258;
// No symbol is decoded at or past this position, so even a match of 258 bytes begun at 130813 ends
// inside kCapacity.
constexpr uint32_t kDecodeLimit = kCapacity - kMaxMatch;
constexpr uint32_t kCopySlack = 16; // match copies run in 8-byte steps past their end

// Table entries: code length in bits 0-7, extra bits (or sub-table index bits) in 8-12, kind in 13-15,
// value in 16-31. A link sends the lookup on into a sub-table indexed by the bits after the root.
enum Kind : uint32_t { kLiteral = 0, kBase = 1, kEndOfBlock = 2, kLink = 3, kInvalid = 4 };

// The value must fit 16 bits. The largest distance base is 24577, and the literal table, the
// larger kind, has at most 1024 + 288 × 32 = 10240 entries, so sub-table offsets fit as well.
constexpr Entry MakeEntry(uint32_t length, uint32_t extra, Kind kind, uint32_t value) {
    return length | (extra << 8) | (uint32_t(kind) << 13) | (value << 16);
}
inline uint32_t LengthOf(Entry e) {
    return e & 0xFF;
}
inline uint32_t ExtraOf(Entry e) {
    return (e >> 8) & 0x1F;
}
inline uint32_t KindOf(Entry e) {
    return (e >> 13) & 7;
}
inline uint32_t ValueOf(Entry e) {
    return e >> 16;
}
// The count must stay below 64, since a shift by the full width is undefined.
inline uint64_t LowBits(uint64_t bits, uint32_t count) {
    return bits & ((uint64_t(1) << count) - 1);
}

// Indexed by symbol minus 257: symbol 266 has base 13 and one extra bit, so it stands for a length
// of 13 or 14.
constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistanceBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                        33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                        1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// A dynamic block sends the lengths of the code length code in this order, which puts the seldom
// used ones last, where they can be left out.
constexpr uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

enum class Alphabet { kLiterals, kDistances, kCodeLengths };

Entry SymbolEntry(Alphabet alphabet, uint32_t symbol, uint32_t length) {
    switch (alphabet) {
    case Alphabet::kLiterals:
        if (symbol < 256)
            return MakeEntry(length, 0, kLiteral, symbol);
        if (symbol == 256)
            return MakeEntry(length, 0, kEndOfBlock, 0);
        if (symbol < 286)
            return MakeEntry(length, kLengthExtra[symbol - 257], kBase, kLengthBase[symbol - 257]);
        // Symbols 286 and 287 are needed to complete the fixed code but stand for no length, so
        // meeting one in the data is an error.
        return MakeEntry(length, 0, kInvalid, 0);
    case Alphabet::kDistances:
        if (symbol < 30)
            return MakeEntry(length, kDistanceExtra[symbol], kBase, kDistanceBase[symbol]);
        return MakeEntry(length, 0, kInvalid, 0);
    case Alphabet::kCodeLengths:
        return MakeEntry(length, 0, kLiteral, symbol);
    }
    return MakeEntry(length, 0, kInvalid, 0);
}

// Deflate puts the first bit of a Huffman code lowest in the stream, while canonical codes are
// counted with the first bit highest. Reversed, a code can be matched against the low bits of the
// buffer: 110 becomes 011.
uint32_t Reverse(uint32_t code, uint32_t length) {
    uint32_t reversed = 0;
    for (uint32_t i = 0; i < length; ++i) {
        reversed = (reversed << 1) | (code & 1);
        code >>= 1;
    }
    return reversed;
}

// Builds the canonical code of the lengths into table (root lookup first, sub-tables after it). False for
// an over-subscribed set, or an incomplete one unless it is a single code of one bit. All zero lengths give
// an empty code whose every lookup is invalid.
bool BuildTable(const uint8_t* lengths, uint32_t count, Alphabet alphabet, uint32_t wantedRoot,
                std::vector<Entry>& table, int& rootBits) {
    uint32_t perLength[16] = {};
    uint32_t maxLength = 0;
    for (uint32_t s = 0; s < count; ++s) {
        ++perLength[lengths[s]];
        maxLength = std::max<uint32_t>(maxLength, lengths[s]);
    }
    // A block without matches may have no distance code at all, so this is no failure yet; a match
    // that looks up the empty table fails later.
    if (maxLength == 0) {
        rootBits = 1;
        table.assign(2, MakeEntry(0, 0, kInvalid, 0));
        return true;
    }
    // The number of codes still free at each length. Lengths 1, 2, 2 leave 1 and then 0, a
    // complete code; three codes of length 1 give 2 - 3 = -1 and are refused.
    int32_t left = 1;
    for (uint32_t len = 1; len <= 15; ++len) {
        left = (left << 1) - int32_t(perLength[len]);
        if (left < 0)
            return false;
    }
    if (left > 0 && maxLength != 1)
        return false;

    // A code whose longest word is shorter than the wanted root gets a smaller table and no
    // sub-tables.
    const uint32_t root = std::min(wantedRoot, maxLength);
    const uint32_t subBits = maxLength - root;
    rootBits = int(root);
    table.assign(size_t(1) << root, MakeEntry(root, 0, kInvalid, 0));

    uint32_t nextCode[16] = {};
    // Unused symbols have no code; counted here, they would shift the first code of the lengths
    // that follow.
    perLength[0] = 0;
    uint32_t code = 0;
    // Finds the first code of each length. Lengths 2, 1, 3, 3 give 0 for length 1, 10 for length 2
    // and 110 for length 3, whose second symbol then gets 111.
    for (uint32_t len = 1; len <= 15; ++len) {
        code = (code + perLength[len - 1]) << 1;
        nextCode[len] = code;
    }

    const uint32_t rootMask = (1u << root) - 1;
    for (uint32_t s = 0; s < count; ++s) {
        const uint32_t len = lengths[s];
        if (len == 0)
            continue;
        const uint32_t reversed = Reverse(nextCode[len]++, len);
        const Entry entry = SymbolEntry(alphabet, s, len);
        if (len <= root) {
            // A short code fills each slot whose low len bits match it: with a root of 4, the
            // reversed code 01 goes to slots 1, 5, 9 and 13.
            for (uint32_t i = reversed; i <= rootMask; i += 1u << len)
                table[i] = entry;
            continue;
        }
        const uint32_t prefix = reversed & rootMask;
        // The first long code with this prefix appends a sub-table big enough for the longest
        // code; later codes with the same prefix find it through the link.
        if (KindOf(table[prefix]) != kLink) {
            const uint32_t offset = uint32_t(table.size());
            table.resize(offset + (size_t(1) << subBits), MakeEntry(maxLength, 0, kInvalid, 0));
            // The link's own length of 0 is not consumed, because the sub-table entry carries the
            // whole code length, root bits included.
            table[prefix] = MakeEntry(0, subBits, kLink, offset);
        }
        const uint32_t base = ValueOf(table[prefix]);
        for (uint32_t i = reversed >> root; i < (1u << subBits); i += 1u << (len - root))
            table[base + i] = entry;
    }
    return true;
}

struct FixedTables {
    std::vector<Entry> literals, distances;
    int literalRoot = 0, distanceRoot = 0;

    // The longest literal code has 9 bits and the distance codes have 5, so both roots shrink to
    // that and neither table needs links. All 288 and 32 symbols are given lengths, even those
    // without a meaning, because the codes are complete only with them.
    FixedTables() {
        uint8_t lengths[288];
        std::fill(lengths, lengths + 144, 8);
        std::fill(lengths + 144, lengths + 256, 9);
        std::fill(lengths + 256, lengths + 280, 7);
        std::fill(lengths + 280, lengths + 288, 8);
        BuildTable(lengths, 288, Alphabet::kLiterals, 10, literals, literalRoot);
        std::fill(lengths, lengths + 32, 5);
        BuildTable(lengths, 32, Alphabet::kDistances, 8, distances, distanceRoot);
    }
};

// Built on the first use and then shared, unchanged, by the inflaters that meet a fixed block.
const FixedTables& Fixed() {
    static const FixedTables tables;
    return tables;
}

inline uint64_t Load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v; // little-endian machine
}

// What a stage asks of the loop around it.
enum Step : int { kContinue, kWantInput, kWantRoom, kFailed };

} // namespace

QRVInflateState::QRVInflateState() = default;
QRVInflateState::~QRVInflateState() = default;

// Also restarts a used state, which End clears first. Input and output stay as the caller set
// them.
int QRVInflateState::Start() {
    End();
    m_Window.reset(new (std::nothrow) uint8_t[kCapacity + kCopySlack]);
    if (!m_Window)
        return kNoMemory;
    std::memset(m_Window.get(), 0, kHistory);
    m_Wrapper = Wrapper::kHeader1;
    m_Block = Block::kHeader;
    m_FinalBlock = false;
    m_TrailerRead = 0;
    m_BitBuffer = 0;
    m_BitCount = 0;
    m_TotalIn = 0;
    // Decoding starts after a full history, so a distance of up to 32768 cannot point before the
    // buffer.
    m_Pos = m_Flushed = kHistory;
    return kProgress;
}

void QRVInflateState::End() {
    m_Window.reset();
    m_LiteralTable = {};
    m_DistanceTable = {};
    m_CodeLengthTable = {};
    // These may point into the tables just freed.
    m_Literals = m_Distances = nullptr;
}

// The fast path loads eight bytes but counts only those that fit whole: with 10 bits held, (63 -
// 10) >> 3 = 6 bytes are taken, which makes 58 bits. Part of the next byte is then already in the
// high bits; the next refill ORs the same bits over it, which changes nothing while the input
// continues with the same bytes.
void QRVInflateState::PullBytes() {
    if (m_InLeft >= 8) {
        if (m_BitCount < 56) {
            m_BitBuffer |= Load64(m_NextIn) << m_BitCount;
            const uint32_t n = uint32_t(63 - m_BitCount) >> 3;
            m_NextIn += n;
            m_InLeft -= n;
            m_TotalIn += n;
            m_BitCount += int(n * 8);
        }
        return;
    }
    // With fewer than eight bytes left they are added singly, so nothing past the input is read.
    // This path can fill the buffer to all 64 bits.
    while (m_BitCount <= 56 && m_InLeft > 0) {
        m_BitBuffer |= uint64_t(*m_NextIn++) << m_BitCount;
        --m_InLeft;
        ++m_TotalIn;
        m_BitCount += 8;
    }
}

// When the answer is false no bits have been taken, so the stage can return and ask again in a
// later call.
bool QRVInflateState::NeedBits(int count) {
    if (m_BitCount < count)
        PullBytes();
    return m_BitCount >= count;
}

// The caller must have made sure that count bits are held; otherwise m_BitCount would go negative.
uint32_t QRVInflateState::TakeBits(int count) {
    const uint32_t value = uint32_t(LowBits(m_BitBuffer, uint32_t(count)));
    m_BitBuffer >>= count;
    m_BitCount -= count;
    return value;
}

// Input enters in whole bytes, so the count modulo 8 is what remains of the byte being read: with
// 53 bits held, 5 are dropped and six whole bytes stay.
void QRVInflateState::DropToByte() {
    TakeBits(m_BitCount & 7);
}

// Copies as much as the output takes; the rest waits in the window for a later call.
void QRVInflateState::Flush() {
    const uint32_t n = std::min(m_Pos - m_Flushed, m_OutRoom);
    if (n == 0)
        return;
    std::memcpy(m_NextOut, m_Window.get() + m_Flushed, n);
    m_NextOut += n;
    m_OutRoom -= n;
    m_Flushed += n;
}

// Both positions are reset, so bytes not yet handed out would be lost. Run makes sure that there
// are none.
void QRVInflateState::SlideWindow() {
    std::memmove(m_Window.get(), m_Window.get() + m_Pos - kHistory, kHistory);
    m_Pos = m_Flushed = kHistory;
}

int QRVInflateState::Run() {
    if (!m_NextIn)
        return kNoInput;
    if (!m_Window)
        return kNoMemory;
    // Bits held over from an earlier call count as input too.
    const bool hadInput = m_InLeft > 0 || m_BitCount > 0;
    int step = kContinue;
    while (step == kContinue) {
        Flush();
        switch (m_Wrapper) {
        case Wrapper::kHeader1:
            if (!NeedBits(8)) {
                step = kWantInput;
                break;
            }
            m_Cmf = uint8_t(TakeBits(8));
            // The low four bits must name deflate, and the high four a window of at most 32768
            // bytes, which is as much history as is kept.
            if ((m_Cmf & 0x0F) != 8 || (m_Cmf >> 4) > 7) {
                step = kFailed;
                break;
            }
            m_Wrapper = Wrapper::kHeader2;
            break;
        case Wrapper::kHeader2: {
            if (!NeedBits(8)) {
                step = kWantInput;
                break;
            }
            const uint32_t flags = TakeBits(8);
            // Bit 5 announces a preset dictionary, which is refused. The two header bytes read as
            // one number must divide by 31: 0x78 0x9C gives 30876 = 31 × 996.
            if ((flags & 0x20) || (m_Cmf * 256u + flags) % 31 != 0) {
                step = kFailed;
                break;
            }
            m_Wrapper = Wrapper::kBlocks;
            m_Block = Block::kHeader;
            break;
        }
        case Wrapper::kBlocks:
            step = RunBlocks();
            // The room that ran out is in the window, not necessarily in the output. Once
            // everything is handed out the window slides and decoding goes on within the same
            // call.
            if (step == kWantRoom) {
                Flush();
                if (m_Pos != m_Flushed)
                    break; // the caller's output is full
                SlideWindow();
                step = kContinue;
            }
            break;
        case Wrapper::kTrailer:
            // The count is a member, so a trailer split between two inputs resumes at the right
            // byte.
            while (m_TrailerRead < 4 && NeedBits(8)) {
                TakeBits(8);
                ++m_TrailerRead;
            }
            if (m_TrailerRead < 4)
                step = kWantInput;
            else
                m_Wrapper = Wrapper::kEnd;
            break;
        case Wrapper::kEnd:
            // The end leaves the loop in the same way as missing input; m_Wrapper tells the two
            // apart below.
            step = kWantInput;
            break;
        }
    }
    // Bits above the count may hold bytes that the input pointer has passed already in a fast refill;
    // they must not outlive this call, whose caller may hand in other bytes.
    m_BitBuffer = m_BitCount >= 64 ? m_BitBuffer : LowBits(m_BitBuffer, uint32_t(m_BitCount));
    Flush();
    if (step == kFailed) {
        // After a failure among the blocks this makes later calls fail as well, until Start is
        // called.
        m_Block = Block::kBad;
        return kBadData;
    }
    // While decoded bytes still wait, the end is not reported; the caller has to offer more room
    // and call again.
    if (m_Wrapper == Wrapper::kEnd)
        return m_Pos == m_Flushed ? kStreamEnd : kProgress;
    const bool inWrapper = m_Wrapper != Wrapper::kBlocks;
    if (step == kWantInput && inWrapper && !hadInput)
        return kCutInWrapper;
    return kProgress;
}

int QRVInflateState::RunBlocks() {
    for (;;) {
        int step = kContinue;
        switch (m_Block) {
        case Block::kHeader:
            step = DecodeBlockHeader();
            break;
        case Block::kStoredLengths:
            step = ReadStoredLengths();
            break;
        case Block::kStoredCopy:
            step = CopyStored();
            break;
        case Block::kTableHeader:
            step = ReadTableHeader();
            break;
        case Block::kCodeLengthCodes:
            step = ReadCodeLengthCodes();
            break;
        case Block::kCodeLengths:
            step = ReadCodeLengths();
            break;
        case Block::kDecoding:
            step = DecodeSymbols();
            break;
        case Block::kFinalFlush:
            // The trailer begins on a byte boundary, so the last block's padding bits go first.
            DropToByte();
            m_Block = Block::kDone;
            m_Wrapper = Wrapper::kTrailer;
            return kContinue;
        case Block::kDone:
            return kContinue;
        case Block::kBad:
            return kFailed;
        }
        if (step != kContinue)
            return step;
    }
}

int QRVInflateState::DecodeBlockHeader() {
    // The final flag and the block type are taken together, so a cut in the input cannot separate
    // them.
    if (!NeedBits(3))
        return kWantInput;
    m_FinalBlock = TakeBits(1) != 0;
    switch (TakeBits(2)) {
    case 0:
        DropToByte();
        m_Block = Block::kStoredLengths;
        return kContinue;
    case 1:
        m_Literals = Fixed().literals.data();
        m_LiteralRoot = Fixed().literalRoot;
        m_Distances = Fixed().distances.data();
        m_DistanceRoot = Fixed().distanceRoot;
        m_Block = Block::kDecoding;
        return kContinue;
    case 2:
        m_Block = Block::kTableHeader;
        return kContinue;
    default:
        return kFailed;
    }
}

int QRVInflateState::ReadStoredLengths() {
    if (!NeedBits(32))
        return kWantInput;
    const uint32_t length = TakeBits(16);
    const uint32_t complement = TakeBits(16);
    // The second field is the first with its bits inverted: a length of 5 must come with 0xFFFA.
    if ((length ^ 0xFFFF) != complement)
        return kFailed;
    m_StoredLeft = length;
    m_Block = Block::kStoredCopy;
    return kContinue;
}

int QRVInflateState::CopyStored() {
    while (m_StoredLeft > 0) {
        if (m_Pos >= kDecodeLimit)
            return kWantRoom;
        // Stored bytes may run past kDecodeLimit up to kCapacity, since their number is known and
        // no match has to fit.
        uint32_t room = std::min(kCapacity - m_Pos, m_StoredLeft);
        // Whole bytes still in the bit buffer come first.
        while (room > 0 && m_BitCount >= 8) {
            m_Window[m_Pos++] = uint8_t(TakeBits(8));
            --room;
            --m_StoredLeft;
        }
        if (room == 0)
            continue;
        // The bytes are now copied straight from the input, so bits that a fast refill left above
        // the count must go; they would otherwise be ORed into different bytes later.
        m_BitBuffer = 0;
        m_BitCount = 0;
        const uint32_t n = std::min(room, m_InLeft);
        if (n == 0)
            return kWantInput;
        std::memcpy(m_Window.get() + m_Pos, m_NextIn, n);
        m_Pos += n;
        m_NextIn += n;
        m_InLeft -= n;
        m_TotalIn += n;
        m_StoredLeft -= n;
    }
    m_Block = m_FinalBlock ? Block::kFinalFlush : Block::kHeader;
    return kContinue;
}

int QRVInflateState::ReadTableHeader() {
    if (!NeedBits(14))
        return kWantInput;
    // Each declarator is evaluated before the next, so the three fields are taken in stream order.
    const uint32_t hlit = TakeBits(5), hdist = TakeBits(5), hclen = TakeBits(4);
    // At most 286 literal and 30 distance lengths are accepted, 316 together, which fits the 320
    // of m_Lengths.
    if (hlit > 29 || hdist > 29)
        return kFailed;
    m_LiteralCount = int(hlit) + 257;
    m_DistanceCount = int(hdist) + 1;
    m_CodeLengthCount = int(hclen) + 4;
    m_LengthsRead = 0;
    std::memset(m_Lengths, 0, sizeof m_Lengths);
    m_Block = Block::kCodeLengthCodes;
    return kContinue;
}

int QRVInflateState::ReadCodeLengthCodes() {
    while (m_LengthsRead < m_CodeLengthCount) {
        if (!NeedBits(3))
            return kWantInput;
        m_Lengths[kCodeLengthOrder[m_LengthsRead++]] = uint8_t(TakeBits(3));
    }
    if (!BuildTable(m_Lengths, 19, Alphabet::kCodeLengths, 7, m_CodeLengthTable, m_CodeLengthRoot))
        return kFailed;
    // The array now takes the literal and distance lengths, counted from 0 again.
    std::memset(m_Lengths, 0, sizeof m_Lengths);
    m_LengthsRead = 0;
    m_Block = Block::kCodeLengths;
    return kContinue;
}

int QRVInflateState::ReadCodeLengths() {
    const int total = m_LiteralCount + m_DistanceCount;
    const uint32_t rootMask = (1u << m_CodeLengthRoot) - 1;
    // Literal and distance lengths form one sequence, so a repeat may run from the first kind into
    // the second.
    while (m_LengthsRead < total) {
        PullBytes();
        // One lookup is enough: these lengths are sent in 3 bits and so are at most 7, the wanted
        // root, which rules out sub-tables.
        const Entry e = m_CodeLengthTable[m_BitBuffer & rootMask];
        const int length = int(LengthOf(e));
        // With too few bits held the entry found may be a chance match, so its length is tested
        // before its kind.
        if (length > m_BitCount)
            return kWantInput;
        if (KindOf(e) == kInvalid)
            return kFailed;
        const uint32_t symbol = ValueOf(e);
        if (symbol < 16) {
            TakeBits(length);
            m_Lengths[m_LengthsRead++] = uint8_t(symbol);
            continue;
        }
        const int extra = symbol == 16 ? 2 : symbol == 17 ? 3 : 7;
        // Nothing is taken until the code and its extra bits are both there, so a resumed call
        // reads the symbol again from its start.
        if (length + extra > m_BitCount)
            return kWantInput;
        TakeBits(length);
        // Symbol 16 repeats the previous length 3 to 6 times, 17 gives 3 to 10 zeros and 18 gives
        // 11 to 138.
        const int base = symbol == 16 ? 3 : symbol == 17 ? 3 : 11;
        const int repeat = base + int(TakeBits(extra));
        if (symbol == 16 && m_LengthsRead == 0)
            return kFailed;
        if (m_LengthsRead + repeat > total)
            return kFailed;
        const uint8_t value = symbol == 16 ? m_Lengths[m_LengthsRead - 1] : 0;
        std::memset(m_Lengths + m_LengthsRead, value, size_t(repeat));
        m_LengthsRead += repeat;
    }
    if (!BuildDynamicTables())
        return kFailed;
    m_Block = Block::kDecoding;
    return kContinue;
}

bool QRVInflateState::BuildDynamicTables() {
    if (!BuildTable(m_Lengths, uint32_t(m_LiteralCount), Alphabet::kLiterals, 10, m_LiteralTable,
                    m_LiteralRoot))
        return false;
    if (!BuildTable(m_Lengths + m_LiteralCount, uint32_t(m_DistanceCount), Alphabet::kDistances, 8,
                    m_DistanceTable, m_DistanceRoot))
        return false;
    // Taken after both builds, because building a table can move its storage.
    m_Literals = m_LiteralTable.data();
    m_Distances = m_DistanceTable.data();
    return true;
}

int QRVInflateState::DecodeSymbols() {
    const Entry* literals = m_Literals;
    const Entry* distances = m_Distances;
    const uint64_t literalMask = (uint64_t(1) << m_LiteralRoot) - 1;
    const uint64_t distanceMask = (uint64_t(1) << m_DistanceRoot) - 1;
    const int literalRoot = m_LiteralRoot, distanceRoot = m_DistanceRoot;
    uint8_t* const window = m_Window.get();
    uint32_t pos = m_Pos;
    int step = kContinue;
    for (;;) {
        if (pos >= kDecodeLimit) {
            step = kWantRoom;
            break;
        }
        // One refill serves a whole match: its longest form takes 15 + 5 + 15 + 13 = 48 bits, and
        // a refill gives at least 56 while the input lasts.
        PullBytes();
        uint64_t bits = m_BitBuffer;
        Entry e = literals[bits & literalMask];
        if (KindOf(e) == kLink)
            e = literals[ValueOf(e) + LowBits(bits >> literalRoot, ExtraOf(e))];
        const int length = int(LengthOf(e));
        if (length > m_BitCount) {
            step = kWantInput;
            break;
        }
        const uint32_t kind = KindOf(e);
        if (kind == kLiteral) {
            m_BitBuffer = bits >> length;
            m_BitCount -= length;
            window[pos++] = uint8_t(ValueOf(e));
            continue;
        }
        if (kind == kEndOfBlock) {
            m_BitBuffer = bits >> length;
            m_BitCount -= length;
            m_Block = m_FinalBlock ? Block::kFinalFlush : Block::kHeader;
            break;
        }
        if (kind != kBase) {
            step = kFailed;
            break;
        }
        const int lengthExtra = int(ExtraOf(e));
        // The bits of a match are only counted until its distance is complete, so running out of
        // input midway consumes nothing.
        int used = length + lengthExtra;
        if (used > m_BitCount) {
            step = kWantInput;
            break;
        }
        const uint32_t matchLength = ValueOf(e) + uint32_t(LowBits(bits >> length, uint32_t(lengthExtra)));
        const uint64_t rest = bits >> used;
        Entry d = distances[rest & distanceMask];
        if (KindOf(d) == kLink)
            d = distances[ValueOf(d) + LowBits(rest >> distanceRoot, ExtraOf(d))];
        // An invalid entry is an error only if its bits have really arrived; otherwise more input
        // may lead to another entry.
        if (KindOf(d) != kBase) {
            if (used + int(LengthOf(d)) > m_BitCount) {
                step = kWantInput;
                break;
            }
            step = kFailed;
            break;
        }
        const int distanceLength = int(LengthOf(d)), distanceExtra = int(ExtraOf(d));
        if (used + distanceLength + distanceExtra > m_BitCount) {
            step = kWantInput;
            break;
        }
        // Distance symbol 6 has base 9 and two extra bits, so extra bits of 3 give a distance of
        // 12. The largest result is 24577 + 8191 = 32768.
        const uint32_t distance =
            ValueOf(d) + uint32_t(LowBits(rest >> distanceLength, uint32_t(distanceExtra)));
        used += distanceLength + distanceExtra;
        m_BitBuffer = bits >> used;
        m_BitCount -= used;

        // The history before the first byte is zero, so every distance up to the window's size reads
        // something defined.
        uint8_t* to = window + pos;
        const uint8_t* from = to - distance;
        // At a distance of 8 or more, each step reads only bytes that are already written, even
        // when the match overlaps itself.
        if (distance >= 8) {
            for (uint32_t i = 0; i < matchLength; i += 8)
                std::memcpy(to + i, from + i, 8);
        } else if (distance == 1) {
            std::memset(to, *from, matchLength);
        } else {
            // Distances 2 to 7 repeat a short pattern and must go byte by byte: distance 3 after
            // abc with length 7 gives abcabca.
            for (uint32_t i = 0; i < matchLength; ++i)
                to[i] = from[i];
        }
        pos += matchLength;
    }
    // Every way out of the loop comes through here, so the bytes decoded so far are kept even on
    // failure.
    m_Pos = pos;
    return step;
}
