// Linked as the player is: every class the player registers must be reachable through the registry.
#include "events/QRVTrigger.h"
#include "resources/QRVClassRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

struct ClassCode {
    int16_t category;
    int16_t kind;
};

// The concrete classes the player creates from the compiled file, from the table of stored classes; a
// class joins the list when the player gains it, so a registration that the linker drops fails here.
const ClassCode kPlayerClasses[] = {
    {0, 1},  // QRVPlayerPublication
    {0, 2},  // QRVPlayerChapter
    {0, 4},  // QRVPlayerPage
    {0, 9},  // QRVPlayerAnimationController
    {1, 0},  // QRVPlayerBackground
    {1, 1},  // QRVPlayerFrame
    {1, 2},  // QRVPlayerButton
    {1, 3},  // QRVPlayerImage
    {1, 4},  // QRVPlayerText
    {1, 5},  // QRVPlayerVideo
    {1, 6},  // QRVPlayerImage
    {1, 7},  // QRVPlayerSimpleHotSpot
    {1, 8},  // QRVPlayerSlideshow
    {1, 9},  // QRVPlayerBorder
    {1, 16}, // QRVPlayerScrollbar
    {1, 17}, // QRVPlayerBrowser
    {3, 0},  // QRVEvent
    {3, 1},  // QRVObjectAction
    {3, 2},  // QRVGraphicalObjectAction
    {3, 3},  // QRVPlayerGotoPageAction
    {3, 4},  // QRVSoundObjectAction
    {3, 5},  // QRVVideoObjectAction
    {3, 13}, // QRVScrollbarObjectAction
    {3, 14}, // QRVMouseTrigger
    {3, 15}, // QRVKeyboardTrigger
    {3, 16}, // QRVDropTrigger
    {3, 17}, // QRVSynchronizationTrigger
    {3, 18}, // QRVScoreObjectAction
    {3, 19}, // QRVStoreInfoObjectAction
    {3, 20}, // QRVPrinterAction
    {3, 21}, // QRVLaunchAction
    {3, 22}, // QRVAutoStartTrigger
    {3, 23}, // QRVEventCondition
    {3, 24}, // QRVBookmarkAction
    {3, 25}, // QRVBrowserAction
    {3, 26}, // QRVFrameStreamObjectAction
    {4, 0},  // QRVPlayerExternalResourceObject
    {4, 1},  // QRVPlayerInternalResourceObject
};

uint32_t ClassWordOf(ClassCode code) {
    return QRVObjectCode(code.category, code.kind, 0).GetClassWord();
}

// A trigger's code is its class with number 0 whatever number it is created with: triggers are told
// apart by their data, never by a number.
int32_t ExpectedNumber(const QRVCodedObject& object, int32_t created) {
    return dynamic_cast<const QRVTrigger*>(&object) ? 0 : created;
}

TEST(RegisteredClassesTest, EveryPlayerClassIsRegistered) {
    std::vector<uint32_t> words = QRVClassRegistry::GetInstance().GetClassWords();
    for (ClassCode code : kPlayerClasses) {
        EXPECT_NE(std::find(words.begin(), words.end(), ClassWordOf(code)), words.end())
            << "class (" << code.category << "," << code.kind << ") is not registered";
    }
}

TEST(RegisteredClassesTest, EveryRegisteredClassCreatesAnObjectOfItsOwnCode) {
    for (uint32_t word : QRVClassRegistry::GetInstance().GetClassWords()) {
        std::unique_ptr<QRVCodedObject> object(QRVClassRegistry::GetInstance().Create(word, 7));
        ASSERT_NE(object, nullptr) << "class word " << word;
        EXPECT_EQ(object->GetCode(), QRVObjectCode::FromClassWord(word, ExpectedNumber(*object, 7)))
            << "class word " << word;
    }
}

} // namespace
