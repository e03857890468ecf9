// The page that the class registry creates for the class code (0,4): owns and reads its settings and
// has its objects loaded through the page manager.
#pragma once

#include "model/QRVPage.h"
#include "model/QRVPageProperties.h"
#include "objects/QRVGraphicalObjectContainerManager.h"

class QRVPlayerPage : public QRVPage {
public:
    QRVPlayerPage(uint32_t classWord, int32_t number) : QRVPage(classWord, number), m_layout(*this) {}

    // The page's folder inside the open chapter folder: the settings only, whose rectangle the layout
    // manager designs with. The objects wait until the page is first used.
    void Read(QRVCompiledFile& file) override;
    QRVObjectProperties* GetProperties() override { return &m_properties; }
    const QRVPageProperties& GetPageProperties() const override { return m_properties; }
    // The first user has the page manager load the objects; when it cannot, the page stays unused.
    bool Load() override;
    // The page manager hears when the last user lets go.
    void Release() override;
    // A page as wide (high) as its chapter's size never stretches that way.
    bool IsHorizontallyStretched() override;
    bool IsVerticallyStretched() override;
    QRVGraphicalObjectContainerManager* GetLayoutManager() override { return &m_layout; }

private:
    QRVPageProperties m_properties;
    QRVGraphicalObjectContainerManager m_layout;
};
