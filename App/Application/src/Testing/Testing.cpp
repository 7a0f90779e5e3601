/*
 * Keeps the registry of tests and takes each through two phases: ApplyOptions as soon as it is
 * added, OnStart when the lifetime manager reports the start. The arguments are parsed anew for
 * each phase against the options registered by then, so those of tests added later are still
 * unknown and ignored. The registry's state sits in Impl, which is also the lifetime observer.
 */
#include <Application/Testing/Testing.h>

#include "SystemTests.h"
#include "TestOptions.h"
#include "UrlTest.h"

#include <Application/ILifetimeManager.h>
#include <QtUtils/AlertBox.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>

#include <list>

namespace Zarvel::App {

namespace {

// Lists every test option in a box.
struct TestHelp : public virtual ITest {
    // The pointer is not owned: the registry it names holds this test and so must outlive it.
    explicit TestHelp(const Testing* testing) : testing(testing) {}

    void ApplyOptions(QCommandLineParser&) override {}

    void OnStart(QCommandLineParser& parser) override {
        if (!parser.isSet(TestOptions::Help)) {
            return;
        }
        QString text;
        // The options are gathered at the start, not at construction, so tests added after this
        // one are listed too.
        for (const QCommandLineOption& option : testing->getCommandLineArguments()) {
            // Only the first name is shown; an alias such as ssl-disable is left out.
            const QStringList names = option.names();
            text += QStringLiteral("--") + (names.isEmpty() ? QString() : names.first()) + ' ' + option.description() + '\n';
        }
        Util::AlertBox box(Util::AlertBox::Information, QString(), text, QMessageBox::Ok, nullptr,
                           Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
        box.Exec();
    }

    QList<QCommandLineOption> Options() const override { return {TestOptions::Help}; }

    const Testing* testing;
};

// With a context, Qt drops the call if that object is destroyed before the delay has passed;
// without one, nothing ties the call to an object's life.
void QtSchedule(int delayMs, QObject* context, std::function<void()> function) {
    if (context) {
        QTimer::singleShot(delayMs, context, std::move(function));
    } else {
        QTimer::singleShot(delayMs, std::move(function));
    }
}

}  // namespace

struct Testing::Impl : public LifetimeObserver {
    Impl(const std::shared_ptr<ILifetimeManager>& lifetimeManager, QStringList arguments, Scheduler scheduler)
        : lifetime(lifetimeManager), arguments(std::move(arguments)), scheduler(std::move(scheduler)) {
        lifetime->RegisterEventHandler(this);
    }

    // The manager holds a plain pointer to this observer, so it must be withdrawn before the
    // object goes.
    ~Impl() override { lifetime->UnregisterEventHandler(this); }

    QList<QCommandLineOption> Options() const {
        QList<QCommandLineOption> options;
        for (const auto& test : tests) {
            options += test->Options();
        }
        return options;
    }

    // A parser over every registered test's options that has read the arguments. Malformed
    // and unknown arguments are no error; an option that needs a value but is the last
    // argument counts as given with its default.
    std::unique_ptr<QCommandLineParser> Parse() const {
        auto parser = std::make_unique<QCommandLineParser>();
        const QList<QCommandLineOption> options = Options();
        parser->addOptions(options);
        QStringList given = arguments;
        // The first argument is the program's name, hence the size check. A trailing
        // "--test-crash-after" becomes "--test-crash-after=1000"; an option without a default gets
        // "=" and an empty value.
        if (given.size() > 1 && given.last().startsWith(QStringLiteral("--"))) {
            const QString name = given.last().mid(2);
            for (const QCommandLineOption& option : options) {
                if (option.names().contains(name) && !option.valueName().isEmpty()) {
                    given.last() += '=' + option.defaultValues().value(0);
                }
            }
        }
        // parse reports a failure only through its result, whereas process would end the program
        // on an unknown option.
        parser->parse(given);
        return parser;
    }

    void OnLifetimeStarted() override {
        // One parser serves the whole round, and by now it knows the options of each test added
        // before the start.
        const auto parser = Parse();
        for (const auto& test : tests) {
            test->OnStart(*parser);
        }
    }

    NotNull<std::shared_ptr<ILifetimeManager>> lifetime;
    std::list<NotNull<std::shared_ptr<ITest>>> tests;
    QStringList arguments;
    Scheduler scheduler;
};

Testing::Testing(const std::shared_ptr<ILifetimeManager>& lifetime)
    : Testing(lifetime, QCoreApplication::arguments(), QtSchedule) {}

// Impl has to exist before the first addTest, which stores the test in it and parses with it. The
// crash test copies the scheduler from Impl because the parameter has been moved away.
Testing::Testing(const std::shared_ptr<ILifetimeManager>& lifetime, QStringList arguments, Scheduler scheduler)
    : impl_(std::make_unique<Impl>(lifetime, std::move(arguments), std::move(scheduler))) {
    addTest(std::make_shared<TestHelp>(this));
    addTest(std::make_shared<SslTest>());
    addTest(std::make_shared<SegfaultTest>(impl_->scheduler));
}

Testing::~Testing() = default;

void Testing::addTest(const NotNull<std::shared_ptr<ITest>>& test) {
    // The test joins the list before parsing; otherwise the parser would not know the test's own
    // options.
    impl_->tests.push_back(test);
    test->ApplyOptions(*impl_->Parse());
}

// Call this before the lifetime starts: OnStart is sent only from OnLifetimeStarted, to the tests
// present at that moment.
void Testing::initialize(const std::shared_ptr<ICustomizationManager>& customization,
                         const std::shared_ptr<ILookAndFeelManager>& lookAndFeel,
                         const std::shared_ptr<ILinksManager>& links) {
    addTest(std::make_shared<UrlTest>(customization, lookAndFeel, links, impl_->scheduler));
}

QList<QCommandLineOption> Testing::getCommandLineArguments() const { return impl_->Options(); }

// Returns every name of each option, aliases included, without the leading dashes: SslDisable adds
// both test-ssl-disable and ssl-disable.
QStringList Testing::getCommandLineArgumentsString() const {
    QStringList names;
    for (const QCommandLineOption& option : impl_->Options()) {
        names += option.names();
    }
    return names;
}

}  // namespace Zarvel::App
