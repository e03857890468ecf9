// A writer of binary CGM files for the importer tests, the fuzz seeds and the demo: elements in the short
// form when their parameters take fewer than 31 bytes, else in the long form in partitions.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class CgmWriter {
public:
    // Parameters built value by value.
    struct Parameters {
        std::vector<uint8_t> bytes;
        Parameters& Int(int v) {
            bytes.push_back(uint8_t(uint16_t(v) >> 8));
            bytes.push_back(uint8_t(v));
            return *this;
        }
        Parameters& Ints(std::initializer_list<int> values) {
            for (int v : values)
                Int(v);
            return *this;
        }
        Parameters& Byte(int v) {
            bytes.push_back(uint8_t(v));
            return *this;
        }
        Parameters& String(const std::string& text) {
            bytes.push_back(uint8_t(text.size()));
            bytes.insert(bytes.end(), text.begin(), text.end());
            return *this;
        }
    };

    // One element; partition limits the long form's partitions (the last one may be shorter).
    CgmWriter& Element(int elementClass, int id, const std::vector<uint8_t>& parameters = {},
                       size_t partition = 0x7FFE) {
        const uint16_t head = uint16_t(elementClass << 12 | id << 5);
        if (parameters.size() < 31) {
            Word(uint16_t(head | parameters.size()));
            Append(parameters);
            return *this;
        }
        Word(uint16_t(head | 31));
        for (size_t at = 0; at < parameters.size() || at == 0;) {
            const size_t n = std::min(partition, parameters.size() - at);
            const bool more = at + n < parameters.size();
            Word(uint16_t((more ? 0x8000 : 0) | n));
            Append(std::vector<uint8_t>(parameters.begin() + long(at), parameters.begin() + long(at + n)));
            at += n;
            if (!more)
                break;
        }
        return *this;
    }
    CgmWriter& Element(int elementClass, int id, const Parameters& p) {
        return Element(elementClass, id, p.bytes);
    }

    // BEGIN METAFILE, BEGIN PICTURE and VDC EXTENT.
    CgmWriter& Start(int x1, int y1, int x2, int y2) {
        Element(0, 1, Parameters().String("test").bytes);
        Element(0, 3, Parameters().String("picture").bytes);
        return Element(2, 6, Parameters().Ints({x1, y1, x2, y2}));
    }
    std::vector<uint8_t> End() {
        Element(0, 2);
        return m_Bytes;
    }
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }

private:
    void Word(uint16_t w) {
        m_Bytes.push_back(uint8_t(w >> 8));
        m_Bytes.push_back(uint8_t(w));
    }
    // The parameters and a pad byte to an even length.
    void Append(const std::vector<uint8_t>& bytes) {
        m_Bytes.insert(m_Bytes.end(), bytes.begin(), bytes.end());
        if (bytes.size() & 1)
            m_Bytes.push_back(0);
    }
    std::vector<uint8_t> m_Bytes;
};
