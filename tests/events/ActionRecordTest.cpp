/*
 * Writes action records field by field into small built files, reads them back through the class
 * registry and checks what survives when a record ends early. Each table row pairs a writer with a
 * checker, and ReadEveryCut drives both: it cuts the record after every field, in a file version
 * without the extra base field and in one with it, and repeats the checks on a clone. The checker
 * is told how many own fields were present, so one row covers the full record and its short forms.
 * Further tests cover constructor defaults, clones, and the delays, binding and posting of action
 * lists.
 */
#include "RecordingApp.h"
#include "qrvfile/BuiltFile.h"

#include "events/QRVActionKinds.h"
#include "events/QRVActionList.h"
#include "events/QRVNoticeActions.h"
#include "resources/QRVClassRegistry.h"
#include "support/builder/EventRecords.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

using namespace qrvbuild;

namespace {

// Neighbouring versions on either side of the point where the base gains its extra field. Under
// the first, GetExtra must answer 0 whatever the header says.
constexpr uint32_t kOldVersion = 0x4000000;
constexpr uint32_t kNewVersion = 0x4000001;

// In order: target, action code, view, page, extra. The values differ from each other and from 0,
// so a swapped or skipped field shows up. ExpectBase repeats the three object codes as literals,
// so change both together.
const ActionHeader kHeader{{1, 7, 33}, 4242, {0, 3, 1}, {0, 4, 9}, 77};

struct ActionCase {
    const char* name;
    int16_t kind;
    // Appends the kind's own fields to a record that already holds the base fields.
    std::function<void(FieldWriter&)> write;
    // Own fields whose absence drops the action; strings are not among them, a missing one reads empty.
    size_t requiredOwnFields;
    // present: how many of the kind's own fields the record held.
    std::function<void(const QRVObjectAction&, size_t present)> check;
};

// A wrong type is reported without ending the test, since ASSERT macros cannot be used in a
// function that returns a value. The default-built fallback then gives the caller something valid
// to compare, so T needs a default constructor.
template <class T> const T& As(const QRVObjectAction& action) {
    const T* kind = dynamic_cast<const T*>(&action);
    EXPECT_NE(kind, nullptr);
    static const T fallback;
    return kind ? *kind : fallback;
}

// The written value when the record held field i, the short-record default otherwise.
template <class T> T Field(size_t present, size_t i, T written, T shortDefault) {
    // Field i is there once i + 1 fields are present: for i = 4, four fields give the default and
    // five give the written value.
    return present > i ? written : shortDefault;
}

std::string Text(const KXString& text) {
    // An empty string is answered here without asking for its buffer, so the comparison does not
    // depend on what GetBuffer returns then.
    return text.GetLength() ? text.GetBuffer() : "";
}

QRVObjectCode Code(int16_t category, int16_t kind, int32_t number) {
    return QRVObjectCode(category, kind, number);
}

const std::vector<ActionCase>& Cases() {
    // Built on the first call and shared afterwards. A row with requiredOwnFields 0 must already
    // read with the four oldest base fields alone, so its checker has to cope with n = 0.
    static const std::vector<ActionCase> cases = {
        {"command", eventkind::kAction, [](FieldWriter&) {}, 0, [](const QRVObjectAction&, size_t) {}},
        {"graphical", eventkind::kGraphical, [](FieldWriter& f) { GraphicalFields(f, 1, 2, 3, 4, 5, 6); }, 0,
         [](const QRVObjectAction& a, size_t n) {
             // The written values 1 to 6 all differ from the short default 0. With three own
             // fields present, right is 3 while bottom, m_x and m_y are still 0.
             const auto& g = As<QRVGraphicalObjectAction>(a);
             EXPECT_EQ(g.m_pageRect.left, Field(n, 0, 1, 0));
             EXPECT_EQ(g.m_pageRect.top, Field(n, 1, 2, 0));
             EXPECT_EQ(g.m_pageRect.right, Field(n, 2, 3, 0));
             EXPECT_EQ(g.m_pageRect.bottom, Field(n, 3, 4, 0));
             EXPECT_EQ(g.m_x, Field(n, 4, 5, 0));
             EXPECT_EQ(g.m_y, Field(n, 5, 6, 0));
         }},
        {"goto page", eventkind::kGotoPage,
         [](FieldWriter& f) {
             GotoPageFields(f, {0, 3, 2}, {0, 4, 12});
         },
         2,
         [](const QRVObjectAction& a, size_t) {
             // Both codes are required, so this check runs on complete records only and can ignore
             // the field count.
             const auto& g = As<QRVPlayerGotoPageAction>(a);
             EXPECT_EQ(g.m_gotoViewCode, Code(0, 3, 2));
             EXPECT_EQ(g.m_gotoPageCode, Code(0, 4, 12));
         }},
        {"video", eventkind::kVideo, [](FieldWriter& f) { VideoFields(f, 1500, 2); }, 0,
         [](const QRVObjectAction& a, size_t n) {
             const auto& v = As<QRVVideoObjectAction>(a);
             EXPECT_EQ(v.m_first, Field(n, 0, 1500, -1));
             EXPECT_EQ(v.m_second, Field(n, 1, 2, -1));
         }},
        {"scroll bar", eventkind::kScrollbar, [](FieldWriter& f) { ScrollbarFields(f, 0x100, 0.25, 0.5); }, 0,
         [](const QRVObjectAction& a, size_t n) {
             const auto& s = As<QRVScrollbarObjectAction>(a);
             EXPECT_EQ(s.m_flags, Field<int16_t>(n, 0, 0x100, 0));
             // The field indexes jump from 0 to 2: with two own fields present the position is
             // still 0.0, with three it is 0.25. A missing proportion reads as 1.0, not as the
             // constructor's 0.1. All the written values are exact in binary, so plain equality
             // works.
             EXPECT_EQ(s.m_position, Field(n, 2, 0.25, 0.0));
             EXPECT_EQ(s.m_proportion, Field(n, 3, 0.5, 1.0));
         }},
        {"score", eventkind::kScore, [](FieldWriter& f) { ScoreFields(f, 1, -30, "question 4"); }, 2,
         [](const QRVObjectAction& a, size_t n) {
             const auto& s = As<QRVScoreObjectAction>(a);
             // The flag and the points are required and compared directly; the name comes third
             // and reads as empty when the record stops after two own fields.
             EXPECT_EQ(s.m_flag, 1);
             EXPECT_EQ(s.m_points, -30);
             EXPECT_EQ(Text(s.m_name), Field<std::string>(n, 2, "question 4", ""));
         }},
        {"store information", eventkind::kStoreInfo,
         [](FieldWriter& f) {
             StoreInfoFields(f, {3, "a+b", "out.txt", 1, "result", 1, 1, 1, 1, 1});
         },
         6,
         [](const QRVObjectAction& a, size_t n) {
             const auto& s = As<QRVStoreInfoObjectAction>(a);
             // The first six own fields are required. The last four may be missing and then read
             // as 0, so a record with seven has m_sourceInTempDirectory set and the other three
             // clear.
             EXPECT_EQ(s.m_sourceKind, 3u);
             EXPECT_EQ(Text(s.m_source), "a+b");
             EXPECT_EQ(Text(s.m_fileName), "out.txt");
             EXPECT_EQ(s.m_askForFile, 1);
             EXPECT_EQ(Text(s.m_variableName), "result");
             EXPECT_EQ(s.m_replace, 1);
             EXPECT_EQ(s.m_sourceInTempDirectory, Field<uint8_t>(n, 6, 1, 0));
             EXPECT_EQ(s.m_fileInTempDirectory, Field<uint8_t>(n, 7, 1, 0));
             EXPECT_EQ(s.m_sourceIsVariableName, Field<uint8_t>(n, 8, 1, 0));
             EXPECT_EQ(s.m_fileNameIsVariableName, Field<uint8_t>(n, 9, 1, 0));
         }},
        {"printer", eventkind::kPrinter,
         [](FieldWriter& f) {
             PrinterFields(f, {0, 4, 3}, 0x21, "c:\\a.txt", 1, 1);
         },
         2,
         [](const QRVObjectAction& a, size_t n) {
             const auto& p = As<QRVPrinterAction>(a);
             EXPECT_EQ(p.m_printPageCode, Code(0, 4, 3));
             EXPECT_EQ(p.m_printFlags, 0x21u);
             // Page code and flags are required. A record that stops there is kept, with an empty
             // file name and both options 0.
             EXPECT_EQ(Text(p.m_textFileName), Field<std::string>(n, 2, "c:\\a.txt", ""));
             EXPECT_EQ(p.m_firstOption, Field<uint8_t>(n, 3, 1, 0));
             EXPECT_EQ(p.m_secondOption, Field<uint8_t>(n, 4, 1, 0));
         }},
        {"launch", eventkind::kLaunch,
         [](FieldWriter& f) {
             LaunchFields(f, {"setup.exe", "two", "bin", "-q", "five", "CDROM", 1, 1});
         },
         8,
         [](const QRVObjectAction& a, size_t) {
             const auto& l = As<QRVLaunchAction>(a);
             // The two numbers stand behind the six strings and are required, so a record that
             // ends anywhere within the strings is dropped although a missing string alone would
             // read as empty.
             EXPECT_EQ(Text(l.m_file), "setup.exe");
             EXPECT_EQ(Text(l.m_secondString), "two");
             EXPECT_EQ(Text(l.m_directory), "bin");
             EXPECT_EQ(Text(l.m_parameters), "-q");
             EXPECT_EQ(Text(l.m_fifthString), "five");
             EXPECT_EQ(Text(l.m_locationKind), "CDROM");
             EXPECT_EQ(l.m_flag, 1);
             EXPECT_EQ(l.m_quitAfterLaunch, 1);
         }},
        {"bookmark", eventkind::kBookmark,
         [](FieldWriter& f) {
             BookmarkFields(f, {0, 4, 8});
         },
         1,
         [](const QRVObjectAction& a, size_t) {
             EXPECT_EQ(As<QRVBookmarkAction>(a).m_bookmarkPageCode, Code(0, 4, 8));
         }},
        {"browser", eventkind::kBrowser, [](FieldWriter& f) { BrowserFields(f, 4, "http://x.example/", 2); },
         1,
         [](const QRVObjectAction& a, size_t n) {
             const auto& b = As<QRVBrowserAction>(a);
             // With only the sub-command present the action is kept, with an empty address and
             // location 0.
             EXPECT_EQ(b.m_subCommand, 4);
             EXPECT_EQ(Text(b.m_address), Field<std::string>(n, 1, "http://x.example/", ""));
             EXPECT_EQ(b.m_addressLocation, Field<uint8_t>(n, 2, 2, 0));
         }},
        {"frame stream", eventkind::kFrameStream, [](FieldWriter& f) { FrameStreamFields(f, 17); }, 0,
         [](const QRVObjectAction& a, size_t n) {
             // Both values carry the u suffix because Field deduces one type T from the two of
             // them; mixing signed and unsigned would not compile.
             EXPECT_EQ(As<QRVFrameStreamObjectAction>(a).m_frameNumber, Field(n, 0, 17u, 0u));
         }},
    };
    return cases;
}

// A sound case per action code: the code decides which fields follow the base.
struct SoundCase {
    // Goes into the record header, from which the action learns how to read the fields that
    // follow. All three codes share the one sound kind.
    uint32_t code;
    std::function<void(FieldWriter&)> write;
    std::function<void(const QRVSoundObjectAction&, size_t present)> check;
};

const std::vector<SoundCase>& SoundCases() {
    static const std::vector<SoundCase> cases = {
        {200, [](FieldWriter& f) { SoundPlayFields(f, 100, 900, 3); },
         [](const QRVSoundObjectAction& s, size_t n) {
             EXPECT_EQ(s.GetStart(), Field(n, 0, 100, 0));
             EXPECT_EQ(s.GetEnd(), Field(n, 1, 900, -1));
             EXPECT_EQ(s.GetLoops(), Field<int16_t>(n, 2, 3, 0));
         }},
        {201, [](FieldWriter& f) { SoundStopFields(f, 250, 2); },
         [](const QRVSoundObjectAction& s, size_t n) {
             EXPECT_EQ(s.GetFadeTime(), Field(n, 0, 250u, 0u));
             // A missing channel value reads as 7, here and in the volume case, while a missing
             // fade time reads as 0.
             EXPECT_EQ(s.GetStopChannels(), Field<uint8_t>(n, 1, 2, 7));
         }},
        {300, [](FieldWriter& f) { SoundVolumeFields(f, 1, -20, 400, 1); },
         [](const QRVSoundObjectAction& s, size_t n) {
             EXPECT_EQ(s.IsRelative(), Field(n, 0, true, false));
             // A record cut before the volume reads 100, so a short volume record does not come
             // out as volume 0.
             EXPECT_EQ(s.GetVolumeValue(), Field<int16_t>(n, 1, -20, 100));
             EXPECT_EQ(s.GetDuration(), Field(n, 2, 400u, 0u));
             EXPECT_EQ(s.GetVolumeChannels(), Field<uint8_t>(n, 3, 1, 7));
         }},
    };
    return cases;
}

// Compares the base with the literals of kHeader. Only the action code and the extra value vary
// between callers: sound cases bring their own code, and the extra depends on version and cut.
void ExpectBase(const QRVObjectAction& action, uint32_t code, int32_t extra) {
    EXPECT_EQ(action.GetTarget(), Code(1, 7, 33));
    EXPECT_EQ(action.GetActionCode(), code);
    EXPECT_EQ(action.GetViewCode(), Code(0, 3, 1));
    EXPECT_EQ(action.GetPageCode(), Code(0, 4, 9));
    EXPECT_EQ(action.GetExtra(), extra);
}

class ActionRecordTest : public BuiltFileTest {
protected:
    // The action read through the class registry from a file holding only this record; null when dropped.
    std::unique_ptr<QRVObjectAction> ReadAction(int16_t kind, const FieldWriter& record, uint32_t version) {
        // Every read gets its own file, so the count of unreadable records starts afresh and a
        // later check for 1 speaks of this record alone.
        PublicationBuilder builder(version);
        builder.Root().ClassRecord(kEventCategory, kind, record);
        // Kept in the member because the caller asks the file for its unreadable count after this
        // method has returned.
        m_file = Open(builder);
        OpenTopLevel(*m_file, 0);
        return std::unique_ptr<QRVObjectAction>(
            QRVClassRegistry::GetInstance().CreateAndRead<QRVObjectAction>(
                *m_file, QRVObjectCode(kEventCategory, kind, -1)));
    }

    // Reads the full record and the record cut after every field; checks what was kept and its clone.
    void ReadEveryCut(int16_t kind, uint32_t code, const std::function<void(FieldWriter&)>& write,
                      size_t requiredOwnFields,
                      const std::function<void(const QRVObjectAction&, size_t)>& check) {
        // Takes each version through the same cuts. The version goes both to the record writer and
        // to the file builder, since the reader decides by the file's version whether an extra
        // field follows the page code.
        for (uint32_t version : {kOldVersion, kNewVersion}) {
            ActionHeader header = kHeader;
            header.code = code;
            FieldWriter full = ActionBase(header, version);
            // Counted before the own fields are written, as this number is what separates base
            // from own fields: four in the old version, five in the new.
            const size_t baseFields = full.Boundaries().size();
            write(full);
            const size_t totalFields = full.Boundaries().size();
            // Without required own fields, four base fields are enough even in the new version,
            // where the fifth is optional. With them the whole base is needed too: a score record
            // in the new version needs 5 + 2 = 7 fields, so 7 reads with an empty name and 8 reads
            // whole.
            const size_t required = requiredOwnFields ? baseFields + requiredOwnFields : 4;
            for (size_t present = 0; present <= totalFields; ++present) {
                SCOPED_TRACE(testing::Message() << "version " << version << ", fields " << present);
                // A boundary is the offset where a field ends, so keeping n fields means cutting
                // at entry n - 1. Zero fields has no entry and is handled apart, giving an empty
                // record.
                const size_t cut = present ? full.Boundaries()[present - 1] : 0;
                std::unique_ptr<QRVObjectAction> action = ReadAction(kind, full.Truncated(cut), version);
                if (present < required) {
                    EXPECT_EQ(action, nullptr);
                    // A dropped action must leave a trace: null alone would not tell a short
                    // record from one that was not found.
                    EXPECT_EQ(m_file->GetUnreadableRecordCount(), 1u);
                    continue;
                }
                // Ends the whole loop on failure, because everything below dereferences the
                // action.
                ASSERT_NE(action, nullptr);
                const int32_t extra = version > kOldVersion && present > 4 ? kHeader.extra : 0;
                // With four fields in the new version the base itself is incomplete; the unsigned
                // 4 - 5 would wrap to a huge count, so it is held at 0.
                const size_t own = present > baseFields ? present - baseFields : 0;
                ExpectBase(*action, code, extra);
                check(*action, own);
                std::unique_ptr<QRVObjectAction> clone(action->Clone());
                // As would also accept a derived class, so the exact type is compared here. A kind
                // that inherited its parent's Clone would fail on this line.
                EXPECT_EQ(typeid(*clone), typeid(*action));
                ExpectBase(*clone, code, extra);
                check(*clone, own);
            }
        }
    }

    // The file of the latest ReadAction call; each call replaces it.
    std::unique_ptr<QRVCompiledFile> m_file;
};

} // namespace

TEST_F(ActionRecordTest, EveryKindReadWholeAndCutAfterEachField) {
    for (const ActionCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        // One action code serves all these kinds, because the class key of the record picks the
        // class and the code is merely stored.
        ReadEveryCut(c.kind, kHeader.code, c.write, c.requiredOwnFields, c.check);
    }
}

TEST_F(ActionRecordTest, SoundFieldsFollowTheActionCode) {
    for (const SoundCase& c : SoundCases()) {
        SCOPED_TRACE(c.code);
        // No own field is required for sound, so each code is also checked with nothing but
        // defaults. The lambda may hold c by reference since it is used only during this call.
        ReadEveryCut(eventkind::kSound, c.code, c.write, 0,
                     [&](const QRVObjectAction& a, size_t n) { c.check(As<QRVSoundObjectAction>(a), n); });
    }
}

TEST_F(ActionRecordTest, VersionWithoutExtraFieldReadsOwnFieldsRightAfterThePageCode) {
    FieldWriter record = ActionBase(kHeader, kOldVersion);
    // The 5 directly follows the page code. A reader that still expected the extra field would
    // take it for that, leaving the frame number at 0.
    FrameStreamFields(record, 5);
    std::unique_ptr<QRVObjectAction> action = ReadAction(eventkind::kFrameStream, record, kOldVersion);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->GetExtra(), 0);
    EXPECT_EQ(As<QRVFrameStreamObjectAction>(*action).m_frameNumber, 5u);
}

// A default-built action and one read from a short record can differ, so neither set of defaults
// may replace the other. The pointer position is -1 here but 0 from a short record, and the scroll
// bar proportion 0.1 against 1.0. The video and sound values checked here are the same in both.
TEST(ActionDefaultsTest, BuiltInCodeDifferFromShortRecordDefaults) {
    const QRVObjectAction command;
    EXPECT_EQ(command.GetTarget(), QRVObjectCode::None());
    EXPECT_EQ(command.GetViewCode(), QRVObjectCode::None());
    EXPECT_EQ(command.GetActionCode(), 0u);
    EXPECT_EQ(command.GetCode(), Code(3, 1, 0));

    const QRVGraphicalObjectAction pointer;
    EXPECT_EQ(pointer.m_x, -1);
    EXPECT_EQ(pointer.m_y, -1);
    EXPECT_EQ(pointer.m_pageRect.right, -1);
    EXPECT_EQ(QRVScrollbarObjectAction().m_proportion, 0.1);
    EXPECT_EQ(QRVVideoObjectAction().m_first, -1);
    EXPECT_TRUE(QRVPlayerGotoPageAction().m_gotoPageCode.IsUnset());
    EXPECT_TRUE(QRVBookmarkAction().m_bookmarkPageCode.IsUnset());
    const QRVSoundObjectAction sound;
    EXPECT_EQ(sound.GetStart(), 0);
    EXPECT_EQ(sound.GetEnd(), -1);
    EXPECT_EQ(sound.GetLoops(), 0);
    EXPECT_TRUE(QRVSynchronizationObjectAction().m_source.IsUnset());
}

TEST(ActionCloneTest, LaunchCloneOwnsItsStrings) {
    QRVLaunchAction source;
    source.m_file = "a.exe";
    source.m_parameters = "-x";
    std::unique_ptr<QRVObjectAction> clone(source.Clone());
    // The reference form of the cast throws on a wrong type, so no null check is needed.
    auto& copy = dynamic_cast<QRVLaunchAction&>(*clone);
    // One string is reassigned and the other emptied in place, so sharing would be noticed through
    // either kind of change.
    copy.m_file = "b.exe";
    copy.m_parameters.Empty();
    EXPECT_STREQ(source.m_file.GetBuffer(), "a.exe");
    EXPECT_STREQ(source.m_parameters.GetBuffer(), "-x");
}

TEST(ActionCloneTest, SoundCopyTakesOnlyTheWordsOfItsCode) {
    QRVSoundObjectAction stop;
    stop.SetActionCode(QRVSoundObjectAction::kStop);
    // The play and stop fields share storage: under the stop code the first two words set here
    // read as fade time 11 and channels 22. The copy takes just those two, so its loops are 0 and
    // not 33.
    stop.SetPlay(11, 22, 33);
    QRVSoundObjectAction stopCopy(stop);
    EXPECT_EQ(stopCopy.GetFadeTime(), 11u);
    EXPECT_EQ(stopCopy.GetStopChannels(), 22);
    EXPECT_EQ(stopCopy.GetLoops(), 0);

    QRVSoundObjectAction other = stop;
    // Code 105 has no words of its own to copy, so the clone falls back to start 0 and end -1
    // although this object still holds 11 and 22.
    other.SetActionCode(105);
    std::unique_ptr<QRVObjectAction> clone(other.Clone());
    EXPECT_EQ(dynamic_cast<QRVSoundObjectAction&>(*clone).GetStart(), 0);
    EXPECT_EQ(dynamic_cast<QRVSoundObjectAction&>(*clone).GetEnd(), -1);
}

TEST(ActionCloneTest, NoticesCloneTheirOwnFields) {
    QRVSynchronizationObjectAction started(QRVSynchronizationObjectAction::kStarted, Code(2, 0, 5));
    std::unique_ptr<QRVObjectAction> sync(started.Clone());
    // The kStarted value itself serves as the action code, the same 700 that synchronization
    // triggers are matched by.
    EXPECT_EQ(sync->GetActionCode(), 700u);
    EXPECT_EQ(dynamic_cast<QRVSynchronizationObjectAction&>(*sync).m_source, Code(2, 0, 5));

    QRVVariableChangedAction changed("score");
    std::unique_ptr<QRVObjectAction> notice(changed.Clone());
    EXPECT_EQ(notice->GetActionCode(), 803u);
    EXPECT_STREQ(dynamic_cast<QRVVariableChangedAction&>(*notice).m_name.GetBuffer(), "score");

    QRVKeyboardObjectAction key(Code(1, 2, 3), QRVKeyboardObjectAction::kCharacter, Code(0, 3, 1),
                                Code(0, 4, 2), 'a', 0x1E0001);
    std::unique_ptr<QRVObjectAction> keyClone(key.Clone());
    const auto& keyCopy = dynamic_cast<QRVKeyboardObjectAction&>(*keyClone);
    EXPECT_EQ(keyCopy.m_key, static_cast<uint32_t>('a'));
    EXPECT_EQ(keyCopy.m_keyData, 0x1E0001u);
    EXPECT_EQ(keyCopy.GetPageCode(), Code(0, 4, 2));
    // Unlike a plain action, whose class code is (3, 1, 0), a keyboard notice has none, and
    // cloning must not give it one.
    EXPECT_EQ(keyCopy.GetCode(), QRVObjectCode::None());
}

TEST(ActionListTest, SetDelayKeepsAnOddDelayOdd) {
    QRVActionList list;
    list.Append(0, new QRVObjectAction());
    list.SetDelay(0, 1);
    // The lowest bit sticks once set: after delay 1, setting 40 gives 41 and setting 500 gives
    // 501. The second list starts from 0 and keeps 40 as it is.
    list.SetDelay(0, 40);
    EXPECT_EQ(list.GetDelay(0), 41u);
    list.SetDelay(0, 500);
    EXPECT_EQ(list.GetDelay(0), 501u);
    // Indexes just past the end and below zero must be ignored, neither failing nor adding an
    // entry.
    list.SetDelay(1, 7);
    list.SetDelay(-1, 7);
    EXPECT_EQ(list.GetCount(), 1);

    QRVActionList even;
    even.Append(0, new QRVObjectAction());
    even.SetDelay(0, 40);
    EXPECT_EQ(even.GetDelay(0), 40u);
}

TEST(ActionListTest, RunPostsAClonePerActionWithItsOwnConditionClone) {
    // Run takes no application argument, so this object must exist beforehand to receive what is
    // posted.
    RecordingApp app;
    QRVActionList list;
    for (uint32_t delay : {0u, 0u, 500u}) {
        auto* action = new QRVObjectAction();
        // Gives the codes 100, 100 and 600, so the last action can be told from the first two by
        // code as well as by delay.
        action->SetActionCode(100 + delay);
        list.Append(delay, action);
    }
    QRVEventCondition condition;
    condition.m_name = "x";
    list.Run(&condition);
    ASSERT_EQ(app.m_posted.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const RecordingApp::Posted& posted = app.m_posted[i];
        EXPECT_EQ(posted.delay, list.GetDelay(static_cast<int32_t>(i)));
        EXPECT_EQ(posted.action->GetActionCode(), list.GetAction(static_cast<int32_t>(i))->GetActionCode());
        // Posting a clone leaves the list its own actions, which is why the second Run below can
        // post all three again.
        EXPECT_NE(posted.action.get(), list.GetAction(static_cast<int32_t>(i)));
        ASSERT_NE(posted.condition, nullptr);
        EXPECT_NE(posted.condition.get(), &condition);
        EXPECT_STREQ(posted.condition->m_name.GetBuffer(), "x");
    }
    // Each posted action holds a separate condition and can release it without touching the
    // others.
    EXPECT_NE(app.m_posted[0].condition.get(), app.m_posted[1].condition.get());

    app.m_posted.clear();
    // An event without a condition is allowed: the actions are still posted, each with a null
    // condition.
    list.Run(nullptr);
    ASSERT_EQ(app.m_posted.size(), 3u);
    EXPECT_EQ(app.m_posted[2].condition, nullptr);
}

TEST(ActionListTest, BindAndCloneCarryTheInstanceCodes) {
    QRVActionList list;
    list.Append(10, new QRVGraphicalObjectAction());
    list.Append(21, new QRVBookmarkAction());
    // Binding comes before cloning, so the clone must take over the codes already set on both
    // actions, along with the delays 10 and 21 and the exact types.
    list.Bind(Code(0, 3, 2), Code(0, 4, 7));
    std::unique_ptr<QRVActionList> clone(list.Clone());
    ASSERT_EQ(clone->GetCount(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(clone->GetAction(i)->GetViewCode(), Code(0, 3, 2));
        EXPECT_EQ(clone->GetAction(i)->GetPageCode(), Code(0, 4, 7));
        EXPECT_EQ(clone->GetDelay(i), list.GetDelay(i));
        EXPECT_EQ(typeid(*clone->GetAction(i)), typeid(*list.GetAction(i)));
    }
}
