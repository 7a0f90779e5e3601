/*
 * Exercises a container that holds one shared component per interface type and tells registered
 * observers when a component is swapped, and then a gateway that runs submitted actions directly.
 * Recorders write each notification into a log that they share by reference, so one vector shows
 * both the order of the observers and the values they were given. The tests swap components,
 * compare that log, and use weak pointers and use counts to follow who still owns what.
 */
#include <Application/Contexa.h>
#include <Application/DirectCallGateway.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using Zarvel::App::IContexa;
using Zarvel::App::TContexaObservers;

namespace {

struct IAlpha {
    virtual ~IAlpha() = default;
};
struct IBeta {
    virtual ~IBeta() = default;
};
struct Alpha : IAlpha {};
struct Beta : IBeta {};

class TestContexa : public IContexa<IAlpha, IBeta> {
public:
    TestContexa() = default;
    TestContexa(const std::shared_ptr<IAlpha>& alpha, const std::shared_ptr<IBeta>& beta)
        : IContexa(alpha, beta) {}
};

// Keeps bare addresses, not shared pointers, so that a log entry never prolongs a component's
// life. The expired() and use_count() checks depend on this. An empty component is logged as a
// null address.
struct Change {
    std::string observer;
    std::string type;
    const void* current;
    const void* previous;
    bool operator==(const Change& other) const {
        return observer == other.observer && type == other.type && current == other.current &&
               previous == other.previous;
    }
};

// Lets gtest print readable entries when two logs differ.
std::ostream& operator<<(std::ostream& out, const Change& change) {
    return out << change.observer << ":" << change.type << "(" << change.current << ", "
               << change.previous << ")";
}

class Recorder : public TContexaObservers<IAlpha, IBeta> {
public:
    Recorder(std::string name, std::vector<Change>& log) : name_(std::move(name)), log_(log) {}

    void OnComponentChanged(const std::shared_ptr<IAlpha>& current,
                            const std::shared_ptr<IAlpha>& previous) override {
        log_.push_back({name_, "alpha", current.get(), previous.get()});
        // The hook runs after the entry is logged and still inside the notification, so it sees
        // the context as an observer does during a change.
        if (onAlpha) {
            onAlpha(current, previous);
        }
    }
    void OnComponentChanged(const std::shared_ptr<IBeta>& current,
                            const std::shared_ptr<IBeta>& previous) override {
        log_.push_back({name_, "beta", current.get(), previous.get()});
    }

    std::function<void(const std::shared_ptr<IAlpha>&, const std::shared_ptr<IAlpha>&)> onAlpha;

private:
    std::string name_;
    // Held by reference: the vector must outlive the recorder.
    std::vector<Change>& log_;
};

class ContexaTest : public testing::Test {
protected:
    // x is registered before y, and the expected logs list x first for that reason.
    ContexaTest() {
        context.RegisterEventHandler(&x);
        context.RegisterEventHandler(&y);
    }
    ~ContexaTest() override {
        context.UnregisterEventHandler(&x);
        context.UnregisterEventHandler(&y);
    }

    // The order of these members matters. The recorders bind to log, so it comes first; context
    // comes last and is therefore destroyed before the observers it was given.
    std::vector<Change> log;
    Recorder x{"x", log};
    Recorder y{"y", log};
    TestContexa context;
};

TEST_F(ContexaTest, NewContextIsEmptyAndAnEmptySetTellsNobody) {
    EXPECT_EQ(context.Get<IAlpha>(), nullptr);
    EXPECT_EQ(context.Get<IBeta>(), nullptr);
    // Empty replaced by empty is no change, so neither recorder may be called.
    context.Set<IAlpha>(nullptr);
    EXPECT_TRUE(log.empty());
}

TEST_F(ContexaTest, FirstSetReportsNewAndEmptyInRegistrationOrder) {
    const std::shared_ptr<IAlpha> a = std::make_shared<Alpha>();
    context.Set(a);
    EXPECT_EQ(context.Get<IAlpha>(), a);
    EXPECT_EQ(log, (std::vector<Change>{{"x", "alpha", a.get(), nullptr},
                                        {"y", "alpha", a.get(), nullptr}}));
    EXPECT_EQ(context.Get<IBeta>(), nullptr);  // other types untouched
}

TEST_F(ContexaTest, SameObjectThroughAnotherSharedPointerTellsNobody) {
    const auto alpha = std::make_shared<Alpha>();
    // The type is spelled out because the argument is a shared_ptr<Alpha>, while the component is
    // kept under IAlpha.
    context.Set<IAlpha>(alpha);
    // Drops the entries of the first Set, so whatever is in the log below comes from the second.
    log.clear();
    const std::shared_ptr<IAlpha> again(alpha, alpha.get());  // another control block
    context.Set(again);
    EXPECT_TRUE(log.empty());
}

TEST_F(ContexaTest, ReplacementKeepsTheOldComponentAliveWhileObserversRun) {
    std::weak_ptr<IAlpha> oldWatch;
    {
        auto a = std::make_shared<Alpha>();
        oldWatch = a;
        context.Set<IAlpha>(a);  // the context now holds the last share after this scope
    }
    log.clear();
    const std::shared_ptr<IAlpha> b = std::make_shared<Alpha>();
    // The shared pointer from lock() dies at the end of this statement. Only the address stays, so
    // the test adds no share that would keep the old component alive.
    const void* oldAddress = oldWatch.lock().get();
    bool seenAlive = false;
    bool seenNew = false;
    // Runs in y, the second observer, inside Set(b). The old component must still exist there
    // through previous, while Get already returns the new one.
    y.onAlpha = [&](const std::shared_ptr<IAlpha>&, const std::shared_ptr<IAlpha>& previous) {
        seenAlive = !oldWatch.expired() && previous.get() == oldAddress;
        seenNew = context.Get<IAlpha>() == b;
    };
    context.Set(b);
    EXPECT_EQ(log, (std::vector<Change>{{"x", "alpha", b.get(), oldAddress},
                                        {"y", "alpha", b.get(), oldAddress}}));
    EXPECT_TRUE(seenAlive);
    EXPECT_TRUE(seenNew);
    // Once Set has returned, nobody holds the old component any more: neither the context nor a
    // recorder kept a share.
    EXPECT_TRUE(oldWatch.expired());
}

TEST_F(ContexaTest, EmptyReplacementReportsEmptyAndOld) {
    const std::shared_ptr<IAlpha> a = std::make_shared<Alpha>();
    const std::shared_ptr<IBeta> beta = std::make_shared<Beta>();
    context.Set(a);
    context.Set(beta);
    log.clear();
    context.Set<IAlpha>(nullptr);
    EXPECT_EQ(log, (std::vector<Change>{{"x", "alpha", nullptr, a.get()},
                                        {"y", "alpha", nullptr, a.get()}}));
    EXPECT_EQ(context.Get<IAlpha>(), nullptr);
    EXPECT_EQ(context.Get<IBeta>(), beta);
    log.clear();
    // The component is already empty, so a second clearing is not a change and is not reported.
    context.Set<IAlpha>(nullptr);
    EXPECT_TRUE(log.empty());
}

TEST_F(ContexaTest, LateAndDoubleRegistration) {
    const std::shared_ptr<IBeta> first = std::make_shared<Beta>();
    context.Set(first);
    std::vector<Change> lateLog;
    Recorder late("late", lateLog);
    context.RegisterEventHandler(&late);
    // Registering the same observer twice must count once: the Set below gives one entry, not two,
    // and a single Unregister is enough to silence it.
    context.RegisterEventHandler(&late);
    // A late observer is not told about components that were set before it registered.
    EXPECT_TRUE(lateLog.empty());

    const std::shared_ptr<IBeta> second = std::make_shared<Beta>();
    context.Set(second);
    EXPECT_EQ(lateLog, (std::vector<Change>{{"late", "beta", second.get(), first.get()}}));

    context.UnregisterEventHandler(&late);
    context.Set<IBeta>(std::make_shared<Beta>());
    // Still the one entry from before, so the Set after unregistering did not reach it.
    EXPECT_EQ(lateLog.size(), 1u);
}

TEST(ContexaLifetimeTest, ConstructorWithComponentsAndDestructionTellNobody) {
    std::vector<Change> log;
    Recorder observer("x", log);
    const std::shared_ptr<IAlpha> alpha = std::make_shared<Alpha>();
    {
        auto context = std::make_unique<TestContexa>(alpha, nullptr);
        // The observer is declared outside this scope and outlives the context, so it can stay
        // registered until the context is destroyed.
        context->RegisterEventHandler(&observer);
        EXPECT_EQ(context->Get<IAlpha>(), alpha);
        EXPECT_EQ(context->Get<IBeta>(), nullptr);
        // One share is the local variable and the other belongs to the context. After the scope
        // the count must be back to 1.
        EXPECT_EQ(alpha.use_count(), 2);

        const std::shared_ptr<IBeta> beta = std::make_shared<Beta>();
        context->Set(beta);
        EXPECT_EQ(log, (std::vector<Change>{{"x", "beta", beta.get(), nullptr}}));
        // Emptied so that a notification sent by the destructor would show up after the scope.
        log.clear();
    }
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(alpha.use_count(), 1);
}

TEST(DirectCallGatewayTest, RunsTheActionAtOnceAndNothingIsPending) {
    Zarvel::ExternalStimulus::DirectCallGateway gateway;
    int runs = 0;
    gateway.Submit({"EMAIL_DIALOG", [&runs] { ++runs; }});
    EXPECT_EQ(runs, 1);
    // An empty action is accepted and simply not called.
    EXPECT_NO_THROW(gateway.Submit({"EMPTY", nullptr}));
    // The action ran inside Submit, so nothing is left to cancel. The same id can be submitted
    // again afterwards and runs a second time.
    gateway.Cancel("EMAIL_DIALOG");
    EXPECT_FALSE(gateway.IsPending("EMAIL_DIALOG"));
    EXPECT_FALSE(gateway.IsPending(""));
    gateway.Submit({"EMAIL_DIALOG", [&runs] { ++runs; }});
    EXPECT_EQ(runs, 2);
}

}  // namespace
