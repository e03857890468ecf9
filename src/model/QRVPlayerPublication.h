// The publication that the class registry creates for the class code (0,1): reads the whole
// publication and keeps its properties, colour depth and palette.
#pragma once

#include "model/QRVPaletteRecord.h"
#include "model/QRVPublication.h"

#include <cstdint>
#include <optional>
#include <vector>

class QRVPlayerPublication : public QRVPublication {
public:
    static constexpr uint32_t kDefaultColourDepth = 24;

    QRVPlayerPublication();
    // The class registry's creator gives the class code it was asked for and the number.
    QRVPlayerPublication(uint32_t classWord, int32_t number);

    // The publication's folder in the open root folder: colour depth and palette, the search dictionary
    // and container-library sections, the properties, then the chapters.
    void Read(QRVCompiledFile& file) override;
    QRVObjectProperties* GetProperties() override { return &m_Properties; }
    const QRVPublicationProperties& GetPublicationProperties() const override { return m_Properties; }
    bool CheckKind() const override { return true; }
    uint32_t GetColourDepth() const override { return m_ColourDepth; }
    // Null when the publication draws without a palette.
    const QRVPaletteRecord* GetPalette() const { return m_Palette ? &*m_Palette : nullptr; }

    // What the sections before the properties ask of the application; the search and container
    // libraries take them when they exist.
    const std::vector<uint8_t>& GetSearchDictionary() const { return m_SearchDictionary; }
    // Once the search library has taken the dictionary, its bytes are no longer kept.
    void ReleaseSearchDictionary() { std::vector<uint8_t>().swap(m_SearchDictionary); }
    bool WantsContainerLibrary() const { return m_WantsContainerLibrary; }

private:
    void ReadPalette(QRVCompiledFile& file);
    void ReadSearchDictionary(QRVCompiledFile& file);
    void ReadContainerLibraryRequest(QRVCompiledFile& file);
    void ReadPropertiesSection(QRVCompiledFile& file);

    QRVPublicationProperties m_Properties;
    uint32_t m_ColourDepth = kDefaultColourDepth;
    std::optional<QRVPaletteRecord> m_Palette;
    std::vector<uint8_t> m_SearchDictionary;
    bool m_WantsContainerLibrary = false;
};
