// What the exception reports show a user: their message boxes, as the headless log records them.
#include "foundation/QRVException.h"
#include "support/headless/Harness.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ExceptionReportTest, ReportsShowTheirBoxesAndAStructuredExceptionShowsNone) {
    struct Case {
        const char* name;
        QRVException* exception;
        const char* box; // the message_box line's fields, or null for no box
    };
    // Built with new because the loop deletes them through the base class.
    const Case cases[] = {
        {"new failed", new QRVNewFailException(1000000),
         R"("text":"New failed : 1000000 bytes","caption":"QRVSEEXCEPTION","icon":"warning")"},
        {"wave error", new QRVWaveErrorException(32),
         R"("text":"WAVE ERROR : 32","caption":"QRVEXCEPTION","icon":"warning")"},
        {"midi error", new QRVMidiErrorException(32),
         R"("text":"WAVE ERROR : 32","caption":"QRVEXCEPTION","icon":"warning")"},
        {"structured exception", new QRVSEException(0xC0000005u), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One harness per case, so the boxes counted below belong to this exception alone.
        KHeadlessHarness harness;
        c.exception->Report();
        // Comes before the checks because a failing ASSERT_EQ leaves the function and would skip
        // it. The log does not need the exception any more.
        delete c.exception;
        const std::vector<std::string> boxes = harness.LogLinesOf("message_box");
        if (c.box == nullptr) {
            EXPECT_TRUE(boxes.empty());
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u);
        // A search and not a comparison, since the expected text holds only part of the log line's
        // fields.
        EXPECT_NE(boxes[0].find(c.box), std::string::npos) << boxes[0];
    }
}

} // namespace
