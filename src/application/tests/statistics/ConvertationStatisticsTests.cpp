/*
 * Drives a ConvertationStatisticsController through whole conversion jobs and compares what it
 * sends with the events a RecordingTracker has stored. The setters gather figures in the
 * controller, and TrackConvertation sends them as one CONVERTED event and clears them, so figures
 * must be set before that call and read back from the event afterwards. Closing the window clears
 * the same figures but sends them nowhere. The last test repeats this with no tracker attached,
 * where the reset must still happen.
 */
#include <Foliandra/Statistics/ConvertationStatisticsController.h>

#include <TestSupport/RecordingTracker.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <QMetaType>

using namespace Zarvel;
using Zarvel::PDF::Convertation::ConvertationStatisticsController;
using Zarvel::PDF::Converter::AbstractConverter;
using Zarvel::Test::RecordingTracker;
using Parameters = Tracking::IApplicationTracker::Parameters;

namespace {

// Lets the tests give error types as plain numbers, including values picked just to see which text
// they fall under.
AbstractConverter::ErrorType error(int value) { return static_cast<AbstractConverter::ErrorType>(value); }

class ConvertationStatisticsTest : public testing::Test {
protected:
    // A job of three files, two dropped and one chosen in the file dialog.
    void prepareJob() {
        // The token comes with its own leading comma because appended methods build up into one
        // list. Dragging twice still ends as a single YES flag.
        statistics_.AppendAddingMethod(",drag");
        statistics_.AppendAddingMethod(",browse");
        statistics_.AppendAddingMethod(",drag");
        statistics_.SetFromFormat("PDF");
        statistics_.SetToFormat("DOCX");
        statistics_.SetMergeFilesChecked(true);
        statistics_.SetShuffled(false);
        // Larger than a 32-bit integer can hold (4294967295 at most), so a size narrowed on its
        // way to the event would no longer read 5000000000.
        statistics_.SetFilesSize(5000000000LL);
        statistics_.SetFilesCount(3);
    }
    // The count grows with each failure, while the error type is simply set again. The old count
    // is read from the controller, so after a reset the next failure counts as 1.
    void fail(int type) {
        statistics_.SetUnconvertedFilesCount(statistics_.GetUnconvertedFilesCount() + 1);
        statistics_.SetErrors(error(type));
    }
    // An EXPECT does not stop the test, so both conditional expressions keep back() from being
    // called on an empty list.
    Parameters lastEvent(const char* name) const {
        const auto events = tracker_->events();
        EXPECT_FALSE(events.empty());
        EXPECT_EQ(events.empty() ? "" : events.back().name, name);
        return events.empty() ? Parameters() : events.back().parameters;
    }

    // Must stay above statistics_: members are initialised in the order of declaration, and the
    // controller is built from this pointer.
    boost::intrusive_ptr<RecordingTracker> tracker_{new RecordingTracker};
    ConvertationStatisticsController statistics_{tracker_};
};

TEST_F(ConvertationStatisticsTest, TheSummaryCarriesTheJobsFigures) {
    EXPECT_NE(QMetaType::type("convertationStatisticsControllerPointer"), QMetaType::UnknownType);
    prepareJob();
    fail(2);
    statistics_.TrackConvertation(true, false, "00:01:05");
    // The whole map is compared, so an additional key fails the test just as a missing or changed
    // one does.
    EXPECT_EQ(lastEvent("CONVERTED"), (Parameters{
                                          {"ADDING_METHOD_DRAG", "YES"},
                                          {"ADDING_METHOD_BROWSE", "YES"},
                                          {"SHUFFLE", "NO"},
                                          {"FROM", "PDF"},
                                          {"TO", "DOCX"},
                                          {"ERRORS", "NO_INT"},
                                          {"PROCESSING_TIME", "00:01:05"},
                                          {"FILES_NUMBER", "3"},
                                          {"FILE_SIZE", "5000000000"},
                                          {"UNCONVERTED_FILES", "1"},
                                          {"MERGE_FILES", "YES"},
                                          {"SUCCESS", "YES"},
                                          {"CANCELED", "NO"},
                                      }));

    // The next job starts from nothing.
    statistics_.TrackConvertation(true, false, "00:00:00");
    const Parameters next = lastEvent("CONVERTED");
    EXPECT_EQ(next.at("ADDING_METHOD_DRAG"), "NO");
    EXPECT_EQ(next.at("ADDING_METHOD_BROWSE"), "NO");
    EXPECT_EQ(next.at("ERRORS"), "");
    EXPECT_EQ(next.at("FILES_NUMBER"), "0");
    EXPECT_EQ(next.at("UNCONVERTED_FILES"), "0");
    EXPECT_EQ(next.at("FROM"), "");
}

TEST_F(ConvertationStatisticsTest, TheLastErrorDecidesItsKind) {
    // Values 1 and 3 give NO_INT, while 0, 5 and 6 give OTHER_ERROR. In {5, 3} the 3 comes last
    // and wins. The empty row follows a row with errors, so it also shows that the earlier error
    // was cleared.
    const struct {
        std::vector<int> errors;
        const char* text;
    } cases[] = {
        {{2, 5}, "OTHER_ERROR"}, {{5, 3}, "NO_INT"}, {{1}, "NO_INT"}, {{6}, "OTHER_ERROR"}, {{0}, "OTHER_ERROR"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        for (const int type : c.errors) {
            fail(type);
        }
        statistics_.TrackConvertation(false, false, "");
        EXPECT_EQ(lastEvent("CONVERTED").at("ERRORS"), c.text);
    }
}

TEST_F(ConvertationStatisticsTest, HowTheJobEndedAndTheCaseOfAddingMethods) {
    // Each job has three files: three failures mean no success, two still mean success, and a
    // canceled job is no success even with no failures.
    const struct {
        int failures;
        bool canceled;
        const char* success;
        const char* canceledText;
    } cases[] = {
        {3, false, "NO", "NO"},
        {2, false, "YES", "NO"},
        {0, true, "NO", "YES"},
    };
    for (const auto& c : cases) {
        prepareJob();
        for (int index = 0; index < c.failures; ++index) {
            fail(6);
        }
        // Has to be worked out before TrackConvertation, which sets both counts back to zero.
        const bool success = !c.canceled && statistics_.GetUnconvertedFilesCount() < statistics_.GetFilesCount();
        statistics_.TrackConvertation(success, c.canceled, "00:00:01");
        const Parameters sent = lastEvent("CONVERTED");
        EXPECT_EQ(sent.at("SUCCESS"), c.success);
        EXPECT_EQ(sent.at("CANCELED"), c.canceledText);
    }

    statistics_.AppendAddingMethod(",DRAG");
    statistics_.TrackConvertation(true, false, "");
    EXPECT_EQ(lastEvent("CONVERTED").at("ADDING_METHOD_DRAG"), "NO") << "matched as written";
}

TEST_F(ConvertationStatisticsTest, TheWindowEventsAndClosingClearsTheFigures) {
    statistics_.trackOpenConvertWindow("START_PAGE");
    EXPECT_EQ(lastEvent("CONVERT_OPENED"), (Parameters{{"SOURCE", "START_PAGE"}}));
    prepareJob();
    statistics_.trackCloseConvertWindow();
    EXPECT_TRUE(lastEvent("CONVERT_EXIT").empty());
    EXPECT_EQ(statistics_.GetFilesCount(), 0);
    // Only browse is added after closing, so a YES for drag below could come only from the job
    // that the closing should have cleared.
    statistics_.AppendAddingMethod(",browse");
    statistics_.TrackConvertation(true, false, "");
    const Parameters sent = lastEvent("CONVERTED");
    EXPECT_EQ(sent.at("ADDING_METHOD_DRAG"), "NO");
    EXPECT_EQ(sent.at("ADDING_METHOD_BROWSE"), "YES");
    EXPECT_EQ(sent.at("TO"), "");
}

TEST(ConvertationStatisticsNoTrackerTest, SendsNothingAndStillStartsEveryJobFromZero) {
    ConvertationStatisticsController statistics({});
    statistics.trackOpenConvertWindow("MENU");
    // A job that ends, and a window that closes, leave nothing for the next job to count.
    for (const auto& end : std::vector<std::function<void()>>{
             [&] { statistics.TrackConvertation(true, false, "00:00:01"); },
             [&] { statistics.trackCloseConvertWindow(); }}) {
        // Set again for each way of ending, so the zeros below are the work of that one call.
        statistics.SetFilesCount(4);
        statistics.SetUnconvertedFilesCount(1);
        end();
        EXPECT_EQ(statistics.GetFilesCount(), 0);
        EXPECT_EQ(statistics.GetUnconvertedFilesCount(), 0);
    }
}

}  // namespace
