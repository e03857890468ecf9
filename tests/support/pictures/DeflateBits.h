// Writes deflate streams bit by bit, for inflater tests that need streams no compressor makes.
#pragma once

#include <cstdint>
#include <vector>

class DeflateBits {
public:
    // value's low count bits, least significant first (header fields, extra bits).
    void Put(uint32_t value, int count) {
        for (int i = 0; i < count; ++i)
            PutBit((value >> i) & 1);
    }
    // A Huffman code, most significant bit first.
    void PutCode(uint32_t code, int length) {
        for (int i = length - 1; i >= 0; --i)
            PutBit((code >> i) & 1);
    }
    // A literal/length symbol of the fixed code.
    void PutFixed(uint32_t symbol) {
        if (symbol < 144)
            PutCode(0x30 + symbol, 8);
        else if (symbol < 256)
            PutCode(0x190 + symbol - 144, 9);
        else if (symbol < 280)
            PutCode(symbol - 256, 7);
        else
            PutCode(0xC0 + symbol - 280, 8);
    }
    void AlignToByte() {
        while (m_Bit != 0)
            PutBit(0);
    }
    void PutByte(uint8_t byte) {
        AlignToByte();
        m_Bytes.push_back(byte);
    }
    // The bytes with the zlib header before them and a zero trailer after them.
    std::vector<uint8_t> ZlibStream() const {
        std::vector<uint8_t> out{0x78, 0x9C};
        out.insert(out.end(), m_Bytes.begin(), m_Bytes.end());
        out.insert(out.end(), 4, 0);
        return out;
    }
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }

private:
    void PutBit(uint32_t bit) {
        if (m_Bit == 0)
            m_Bytes.push_back(0);
        m_Bytes.back() |= uint8_t(bit << m_Bit);
        m_Bit = (m_Bit + 1) & 7;
    }

    std::vector<uint8_t> m_Bytes;
    int m_Bit = 0;
};
