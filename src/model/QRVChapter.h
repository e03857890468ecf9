// An ordered group of pages: the window its pages appear in and the shuffled order of its random pages.
#pragma once

#include "model/QRVObjectProperties.h"
#include "model/QRVRecursiveObjectContainer.h"
#include "model/QRVShuffledSequence.h"
#include "model/QRVWindowPlacement.h"
#include "qrvfile/QRVFileObject.h"
#include "qrvfile/QRVString.h"

#include <cstdint>
#include <memory>

class QRVPage;

class QRVChapter : public QRVFileObject, public QRVRecursiveObjectContainer {
public:
    static constexpr int16_t kCategory = 0;
    static constexpr int16_t kKind = 2;

    struct QRVChapterProperties : QRVObjectProperties {
        int32_t m_Width = 640;
        int32_t m_Height = 480;
        bool m_OwnWindow = false;
        bool m_Caption = true;
        uint32_t m_FrameStyle = 0;
        int32_t m_PositionX = 0;
        int32_t m_PositionY = 0;
        int32_t m_WindowWidth = 640;
        int32_t m_WindowHeight = 480;
        QRVString m_Title;
        uint32_t m_ExtraStyle = 0xCB0000;
        bool m_KeepProportions = false;

        // Reads the open data record; the fields a record lacks take the values of a short record,
        // which are not the constructed ones.
        void Read(QRVCompiledFile& file) override;
        QRVObjectProperties* Clone() const override { return new QRVChapterProperties(*this); }
        void CopyFrom(const QRVObjectProperties& other) override;
    };

    QRVChapter(uint32_t classWord, int32_t number) : QRVFileObject(classWord, number) {}
    // Deletes every page.
    ~QRVChapter() override;

    bool Validate() override { return true; }
    bool CheckKind() const { return GetCode().m_Kind == kKind; }
    bool CanContain(const QRVObjectCode& classCode) const override;
    bool Unlock() override;

    virtual const QRVChapterProperties& GetChapterProperties() const = 0;

    bool HasOwnWindow() const { return GetChapterProperties().m_OwnWindow; }
    // (0, 0, width, height) of the largest page area before the view scrolls.
    void GetSize(int32_t& width, int32_t& height) const;
    // Empty and false without a caption.
    bool GetTitle(QRVString& title) const;
    uint32_t GetWindowStyle() const;
    // False when the chapter's pages appear in the main view.
    bool GetWindowPlacement(QRVWindowPlacement& placement) const;

    // The pages among the children, in order.
    int32_t GetPageCount();
    QRVPage* GetPageAt(int32_t index);
    QRVPage* GetFirstPage();
    QRVPage* GetLastPage();
    QRVPage* FindPage(const QRVObjectCode& code);

    // Inside the open publication folder: the page reads its objects, in the chapter's folder.
    void ReadPageObjects(QRVCompiledFile& file, QRVPage& page);

    // A fresh random draw that is not the current page unless nothing else can be drawn.
    bool PickRandomPage(const QRVObjectCode& currentPage, QRVPage*& page);
    // The next page of one shuffled order, which is dealt again only when it would repeat the current page.
    bool NextShuffledPage(const QRVObjectCode& currentPage, QRVPage*& page);

protected:
    // The chapter's folder is open: the pages stored in it.
    void ReadPages(QRVCompiledFile& file) { ReadChildren(file); }
    bool ReadsChildOfClass(const QRVObjectCode& code) const override { return CanContain(code); }

private:
    std::unique_ptr<QRVShuffledSequence> m_shuffledOrder;
};
