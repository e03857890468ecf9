// The publication that the class registry creates for the class code (0,1): the settings of the run.
#pragma once

#include "qrvfile/QRVFileObject.h"
#include "qrvfile/QRVObjectCode.h"
#include "qrvfile/QRVString.h"

#include <cstdint>

class QRVPlayerPublication : public QRVFileObject {
public:
    static constexpr int16_t kCategory = 0;
    static constexpr int16_t kKind = 1;
    static constexpr uint32_t kDefaultColourDepth = 24;

    enum Flags : uint32_t {
        kTimeOut = 0x1,
        kTimeOutExits = 0x2,
        kExitPage = 0x4,
        kEscapeExits = 0x10,
        kCloseBoxExits = 0x20,
        kExitPassword = 0x40,
    };

    // The properties record, with the defaults of a record that lacks them.
    struct QRVPublicationProperties {
        bool m_FullScreen = true;
        bool m_Caption = true;
        bool m_DisplayModeChange = false;
        uint32_t m_FrameStyle = 1;
        int32_t m_PositionX = 0;
        int32_t m_PositionY = 0;
        int32_t m_Width = 640;
        int32_t m_Height = 480;
        QRVString m_Title;
        uint32_t m_WindowStyle = 0xCB0000;
        uint32_t m_Flags = 0x30;
        uint32_t m_TimeOutSeconds = 600;
        QRVObjectCode m_TimeOutPage = QRVObjectCode::None();
        QRVObjectCode m_ExitPage = QRVObjectCode::None();
        uint32_t m_ExitDelaySeconds = 30;
        QRVString m_ExitPassword;
        uint8_t m_DisplayModeIndex = 0;
    };

    QRVPlayerPublication();
    // The class registry's creator gives the class code it was asked for and the number.
    QRVPlayerPublication(uint32_t classWord, int32_t number);

    void Read(QRVCompiledFile& file) override;

    const QRVPublicationProperties& GetPublicationProperties() const { return m_Properties; }
    uint32_t GetColourDepth() const { return m_ColourDepth; }
    // The first page of the first chapter that has pages; the zero code when there is none.
    QRVObjectCode GetFirstPageCode() const;

    bool EscapeExits() const { return (m_Properties.m_Flags & kEscapeExits) != 0; }
    bool HasTimeOut() const { return (m_Properties.m_Flags & kTimeOut) != 0; }
    uint32_t GetTimeOutSeconds() const { return m_Properties.m_TimeOutSeconds; }
    bool HasExitPassword() const { return (m_Properties.m_Flags & kExitPassword) != 0; }
    const QRVString& GetExitPassword() const { return m_Properties.m_ExitPassword; }
    bool ChangesDisplayMode() const { return m_Properties.m_DisplayModeChange; }

    void SetFilePath(const char* path) { m_FilePath = path; }
    const QRVString& GetFilePath() const { return m_FilePath; }

private:
    void ReadSectionsBeforeProperties(QRVCompiledFile& file);
    void ReadProperties(QRVCompiledFile& file);
    void ReadWindowFields(QRVCompiledFile& file);
    void ReadBehaviourFields(QRVCompiledFile& file);

    QRVPublicationProperties m_Properties;
    uint32_t m_ColourDepth = kDefaultColourDepth;
    QRVString m_FilePath;
};
