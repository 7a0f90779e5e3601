/*
 * Exercises an observer list by running passes over recording observers and comparing the order of
 * their calls. A table of cases changes the list before or during a pass, then runs a second pass
 * to show what state was left behind. Separate tests cover the argument's lifetime, two threads
 * notifying at once and a pass started inside another. The list is given raw pointers, so the
 * tests own the observers and must unregister one before deleting it if another pass follows.
 */
#include <Application/EventHandlerList.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using Zarvel::Core::EventHandlerList;

namespace {

class IValueObserver {
public:
    virtual ~IValueObserver() = default;
    virtual void OnValue(const std::shared_ptr<int>& value) = 0;
};

using List = EventHandlerList<IValueObserver>;

// Logs its name on every call, checks that the value is alive and runs its action.
struct Recorder : IValueObserver {
    Recorder(std::string name, std::vector<std::string>& log) : name(std::move(name)), log(log) {}

    void OnValue(const std::shared_ptr<int>& value) override {
        log.push_back(name);
        EXPECT_TRUE(value && *value == 42) << name << " got a dead value";
        if (action) {
            auto run = action;  // the action may replace itself
            run();
        }
    }

    std::string name;
    std::vector<std::string>& log;
    std::function<void()> action;
};

// Owns all that a case touches. Actions capture the fixture by reference, so it must stay in place
// while passes run, and log is declared before the observers that refer to it.
struct PassFixture {
    List list;
    std::vector<std::string> log;
    std::vector<std::unique_ptr<Recorder>> observers;  // a, b, c, ...
    std::unique_ptr<Recorder> late;                    // registered by an observer, if any
    std::shared_ptr<int> owner = std::make_shared<int>(42);

    Recorder& at(size_t index) { return *observers.at(index); }

    void notify() {
        log.clear();
        // The conditional yields a temporary shared_ptr that holds the value until Notify returns,
        // so an observer may reset owner during the pass. The next pass then finds owner empty and
        // makes a new 42.
        list.Notify(&IValueObserver::OnValue, owner ? owner : std::make_shared<int>(42));
    }
};

struct PassCase {
    const char* name;
    int observers;
    std::function<void(PassFixture&)> arrange;
    std::vector<std::string> firstPass;
    bool firstThrows;
    std::vector<std::string> secondPass;
};

void PrintTo(const PassCase& item, std::ostream* out) { *out << item.name; }

class EventHandlerListPass : public testing::TestWithParam<PassCase> {};

// The first pass shows how a change made during it takes effect, the second what the list holds
// afterwards. notify clears the log, so the two are compared separately.
TEST_P(EventHandlerListPass, CallsTheObserversOfThePass) {
    const PassCase& item = GetParam();
    PassFixture f;
    for (int i = 0; i < item.observers; ++i) {
        f.observers.push_back(std::make_unique<Recorder>(std::string(1, char('a' + i)), f.log));
        f.list.RegisterEventHandler(f.observers.back().get());
    }
    if (item.arrange) {
        item.arrange(f);
    }
    if (item.firstThrows) {
        EXPECT_THROW(f.notify(), std::runtime_error);
    } else {
        EXPECT_NO_THROW(f.notify());
    }
    EXPECT_EQ(f.log, item.firstPass);
    f.notify();
    EXPECT_EQ(f.log, item.secondPass);
}

const PassCase kPassCases[] = {
    {"EmptyList", 0, nullptr, {}, false, {}},
    {"DuplicateAndNullRegistration", 2,
     [](PassFixture& f) {
         // Observer a is already registered, yet the expected log names it once per pass; the null
         // calls leave no trace.
         f.list.RegisterEventHandler(&f.at(0));
         f.list.RegisterEventHandler(nullptr);
         f.list.UnregisterEventHandler(nullptr);
     },
     {"a", "b"}, false, {"a", "b"}},
    {"UnregisterMiddleOfThree", 3,
     [](PassFixture& f) {
         f.list.UnregisterEventHandler(&f.at(1));
         // Removing an observer that was not registered must leave a and c alone.
         Recorder stranger("x", f.log);
         f.list.UnregisterEventHandler(&stranger);
     },
     {"a", "c"}, false, {"a", "c"}},
    {"SelfUnregistrationDuringPass", 3,
     [](PassFixture& f) {
         // b logs its name before its action runs, so it is in the first pass and missing from the
         // second. c must still be reached although the list shrank under the running pass.
         f.at(1).action = [&f] { f.list.UnregisterEventHandler(&f.at(1)); };
     },
     {"a", "b", "c"}, false, {"a", "c"}},
    {"UnregisterAndDeleteLaterObserver", 3,
     [](PassFixture& f) {
         f.at(0).action = [&f] {
             // The action runs again in the second pass, when the observer is already gone. In the
             // first, c is deleted before its turn, so calling it from a stale copy of the list
             // would touch freed memory.
             if (f.observers[2]) {
                 f.list.UnregisterEventHandler(f.observers[2].get());
                 f.observers[2].reset();
             }
         };
     },
     {"a", "b"}, false, {"a", "b"}},
    {"RegistrationDuringPassWaitsForNextPass", 3,
     [](PassFixture& f) {
         f.at(0).action = [&f] {
             if (!f.late) {
                 f.late = std::make_unique<Recorder>("d", f.log);
                 f.list.RegisterEventHandler(f.late.get());
             }
         };
     },
     {"a", "b", "c"}, false, {"a", "b", "c", "d"}},
    {"SecondOfThreeThrows", 3,
     [](PassFixture& f) {
         f.at(1).action = [&f] {
             // Cleared before the throw so that the second pass can finish and show that the list
             // still works after an exception. The copy made in OnValue keeps this lambda alive
             // while its original is replaced.
             f.at(1).action = nullptr;
             throw std::runtime_error("observer failed");
         };
     },
     {"a", "b"}, true, {"a", "b", "c"}},
    {"SharedArgumentOutlivesItsOwner", 3,
     [](PassFixture& f) {
         f.at(0).action = [&f] { f.owner.reset(); };
     },
     {"a", "b", "c"}, false, {"a", "b", "c"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, EventHandlerListPass, testing::ValuesIn(kPassCases),
                         [](const testing::TestParamInfo<PassCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(EventHandlerListTest, SharedArgumentIsReleasedAfterThePass) {
    List list;
    std::vector<std::string> log;
    Recorder a("a", log);
    list.RegisterEventHandler(&a);
    auto value = std::make_shared<int>(42);
    const std::weak_ptr<int> watch = value;
    // Drops the test's own reference during the pass. If the list kept a copy of the argument
    // after Notify returned, watch would not have expired.
    a.action = [&value] { value.reset(); };
    list.Notify(&IValueObserver::OnValue, value);
    EXPECT_TRUE(watch.expired());
}

// Counts how many threads are inside it at once.
struct OverlapProbe : IValueObserver {
    void OnValue(const std::shared_ptr<int>&) override {
        // fetch_add returns the earlier count: 0 when the thread is alone in this object, 1 when
        // another is still inside. The yields below widen the window in which an overlap could
        // show.
        if (inside.fetch_add(1) != 0) {
            overlapped = true;
        }
        for (int i = 0; i < 50; ++i) {
            std::this_thread::yield();
        }
        ++calls;
        inside.fetch_sub(1);
    }
    std::atomic<int> inside{0};
    std::atomic<int> calls{0};
    std::atomic<bool> overlapped{false};
};

TEST(EventHandlerListTest, PassesFromTwoThreadsNeverOverlap) {
    List list;
    OverlapProbe first;
    OverlapProbe second;
    list.RegisterEventHandler(&first);
    list.RegisterEventHandler(&second);
    const auto value = std::make_shared<int>(42);
    auto notifyMany = [&] {
        // Two threads with 200 passes each give the 400 calls expected of each observer, so a lost
        // pass shows as well as an overlap.
        for (int i = 0; i < 200; ++i) {
            list.Notify(&IValueObserver::OnValue, value);
        }
    };
    std::thread one(notifyMany);
    std::thread two(notifyMany);
    one.join();
    two.join();
    EXPECT_EQ(first.calls, 400);
    EXPECT_EQ(second.calls, 400);
    // A pass holds the execution lock throughout, so not even two different observers run
    // at the same time.
    EXPECT_FALSE(first.overlapped);
    EXPECT_FALSE(second.overlapped);
}

// A Notify from inside an observer must run at once on the same thread, without blocking on the
// lock its outer pass holds. The inner pass calls a and b, then the outer one goes on to b.
TEST(EventHandlerListTest, NestedPassCompletesInsideTheOuterOne) {
    List list;
    std::vector<std::string> log;
    Recorder a("a", log);
    Recorder b("b", log);
    list.RegisterEventHandler(&a);
    list.RegisterEventHandler(&b);
    const auto value = std::make_shared<int>(42);
    bool nested = false;
    a.action = [&] {
        // The inner pass calls a again, and without this flag it would start passes without end.
        if (!nested) {
            nested = true;
            log.push_back("nested:");
            list.Notify(&IValueObserver::OnValue, value);
            log.push_back(":nested");
        }
    };
    list.Notify(&IValueObserver::OnValue, value);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "nested:", "a", "b", ":nested", "b"}));
}

}  // namespace
