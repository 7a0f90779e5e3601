/*
 * Tests the providers that report opened files, text operations and applied images, using a
 * RecordingTracker in place of a real one. Each provider sends only while a tracker is set through
 * SetTracker. The file provider also looks up the document's view in a fake registry and remembers
 * the opening method between calls, so the order of calls matters there. The text test switches
 * the process to a numeric locale with a decimal comma, to show that font sizes are still sent
 * with a point.
 */
#include "StatisticsFakes.h"

#include <Foliandra/Statistics/StatisticProviders.h>

#include <TestSupport/TempDir.h>

#include <gtest/gtest.h>

#include <QFont>
#include <QProcess>
#include <QUrl>

#include <clocale>
#include <cstdlib>

using namespace Zarvel;
using namespace Zarvel::PDF::Statistics;
using Zarvel::Test::RecordingTracker;
using Parameters = Tracking::IApplicationTracker::Parameters;

namespace {

class FileOpenedTest : public testing::Test {
protected:
    // The registry knows a view under id 1 only, so any other documentId stands for a document
    // without one.
    void SetUp() override {
        view_->pages = 3;
        registry_->views[1] = view_;
        provider_.SetTracker(tracker_);
    }

    // The events sent by the call alone.
    std::vector<RecordingTracker::Call> track(const QVariantMap& infoOpening) {
        tracker_->clear();
        provider_.TrackFileOpened(infoOpening);
        return tracker_->events();
    }

    std::shared_ptr<Zarvel::Test::FakeDocumentView> view_ = std::make_shared<Zarvel::Test::FakeDocumentView>();
    std::shared_ptr<Zarvel::Test::FakeDocumentRegistry> registry_ =
        std::make_shared<Zarvel::Test::FakeDocumentRegistry>();
    boost::intrusive_ptr<RecordingTracker> tracker_{new RecordingTracker};
    // Built from registry_, so it has to be declared after it.
    FileOpenedStatController provider_{registry_};
    Zarvel::Test::TempDir dir_;
};

TEST_F(FileOpenedTest, TheMethodIsRememberedUntilAnEventIsSent) {
    // The steps share one provider and depend on their order. A method given without a document is
    // kept and sent with the next valid one, then forgotten, so the third step sends nothing. Id
    // -1 keeps RECENT for later, but id 9, which has no view, uses up MENU: the step after it
    // sends nothing.
    const struct {
        QVariantMap infoOpening;
        const char* sentMethod;  // null: nothing sent
    } steps[] = {
        {{{"method", "CONTEXT"}}, nullptr},
        {{{"documentId", 1}}, "CONTEXT"},
        {{{"documentId", 1}}, nullptr},
        {{{"documentId", -1}, {"method", "RECENT"}}, nullptr},
        {{{"documentId", 1}}, "RECENT"},
        {{{"documentId", 9}, {"method", "MENU"}}, nullptr},  // the engine has no view
        {{{"documentId", 1}}, nullptr},
        {{{"documentId", 1}, {"method", "DRAG"}}, "DRAG"},
    };
    int index = 0;
    for (const auto& step : steps) {
        const auto events = track(step.infoOpening);
        if (step.sentMethod) {
            ASSERT_EQ(events.size(), 1u) << "step " << index;
            EXPECT_EQ(events[0].name, "FILE_OPENED");
            EXPECT_EQ(events[0].parameters.at("ADDING_METHOD"), step.sentMethod) << "step " << index;
        } else {
            EXPECT_TRUE(events.empty()) << "step " << index;
        }
        ++index;
    }
}

TEST_F(FileOpenedTest, WithoutATrackerTheMethodIsNotTouched) {
    // A method passed while no tracker is set is not stored, so the later call with a valid
    // document has none to send.
    provider_.SetTracker({});
    provider_.TrackFileOpened({{"method", "RECENT"}});
    provider_.SetTracker(tracker_);
    EXPECT_TRUE(track({{"documentId", 1}}).empty());
}

TEST_F(FileOpenedTest, DescribesTheFileAndItsProtections) {
    // Sizes are sent in whole units of 1024 bytes, rounded down: 1023 bytes give 0 and 2048 give
    // 2. A remote address and a missing file give 0 as well.
    const QUrl small = QUrl::fromLocalFile(dir_.writeFile("small.pdf", QByteArray(1023, 'x')));
    const QUrl large = QUrl::fromLocalFile(dir_.writeFile("large.pdf", QByteArray(2048, 'x')));
    // ANY_PASS is YES if a non-empty password was given or the view has a protection. The FROM_
    // keys appear only for the reasons that apply, and an empty password counts as none. Without
    // openedTabs the number sent is 0.
    const struct {
        QVariantMap infoOpening;
        bool edit, copy, print;
        Parameters expected;
    } cases[] = {
        {{{"documentId", 1}, {"method", "MENU"}, {"url", small}, {"openedTabs", 2}}, false, false, false,
         {{"ADDING_METHOD", "MENU"}, {"FILE_SIZE", "0"}, {"PAGES", "3"}, {"ANY_PASS", "NO"}, {"OPENED_TABS", "2"}}},
        {{{"documentId", 1}, {"method", "MENU"}, {"url", large}, {"password", "secret"}}, false, false, true,
         {{"ADDING_METHOD", "MENU"}, {"FILE_SIZE", "2"}, {"PAGES", "3"}, {"ANY_PASS", "YES"},
          {"FROM_OPENING", "YES"}, {"FROM_PRINTING", "YES"}, {"OPENED_TABS", "0"}}},
        {{{"documentId", 1}, {"method", "MENU"}, {"url", QUrl("https://example.com/a.pdf")}}, true, true, false,
         {{"ADDING_METHOD", "MENU"}, {"FILE_SIZE", "0"}, {"PAGES", "3"}, {"ANY_PASS", "YES"},
          {"FROM_COPYING", "YES"}, {"FROM_EDITING", "YES"}, {"OPENED_TABS", "0"}}},
        {{{"documentId", 1}, {"method", "MENU"}, {"url", QUrl::fromLocalFile(dir_.filePath("gone.pdf"))},
          {"password", ""}}, false, false, false,
         {{"ADDING_METHOD", "MENU"}, {"FILE_SIZE", "0"}, {"PAGES", "3"}, {"ANY_PASS", "NO"}, {"OPENED_TABS", "0"}}},
    };
    for (const auto& c : cases) {
        // The registry holds this same view through a shared pointer, so the provider sees the new
        // flags on its next call.
        view_->editProtected = c.edit;
        view_->copyProtected = c.copy;
        view_->printProtected = c.print;
        const auto events = track(c.infoOpening);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].parameters, c.expected) << c.infoOpening.value("url").toString().toStdString();
    }
}

// glibc formats with the C locale's LC_NUMERIC; Qt sets it from the environment.
class ScopedNumericLocale {
public:
    // setlocale returns a pointer to storage that a later call may overwrite, so the name is
    // copied into a string before the locale changes.
    explicit ScopedNumericLocale(const QString& folder) : previous_(std::setlocale(LC_NUMERIC, nullptr)) {
        // Builds the locale in the given folder and waits for the tool to finish, so the system
        // need not have de_DE installed. LOCPATH then tells glibc to look there.
        QProcess::execute("localedef", {"-i", "de_DE", "-f", "UTF-8", folder + "/de_DE.UTF-8"});
        ::setenv("LOCPATH", folder.toLocal8Bit().constData(), 1);
        // A null result means that the locale could not be loaded and the old one is still in
        // force.
        active_ = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    }
    // The locale belongs to the whole process, so leaving it changed would affect the tests that
    // run later.
    ~ScopedNumericLocale() {
        std::setlocale(LC_NUMERIC, previous_.c_str());
        ::unsetenv("LOCPATH");
    }
    bool active() const { return active_; }

private:
    std::string previous_;
    bool active_ = false;
};

TEST(TextOperationTest, SendsTheFontWithAPointInItsSize) {
    boost::intrusive_ptr<RecordingTracker> tracker(new RecordingTracker);
    TextOperationTrackable provider;
    provider.Track(ITextOperationTrackable::Added, QFont());
    EXPECT_TRUE(tracker->calls().empty());
    provider.SetTracker(tracker);

    QFont font("DejaVu Sans");
    font.setStyleName("Bold");
    font.setPointSizeF(10.5);
    QFont pixels("DejaVu Sans");
    // A font sized in pixels has no point size; Qt reports -1 for it, hence the "-1.000000" below.
    pixels.setPixelSize(12);

    Zarvel::Test::TempDir dir;
    // Declared after dir, so the locale is restored before the folder that holds its files goes
    // away.
    ScopedNumericLocale comma(dir.path());
    // Without a comma locale really in force, the check for 10.500000 would pass whatever the
    // formatting did, so the test stops here.
    ASSERT_TRUE(comma.active()) << "de_DE.UTF-8 could not be built";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");

    provider.Track(ITextOperationTrackable::Added, font);
    provider.Track(ITextOperationTrackable::Edited, pixels);
    provider.Track(ITextOperationTrackable::Applied, font);
    // No named operation: it is sent as APPLY_TEXT like Applied, but with the three font
    // parameters that Applied leaves out.
    provider.Track(static_cast<ITextOperationTrackable::TextOperation>(9), font);

    const auto events = tracker->events();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].name, "TEXT_ADDED");
    EXPECT_EQ(events[0].parameters, (Parameters{{"FONT", "DejaVu Sans"}, {"STYLE", "Bold"}, {"SIZE", "10.500000"}}));
    EXPECT_EQ(events[1].name, "TEXT_EDITED");
    EXPECT_EQ(events[1].parameters.at("SIZE"), "-1.000000");
    EXPECT_EQ(events[1].parameters.at("STYLE"), "");
    EXPECT_EQ(events[2].name, "APPLY_TEXT");
    EXPECT_TRUE(events[2].parameters.empty());
    EXPECT_EQ(events[3].name, "APPLY_TEXT");
    EXPECT_EQ(events[3].parameters.size(), 3u);
}

TEST(ImageOperationTest, SendsOnlyWithATracker) {
    boost::intrusive_ptr<RecordingTracker> tracker(new RecordingTracker);
    ImageOperationTrackable provider;
    provider.TrackApply();
    provider.SetTracker(tracker);
    provider.TrackApply();
    provider.SetTracker({});
    provider.TrackApply();
    // Of the three TrackApply calls only the middle one runs with a tracker set, so exactly one
    // event is expected.
    ASSERT_EQ(tracker->events().size(), 1u);
    EXPECT_EQ(tracker->events()[0].name, "APPLY_IMAGE");
    EXPECT_TRUE(tracker->events()[0].parameters.empty());
}

}  // namespace
