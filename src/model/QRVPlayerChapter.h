// The chapter that the class registry creates for the class code (0,2): owns and reads its properties.
#pragma once

#include "model/QRVChapter.h"

class QRVPlayerChapter : public QRVChapter {
public:
    QRVPlayerChapter(uint32_t classWord, int32_t number) : QRVChapter(classWord, number) {}

    // The chapter's folder inside the open publication folder: the properties, then the pages.
    void Read(QRVCompiledFile& file) override;
    QRVObjectProperties* GetProperties() override { return &m_properties; }
    const QRVChapterProperties& GetChapterProperties() const override { return m_properties; }

private:
    QRVChapterProperties m_properties;
};
