/*
 * Turns stored action records into action objects and registers each kind, so that the class
 * registry can create it from a class code. Registration happens through namespace-scope constants
 * as the program starts. Each reader lets the base class read its part first and then takes its
 * own fields in stored order, so the order of the calls is the record format. Fields that a record
 * may lack are read with a default. Apart from the reading, one function builds a goto or exit
 * action in code and hands it to the application.
 */
#include "events/QRVActionKinds.h"

#include "interfaces/QRVApp.h"

#include "qrvfile/QRVCompiledFile.h"
#include "qrvfile/QRVFieldReader.h"
#include "qrvfile/ReadRect.h"
#include "resources/QRVClassRegistry.h"

#include <cstring>

namespace {

// Keeps the 16 bits and takes them as signed: 0xFFFF becomes -1.
int16_t ReadInt16(QRVCompiledFile& file) {
    return static_cast<int16_t>(ReadUInt16(file));
}

} // namespace

// The class name is pasted into the constant's name, so one source file can register many kinds
// without a clash.
#define QRV_DEFINE_ACTION_REGISTRATION(Class)                                                                \
    namespace {                                                                                              \
    const QRVClassRegistration Class##Registration(Class::kCategory, Class::kKind, QRVCreateObject<Class>);  \
    }

// The default constructor takes the class word from the kind's own constants and the number 0; the
// registry's constructor passes on the word and number it is given.
#define QRV_DEFINE_STORED_ACTION(Class)                                                                      \
    Class::Class() : QRVObjectAction(QRVClassWord(kCategory, kKind), 0) {}                                   \
    Class::Class(uint32_t classWord, int32_t number) : QRVObjectAction(classWord, number) {}                 \
    QRV_DEFINE_ACTION_REGISTRATION(Class)

// ---- Pointer events ----------------------------------------------------------------------------------

QRV_DEFINE_STORED_ACTION(QRVGraphicalObjectAction)

void QRVGraphicalObjectAction::ReadFields(QRVCompiledFile& file) {
    QRVObjectAction::ReadFields(file);
    ReadRect(file, m_pageRect);
    readIntPair(file, m_x, m_y);
}

// ---- Goto page ---------------------------------------------------------------------------------------

QRV_DEFINE_STORED_ACTION(QRVPlayerGotoPageAction)

void QRVPlayerGotoPageAction::ReadFields(QRVCompiledFile& file) {
    QRVObjectAction::ReadFields(file);
    // Has to be read even where nobody needs it, because the page code follows it in the record.
    m_gotoViewCode = ReadObjectCode(file);
    m_gotoPageCode = ReadObjectCode(file);
}

// ---- Sound -------------------------------------------------------------------------------------------

QRVSoundObjectAction::QRVSoundObjectAction() : QRVObjectAction(QRVClassWord(kCategory, kKind), 0) {}

QRVSoundObjectAction::QRVSoundObjectAction(uint32_t classWord, int32_t number)
    : QRVObjectAction(classWord, number) {}

QRVSoundObjectAction::QRVSoundObjectAction(const QRVSoundObjectAction& other) : QRVObjectAction(other) {
    // The base copy has already run, so the action code is known here. Words it does not use keep
    // their initial 0, -1 and 0: the copy of a stop action has 0 as its third word, whatever the
    // source still holds from an earlier play.
    const int used = WordsUsedBy(GetActionCode());
    if (used >= 1) {
        m_first = other.m_first;
    }
    if (used >= 2) {
        m_second = other.m_second;
    }
    if (used >= 3) {
        m_third = other.m_third;
    }
}

QRV_DEFINE_ACTION_REGISTRATION(QRVSoundObjectAction)

int QRVSoundObjectAction::WordsUsedBy(uint32_t code) {
    // A new code that uses the words needs a case here as well as in the reader; under the default
    // its copies and clones would lose them.
    switch (code) {
    case kPlay:
    case kVolume:
        return 3;
    case kStop:
        return 2;
    default:
        return 0;
    }
}

// Like the other two setters, leaves the action code alone; the caller must set the matching one,
// or the getters and the copy take the words for something else.
void QRVSoundObjectAction::SetPlay(int32_t start, int32_t end, int16_t loops) {
    m_first = start;
    m_second = end;
    m_third = loops;
}

void QRVSoundObjectAction::SetStop(uint32_t fadeTime, uint8_t channels) {
    // The cast keeps the bit pattern, and GetFadeTime casts it back. The third word stays as it
    // was.
    m_first = static_cast<int32_t>(fadeTime);
    m_second = channels;
}

void QRVSoundObjectAction::SetVolume(bool relative, int16_t value, uint32_t duration, uint8_t channels) {
    // The flag goes into the low byte and the value into the upper 16 bits. Relative with -10
    // gives 0xFFF60001, from which GetVolumeValue shifts out 0xFFF6, again -10, and IsRelative
    // sees the 1.
    const uint32_t packed =
        (relative ? 1u : 0u) | (static_cast<uint32_t>(static_cast<uint16_t>(value)) << 16);
    m_first = static_cast<int32_t>(packed);
    m_second = static_cast<int32_t>(duration);
    m_third = channels;
}

void QRVSoundObjectAction::ReadFields(QRVCompiledFile& file) {
    QRVObjectAction::ReadFields(file);
    // The code read by the base decides which fields follow. Each case reads into locals and
    // stores them through the setter, so read and built actions hold their words alike. Any other
    // code reads nothing more.
    switch (GetActionCode()) {
    case kPlay: {
        int32_t start = 0, end = -1;
        int16_t loops = 0;
        ReadOptional(start, 0, [&] { return ReadInt32(file); });
        ReadOptional(end, -1, [&] { return ReadInt32(file); });
        ReadOptional(loops, int16_t{0}, [&] { return ReadInt16(file); });
        SetPlay(start, end, loops);
        break;
    }
    case kVolume: {
        // In the record the flag is a byte and the value a separate 16-bit field; only SetVolume
        // packs them. An empty remainder gives an absolute volume of 100 on all channels.
        uint8_t relative = 0, channels = kAllChannels;
        int16_t value = kDefaultVolumeValue;
        uint32_t duration = 0;
        ReadOptional(relative, uint8_t{0}, [&] { return ReadUInt8(file); });
        ReadOptional(value, kDefaultVolumeValue, [&] { return ReadInt16(file); });
        ReadOptional(duration, 0u, [&] { return ReadUInt32(file); });
        ReadOptional(channels, kAllChannels, [&] { return ReadUInt8(file); });
        SetVolume(relative != 0, value, duration, channels);
        break;
    }
    case kStop: {
        uint32_t fadeTime = 0;
        uint8_t channels = kAllChannels;
        ReadOptional(fadeTime, 0u, [&] { return ReadUInt32(file); });
        ReadOptional(channels, kAllChannels, [&] { return ReadUInt8(file); });
        SetStop(fadeTime, channels);
        break;
    }
    default:
        break;
    }
}

// ---- Video -------------------------------------------------------------------------------------------

QRV_DEFINE_STORED_ACTION(QRVVideoObjectAction)

void QRVVideoObjectAction::ReadFields(QRVCompiledFile& file) {
    QRVObjectAction::ReadFields(file);
    // Unlike the sound action, reads the same two words for every action code.
    ReadOptional(m_first, -1, [&] { return ReadInt32(file); });
    ReadOptional(m_second, -1, [&] { return ReadInt32(file); });
}

// ---- Scroll bar --------------------------------------------------------------------------------------

QRV_DEFINE_STORED_ACTION(QRVScrollbarObjectAction)

void QRVScrollbarObjectAction::ReadFields(QRVCompiledFile& file) {
    QRVObjectAction::ReadFields(file);
    ReadOptional(m_flags, int16_t{0}, [&] { return ReadInt16(file); });
    // Stands before the position in the record, so skipping it would shift both numbers that
    // follow.
    ReadOptional(m_reserved, int16_t{0}, [&] { return ReadInt16(file); });
    ReadOptional(m_position, 0.0, [&] { return ReadDouble(file); });
    // A record without the proportion shows the whole range.
    ReadOptional(m_proportion, 1.0, [&] { return ReadDouble(file); });
}

// ---- Score and stored information --------------------------------------------------------------------

QRV_DEFINE_STORED_ACTION(QRVScoreObjectAction)

void QRVScoreObjectAction::ReadFields(QRVCompiledFile& file) {
    QRVObjectAction::ReadFields(file);
    // These three fields have no default, so the record must hold them all.
    m_flag = ReadUInt8(file);
    m_points = ReadInt32(file);
    m_name.Read(file);
}

QRV_DEFINE_STORED_ACTION(QRVStoreInfoObjectAction)

void QRVStoreInfoObjectAction::ReadFields(QRVCompiledFile& file) {
    QRVObjectAction::ReadFields(file);
    // Stored as one byte although the member has 32 bits.
    m_sourceKind = ReadUInt8(file);
    m_source.Read(file);
    m_fileName.Read(file);
    m_askForFile = ReadUInt8(file);
    m_variableName.Read(file);
    m_replace = ReadUInt8(file);
    // From here on the flags may be absent and then count as 0; the fields before them are
    // required.
    ReadOptional(m_sourceInTempDirectory, uint8_t{0}, [&] { return ReadUInt8(file); });
    ReadOptional(m_fileInTempDirectory, uint8_t{0}, [&] { return ReadUInt8(file); });
    ReadOptional(m_sourceIsVariableName, uint8_t{0}, [&] { return ReadUInt8(file); });
    ReadOptional(m_fileNameIsVariableName, uint8_t{0}, [&] { return ReadUInt8(file); });
}

// ---- Player services ---------------------------------------------------------------------------------

QRV_DEFINE_STORED_ACTION(QRVPrinterAction)

void QRVPrinterAction::ReadFields(QRVCompiledFile& file) {
    QRVObjectAction::ReadFields(file);
    m_printPageCode = ReadObjectCode(file);
    m_printFlags = ReadUInt32(file);
    m_textFileName.Read(file);
    ReadOptional(m_firstOption, uint8_t{0}, [&] { return ReadUInt8(file); });
    ReadOptional(m_secondOption, uint8_t{0}, [&] { return ReadUInt8(file); });
}

QRV_DEFINE_STORED_ACTION(QRVLaunchAction)

void QRVLaunchAction::ReadFields(QRVCompiledFile& file) {
    QRVObjectAction::ReadFields(file);
    // The list gives the stored order of the six strings; swapping two entries would swap their
    // contents without any error.
    for (QRVString* text :
         {&m_file, &m_secondString, &m_directory, &m_parameters, &m_fifthString, &m_locationKind}) {
        text->Read(file);
    }
    m_flag = ReadUInt8(file);
    m_quitAfterLaunch = ReadUInt8(file);
}

QRV_DEFINE_STORED_ACTION(QRVBookmarkAction)

void QRVBookmarkAction::ReadFields(QRVCompiledFile& file) {
    QRVObjectAction::ReadFields(file);
    m_bookmarkPageCode = ReadObjectCode(file);
}

QRV_DEFINE_STORED_ACTION(QRVBrowserAction)

void QRVBrowserAction::ReadFields(QRVCompiledFile& file) {
    QRVObjectAction::ReadFields(file);
    m_subCommand = ReadUInt8(file);
    m_address.Read(file);
    ReadOptional(m_addressLocation, uint8_t{0}, [&] { return ReadUInt8(file); });
}

QRV_DEFINE_STORED_ACTION(QRVFrameStreamObjectAction)

void QRVFrameStreamObjectAction::ReadFields(QRVCompiledFile& file) {
    QRVObjectAction::ReadFields(file);
    // A record that names no slide gets 0.
    ReadOptional(m_frameNumber, 0u, [&] { return ReadUInt32(file); });
}

void DeliverPlayerGoto(uint32_t actionCode, const QRVObjectCode& pageCode) {
    // Before the application exists, or after it is gone, the request is dropped without notice.
    if (!g_pQRVApp)
        return;
    QRVPlayerGotoPageAction action;
    action.SetTarget(QRVObjectCode(0, 0, 1));
    action.SetActionCode(actionCode);
    action.SetViewCode(QRVObjectCode::None());
    action.SetPageCode(QRVObjectCode::None());
    action.m_gotoViewCode = QRVObjectCode(0, 0, 5);
    action.m_gotoPageCode = pageCode;
    // The action is a local and ends with this call, so a receiver that needs it longer has to
    // clone it.
    g_pQRVApp->DeliverAction(action);
}
