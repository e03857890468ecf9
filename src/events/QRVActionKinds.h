// The stored action kinds, each with its class code and the fields its receiver needs.
#pragma once

#include "events/QRVObjectAction.h"
#include "foundation/QRVRect.h"
#include "qrvfile/QRVString.h"

#include <cstdint>

// Declares the two constructors that every stored kind has: built in code with its class code, and made
// by the class registry from a class-code word and a number.
#define QRV_STORED_ACTION_CONSTRUCTORS(Class, KindNumber)                                                    \
    static constexpr int16_t kKind = KindNumber;                                                             \
    Class();                                                                                                 \
    Class(uint32_t classWord, int32_t number);                                                               \
    Class(const Class& other) = default;                                                                     \
    QRVObjectAction* Clone() const override {                                                                \
        return new Class(*this);                                                                             \
    }

// A pointer event for an object, from the view or stored in a publication.
class QRVGraphicalObjectAction : public QRVObjectAction {
public:
    QRV_STORED_ACTION_CONSTRUCTORS(QRVGraphicalObjectAction, 2)
    static constexpr uint32_t kCtrl = 0x1;
    static constexpr uint32_t kAlt = 0x2;
    static constexpr uint32_t kShift = 0x4;

    int32_t m_x = -1;
    int32_t m_y = -1;
    QRVRect m_pageRect;
    // Never stored: only the sender sets them.
    uint32_t m_modifiers = 0;

protected:
    void ReadFields(QRVCompiledFile& file) override;
};

// Shows a page (code 101), addressed to the player.
class QRVPlayerGotoPageAction : public QRVObjectAction {
public:
    QRV_STORED_ACTION_CONSTRUCTORS(QRVPlayerGotoPageAction, 3)

    // A view code of the target; the player does not use it.
    QRVObjectCode m_gotoViewCode;
    // The page, or one of the player's special codes (0,0,n).
    QRVObjectCode m_gotoPageCode;

protected:
    void ReadFields(QRVCompiledFile& file) override;
};

// Delivers at once to the player (0,0,1) a goto-page (101) or exit (102) action for the page, as the
// services build it: zero view and page codes, (0,0,5) in its own view field.
void DeliverPlayerGoto(uint32_t actionCode, const QRVObjectCode& pageCode);

// Play (200), stop (201) and volume (300) for sound objects and the sound manager. What the three words
// mean depends on the action code.
class QRVSoundObjectAction : public QRVObjectAction {
public:
    static constexpr uint32_t kPlay = 200;
    static constexpr uint32_t kStop = 201;
    static constexpr uint32_t kVolume = 300;
    static constexpr uint8_t kAllChannels = 7;
    static constexpr int16_t kDefaultVolumeValue = 100;

    static constexpr int16_t kKind = 4;
    QRVSoundObjectAction();
    QRVSoundObjectAction(uint32_t classWord, int32_t number);
    // Copies the base fields and only the words that the action code uses.
    QRVSoundObjectAction(const QRVSoundObjectAction& other);
    QRVObjectAction* Clone() const override { return new QRVSoundObjectAction(*this); }

    // 200
    int32_t GetStart() const { return m_first; }
    int32_t GetEnd() const { return m_second; }
    int16_t GetLoops() const { return static_cast<int16_t>(m_third); }
    void SetPlay(int32_t start, int32_t end, int16_t loops);
    // 201
    uint32_t GetFadeTime() const { return static_cast<uint32_t>(m_first); }
    uint8_t GetStopChannels() const { return static_cast<uint8_t>(m_second); }
    void SetStop(uint32_t fadeTime, uint8_t channels);
    // 300
    bool IsRelative() const { return (m_first & 0xFF) != 0; }
    int16_t GetVolumeValue() const { return static_cast<int16_t>(static_cast<uint32_t>(m_first) >> 16); }
    uint32_t GetDuration() const { return static_cast<uint32_t>(m_second); }
    uint8_t GetVolumeChannels() const { return static_cast<uint8_t>(m_third); }
    void SetVolume(bool relative, int16_t value, uint32_t duration, uint8_t channels);

protected:
    void ReadFields(QRVCompiledFile& file) override;

private:
    // How many of the three words the action code uses.
    static int WordsUsedBy(uint32_t code);

    int32_t m_first = 0;
    int32_t m_second = -1;
    int32_t m_third = 0;
};

// Play (200: from and to time), stop (201) and seek (204: position and mode) for the video object.
class QRVVideoObjectAction : public QRVObjectAction {
public:
    QRV_STORED_ACTION_CONSTRUCTORS(QRVVideoObjectAction, 5)

    int32_t m_first = -1;
    int32_t m_second = -1;

protected:
    void ReadFields(QRVCompiledFile& file) override;
};

// Position and proportion exchanged between scroll bars and text objects.
class QRVScrollbarObjectAction : public QRVObjectAction {
public:
    QRV_STORED_ACTION_CONSTRUCTORS(QRVScrollbarObjectAction, 13)
    static constexpr int16_t kPositionSet = 0x100;
    static constexpr int16_t kProportionSet = 0x200;

    int16_t m_flags = 0;
    int16_t m_reserved = 0;
    double m_position = 0.0;
    double m_proportion = 0.1;

protected:
    void ReadFields(QRVCompiledFile& file) override;
};

// Scores an answer (800) or a question (804).
class QRVScoreObjectAction : public QRVObjectAction {
public:
    QRV_STORED_ACTION_CONSTRUCTORS(QRVScoreObjectAction, 18)

    // 800: the correct count to add; 804: add the points to the question's value instead of replacing it.
    uint8_t m_flag = 0;
    int32_t m_points = 0;
    // 804: the question's variable.
    QRVString m_name;

protected:
    void ReadFields(QRVCompiledFile& file) override;
};

// Stores a text (802) in a file, a variable or both.
class QRVStoreInfoObjectAction : public QRVObjectAction {
public:
    QRV_STORED_ACTION_CONSTRUCTORS(QRVStoreInfoObjectAction, 19)

    // 0 the source as written, 1 a variable's value, 2 a text file's content, 3 an expression's value,
    // 4 statements run, storing nothing.
    uint32_t m_sourceKind = 0;
    QRVString m_source;
    QRVString m_fileName;
    uint8_t m_askForFile = 0;
    QRVString m_variableName;
    uint8_t m_replace = 0;
    uint8_t m_sourceInTempDirectory = 0;
    uint8_t m_fileInTempDirectory = 0;
    uint8_t m_sourceIsVariableName = 0;
    uint8_t m_fileNameIsVariableName = 0;

protected:
    void ReadFields(QRVCompiledFile& file) override;
};

// Prints a page or a text file (900).
class QRVPrinterAction : public QRVObjectAction {
public:
    QRV_STORED_ACTION_CONSTRUCTORS(QRVPrinterAction, 20)

    QRVObjectCode m_printPageCode = QRVObjectCode::None();
    uint32_t m_printFlags = 0;
    QRVString m_textFileName;
    // The text file is named without its directory.
    uint8_t m_firstOption = 0;
    // The text file lies in the temporary directory.
    uint8_t m_secondOption = 0;

protected:
    void ReadFields(QRVCompiledFile& file) override;
};

// Starts a program, opens a document or a web address (1000, 1001).
class QRVLaunchAction : public QRVObjectAction {
public:
    QRV_STORED_ACTION_CONSTRUCTORS(QRVLaunchAction, 21)

    // The file, document or web address.
    QRVString m_file;
    QRVString m_secondString;
    QRVString m_directory;
    QRVString m_parameters;
    QRVString m_fifthString;
    // "CDROM", "PUBDIR" or anything else for the path as written.
    QRVString m_locationKind;
    uint8_t m_flag = 0;
    uint8_t m_quitAfterLaunch = 0;

protected:
    void ReadFields(QRVCompiledFile& file) override;
};

// The bookmark commands (950-955).
class QRVBookmarkAction : public QRVObjectAction {
public:
    QRV_STORED_ACTION_CONSTRUCTORS(QRVBookmarkAction, 24)

    QRVObjectCode m_bookmarkPageCode;

protected:
    void ReadFields(QRVCompiledFile& file) override;
};

// A command for the web-browser object (980).
class QRVBrowserAction : public QRVObjectAction {
public:
    QRV_STORED_ACTION_CONSTRUCTORS(QRVBrowserAction, 25)

    uint8_t m_subCommand = 0;
    QRVString m_address;
    // Where a local address lies.
    uint8_t m_addressLocation = 0;

protected:
    void ReadFields(QRVCompiledFile& file) override;
};

// The slideshow commands (200-210) with the slide they name.
class QRVFrameStreamObjectAction : public QRVObjectAction {
public:
    QRV_STORED_ACTION_CONSTRUCTORS(QRVFrameStreamObjectAction, 26)

    uint32_t m_frameNumber = 0;

protected:
    void ReadFields(QRVCompiledFile& file) override;
};

#undef QRV_STORED_ACTION_CONSTRUCTORS
