// Our own inflater of zlib streams (a two-byte header, deflate blocks, a four-byte trailer), resumable at
// any byte of its input and any byte of its output.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class QRVInflateState {
public:
    enum Result : int {
        kProgress = 0,     // more input or more output room is needed
        kStreamEnd = 1,    // the trailer has been read and every byte handed out
        kNoInput = -2,     // no input buffer
        kBadData = -3,     // the stream breaks the format
        kNoMemory = -4,    // the window could not be had
        kCutInWrapper = -5 // called without input inside the header or the trailer
    };

    // One decoding table entry: code length, extra bits or sub-table bits, kind, value.
    using Entry = uint32_t;

    QRVInflateState();
    ~QRVInflateState();
    QRVInflateState(const QRVInflateState&) = delete;
    QRVInflateState& operator=(const QRVInflateState&) = delete;

    // Allocates the window and makes the state ready for a new stream; kNoMemory when it cannot.
    int Start();
    // Frees the window and the tables.
    void End();

    void SetInput(const uint8_t* next, uint32_t length) {
        m_NextIn = next;
        m_InLeft = length;
    }
    void SetOutput(uint8_t* next, uint32_t room) {
        m_NextOut = next;
        m_OutRoom = room;
    }
    // Decodes until the input is used up, the output room is full or the stream ends.
    int Run();

    const uint8_t* GetNextIn() const { return m_NextIn; }
    uint32_t GetInputLeft() const { return m_InLeft; }
    uint8_t* GetNextOut() const { return m_NextOut; }
    uint32_t GetOutputRoom() const { return m_OutRoom; }
    uint64_t GetTotalIn() const { return m_TotalIn; }

private:
    enum class Wrapper : uint8_t { kHeader1, kHeader2, kBlocks, kTrailer, kEnd };
    enum class Block : uint8_t {
        kHeader,
        kStoredLengths,
        kStoredCopy,
        kTableHeader,
        kCodeLengthCodes,
        kCodeLengths,
        kDecoding,
        kFinalFlush,
        kDone,
        kBad
    };

    int RunBlocks();
    int DecodeBlockHeader();
    int ReadStoredLengths();
    int CopyStored();
    int ReadTableHeader();
    int ReadCodeLengthCodes();
    int ReadCodeLengths();
    int DecodeSymbols();
    bool BuildDynamicTables();

    void PullBytes();
    bool NeedBits(int count);
    uint32_t TakeBits(int count);
    void DropToByte();
    void Flush();
    void SlideWindow();

    Wrapper m_Wrapper = Wrapper::kHeader1;
    Block m_Block = Block::kHeader;
    bool m_FinalBlock = false;
    uint8_t m_Cmf = 0;
    int m_TrailerRead = 0;

    uint64_t m_BitBuffer = 0;
    int m_BitCount = 0;

    const uint8_t* m_NextIn = nullptr;
    uint32_t m_InLeft = 0;
    uint8_t* m_NextOut = nullptr;
    uint32_t m_OutRoom = 0;
    uint64_t m_TotalIn = 0;

    // Decoded bytes, the last 32768 of them always kept as the history that distances reach into.
    std::unique_ptr<uint8_t[]> m_Window;
    uint32_t m_Pos = 0;     // where the next byte is decoded
    uint32_t m_Flushed = 0; // bytes before this are handed out

    uint32_t m_StoredLeft = 0;
    int m_LiteralCount = 0, m_DistanceCount = 0, m_CodeLengthCount = 0, m_LengthsRead = 0;
    uint8_t m_Lengths[320] = {};
    std::vector<Entry> m_LiteralTable, m_DistanceTable, m_CodeLengthTable;
    int m_LiteralRoot = 0, m_DistanceRoot = 0, m_CodeLengthRoot = 0;
    const Entry* m_Literals = nullptr;
    const Entry* m_Distances = nullptr;
};
