/*
 * Runs the router, as a process of its own or on a thread of the test, and checks what peers and
 * raw clients get from it. TestPeer goes through the real Peer class, while RawConnection writes
 * bytes that a Peer would not send. The cases cover joining and routing, the end of a router,
 * refusals and limits, a flood of tasks, and what a peer itself refuses. StillRoutes and
 * SeesMember are the usual proof that a router still serves after something went wrong. A peer has
 * to join before others can call it, so tests check IsConnected first.
 */
#include <AppUtils/Logging.h>
#include <IpcTest/RouterProcess.h>
#include <IpcTest/TestPeers.h>
#include <Ipc/LocalSockets.h>
#include <TestSupport/LogCapture.h>
#include <TestSupport/Sandbox.h>

#include "Wire.h"

#include <gtest/gtest.h>

#include <QDir>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <filesystem>

namespace {

using namespace Zarvel::UniqueIPC;
using namespace std::chrono_literals;
using Zarvel::Test::InProcessRouter;
using Zarvel::Test::LogCapture;
using Zarvel::Test::Received;
using Zarvel::Test::RouterProcess;
using Zarvel::Test::TestPeer;

// A connection to the main router socket that speaks raw bytes.
class RawConnection {
public:
    RawConnection() {
        const std::string path = RouterSocketPath(Constants::kMainRouterName);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // One byte less than the array: with the zeroed address the path stays terminated whatever
        // its length.
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~RawConnection() { ::close(fd_); }

    bool Connected() const { return connected_; }
    // The result is dropped, as the router may close the connection while a bad frame is still
    // being written; MSG_NOSIGNAL keeps that from ending the test process.
    void Write(const std::string& bytes) { ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // Joins with a hello and reads the reply.
    bool Join(const std::string& id) {
        Write(Wire::HelloFrame(id, {Constants::kOfferedApiVersion}));
        char reply[256];
        pollfd fd{fd_, POLLIN, 0};
        // More than four bytes means that some payload follows the length. Whether it says
        // accepted or refused is not looked at, so callers have to pass an id that is free.
        return ::poll(&fd, 1, 10000) == 1 && ::recv(fd_, reply, sizeof(reply), 0) > 4;
    }
    // True when the router ends the connection within the limit.
    bool ClosedByRouter(int limitMs = 10000) {
        char buffer[4096];
        // Drops whatever the router still sends, such as announcements, until recv gives 0 for a
        // close or -1 for a reset; both count. Each round polls anew, so the limit runs from the
        // last data and not from the call.
        for (;;) {
            pollfd fd{fd_, POLLIN, 0};
            if (::poll(&fd, 1, limitMs) != 1) {
                return false;
            }
            const ssize_t n = ::recv(fd_, buffer, sizeof(buffer), 0);
            if (n <= 0) {
                return true;
            }
        }
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

// What a flood may cost the log: a few lines about tasks and one summary per second.
constexpr int kRouterLinesPerSecond = 8;

// Writes the same prefix as the wire code, high byte first, but without its size limit and JSON
// building, so broken payloads can be framed correctly.
std::string Framed(const std::string& payload) {
    std::string frame(4, '\0');
    const auto size = static_cast<std::uint32_t>(payload.size());
    for (int i = 0; i < 4; ++i) {
        frame[i] = static_cast<char>((size >> (24 - 8 * i)) & 0xff);
    }
    return frame + payload;
}

// Peer "a" calls "b"; true when the call arrived.
bool StillRoutes(TestPeer& a, TestPeer& b, const std::string& mark) {
    a.Call("b", "Echo", {mark});
    // An empty function name stands for a wait that ran out. The mark tells this call from earlier
    // ones, so give each call its own.
    return !b.WaitFor([&](const Received& r) { return !r.values.empty() && r.values[0] == mark; }).function.empty();
}

// Whether `id` is or becomes a member, as `observer` sees it: listed in the answer to its check
// when it joined first, or announced when it joins later.
bool SeesMember(TestPeer& observer, const std::string& id) {
    // Sent by the observer to itself, so the list comes back to the one who asked.
    Task check(TaskDetails::Type::TargetCheck, observer.Peer().Identity(), observer.Peer().Identity(),
               Constants::kTaskApiVersion);
    check.SetFunction(Constants::kCheckTargetRunning, {}, {});
    observer.Peer().Send(check);
    return !observer
                .WaitFor([&id](const Received& r) {
                    if (r.function == Constants::kOnNewApplication) {
                        return r.values[0] == id;
                    }
                    // The commas put around both sides make the match a whole id: "a" is found in
                    // ",a,b," but not in ",ab,b,".
                    return r.function == Constants::kOnMembersReceived &&
                           ("," + r.values[0] + ",").find("," + id + ",") != std::string::npos;
                })
                .function.empty();
}

TEST(RouterTest, PeersJoinAndTasksReachTheAddresseeWithTheSenderStamped) {
    auto router = std::make_unique<RouterProcess>();
    ASSERT_TRUE(router->Serving());
    TestPeer a("a");
    EXPECT_TRUE(a.Peer().IsConnected());
    EXPECT_EQ(a.Peer().Identity(), "a");
    TestPeer b("b");
    ASSERT_TRUE(b.Peer().IsConnected());

    // a joined first, so it is the one that hears of b.
    EXPECT_EQ(a.WaitFor(Constants::kOnNewApplication).values, std::vector<std::string>{"b"})
        << "a join is announced to the others";

    a.Call("b", "Echo", {"value-not-for-logs"}, "zarvel_linkora_0.2.0_linkora");
    const Received echo = b.WaitFor("Echo");
    // Whatever the last argument of the call above puts into the task, b has to see the id under
    // which the connection joined.
    EXPECT_EQ(echo.sender, "a") << "the router stamps the sender it knows";
    EXPECT_EQ(echo.values, std::vector<std::string>{"value-not-for-logs"});
    EXPECT_NE(echo.thread, std::this_thread::get_id()) << "invokers run on the peer's thread";

    TestPeer c("c.longer-id_2");
    ASSERT_TRUE(c.Peer().IsConnected());
    Task check(TaskDetails::Type::TargetCheck, "a", "a", Constants::kTaskApiVersion);
    check.SetFunction(Constants::kCheckTargetRunning, {}, {});
    a.Peer().Send(check);
    const Received members = a.WaitFor(Constants::kOnMembersReceived);
    ASSERT_EQ(members.values.size(), 1u);
    // One value holds all the ids with commas between them, and the peer that asked is among them.
    EXPECT_EQ(members.values[0], "a,b,c.longer-id_2");
    EXPECT_EQ(members.types, std::vector<std::string>{Constants::kStdStringType});

    router.reset();
    const QDir logs(QString::fromStdString(Zarvel::App::LogFolder("RouterApplication")));
    // This also gives the next check its weight: without a log file the search for the value would
    // find nothing in any case.
    EXPECT_FALSE(logs.entryList({QStringLiteral("RouterApplication*")}, QDir::Files).isEmpty())
        << "the router logs under its own name";
    EXPECT_FALSE(Zarvel::Test::Sandbox::AnyFileHolds("value-not-for-logs")) << "no task value reaches a log";
}

TEST(RouterTest, TasksThatAreNotRoutedGoNowhere) {
    RouterProcess router;
    ASSERT_TRUE(router.Serving());
    TestPeer a("a");
    TestPeer b("b");
    ASSERT_TRUE(b.Peer().IsConnected());
    // Addressee, function and values are those of a call that could be delivered, so the type
    // number alone decides.
    for (const int type : {1, 2, 3}) {
        Task task(static_cast<TaskDetails::Type>(type), "a", "b", Constants::kTaskApiVersion);
        task.SetFunction("Echo", {Constants::kStdStringType}, {"unrouted"});
        a.Peer().Send(task);
    }
    a.Call("nobody", "Echo", {"lost"});
    // Sent last over the same connection: once this call has arrived, the earlier ones would have
    // arrived before it, so their absence below is final and not just early.
    ASSERT_TRUE(StillRoutes(a, b, "routed"));
    for (const Received& r : b.All()) {
        // The handler name is tested first, since other records, such as announcements, carry
        // other values.
        EXPECT_TRUE(r.function != "Echo" || r.values[0] == "routed") << r.values[0];
    }
}

TEST(RouterTest, ASecondRouterLeavesTheFirstServingAndAStaleSocketIsReplaced) {
    // A socket file that nobody listens on, as a killed router leaves it.
    {
        const std::string path = RouterSocketPath(Constants::kMainRouterName);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ::close(fd);
        // Closing a bound Unix socket leaves its file behind. Without the file the test would
        // start a router on a clean folder and prove nothing.
        ASSERT_EQ(::access(path.c_str(), F_OK), 0);
    }
    RouterProcess first;
    ASSERT_TRUE(first.Serving()) << "a stale socket file does not stop a new router";
    TestPeer a("a");
    TestPeer b("b");
    ASSERT_TRUE(b.Peer().IsConnected());

    QProcess second;
    second.start(RouterProcess::ProgramPath(), QStringList());
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    // Finding another router at work is a normal end, not a failure.
    EXPECT_EQ(second.exitCode(), 0);

    EXPECT_EQ(first.Process().state(), QProcess::Running);
    EXPECT_TRUE(a.Peer().IsConnected());
    EXPECT_TRUE(StillRoutes(a, b, "after the second router"));
}

TEST(RouterTest, TheRouterEndsWhenItsSocketPathNoLongerNamesItsSocket) {
    RouterProcess router;
    ASSERT_TRUE(router.Serving());
    // Only the service socket loses its file. The main one is still there, so its absence at the
    // end is the work of the router.
    ASSERT_EQ(::unlink(RouterSocketPath(Constants::kServiceRouterName).c_str()), 0);
    // It looks every quarter second; the margin is for a loaded machine.
    ASSERT_TRUE(router.Process().waitForFinished(5000));
    EXPECT_EQ(router.Process().exitCode(), 0);
    EXPECT_NE(::access(RouterSocketPath(Constants::kMainRouterName).c_str(), F_OK), 0)
        << "it removes its other socket";
}

TEST(RouterTest, TheRouterEndsOnceIdleAfterItsLastPeerLeft) {
    RouterOptions options;
    options.idleLimit = 3s;  // long enough for the first join on a loaded machine
    InProcessRouter router(options);
    ASSERT_TRUE(router.Listening());
    {
        TestPeer a("a");
        ASSERT_TRUE(a.Peer().IsConnected());
        EXPECT_EQ(router.Router().Members(), std::vector<std::string>{"a"});
    }
    // This join has no time-out: a router that failed to end would hang the test here rather than
    // fail it.
    router.Thread().join();  // Run returns by itself
    EXPECT_TRUE(router.Router().Members().empty());
}

// A client that connects now and then and never joins (a refused id trying again, a probe)
// keeps no router alive once its last peer has left.
TEST(RouterTest, ConnectionsThatNeverJoinKeepNoIdleRouterAlive) {
    RouterOptions options;
    options.idleLimit = 2s;
    InProcessRouter router(options);
    ASSERT_TRUE(router.Listening());
    {
        TestPeer a("a");
        ASSERT_TRUE(a.Peer().IsConnected());
    }
    const std::string socket = RouterSocketPath(Constants::kMainRouterName);
    std::atomic<bool> stop{false};
    // Looks at the socket file before each probe, so the thread stops by itself once the router
    // has gone.
    std::thread prober([&] {
        // Shorter apart than the idle limit, as a peer id refused again and again tries.
        while (!stop && ::access(socket.c_str(), F_OK) == 0) {
            { RawConnection probe; }
            // With 300 ms between probes and an idle limit of 2 s, a router that took each bare
            // connection as activity would never become idle.
            std::this_thread::sleep_for(300ms);
        }
    });
    bool ended = false;
    // 200 rounds of 100 ms are the 20 seconds named in the message below.
    for (int waited = 0; waited < 200 && !ended; ++waited) {
        ended = ::access(socket.c_str(), F_OK) != 0;  // the router removes its sockets as it ends
        std::this_thread::sleep_for(100ms);
    }
    // Set before the join, or the prober would run on for as long as the router still serves.
    stop = true;
    prober.join();
    EXPECT_TRUE(ended) << "the router still serves 20 s after its last peer left";
}

TEST(RouterTest, BadFramesDuplicateIdsAndSilentConnectionsLoseOnlyTheirOwnConnection) {
    RouterOptions options;
    // The row without a hello is closed only when this limit runs out, so a long one would make
    // the test slow.
    options.helloLimit = 1000ms;
    InProcessRouter router(options);
    ASSERT_TRUE(router.Listening());
    TestPeer a("a");
    TestPeer b("b");
    ASSERT_TRUE(b.Peer().IsConnected());

    struct Row {
        const char* what;
        bool joinFirst;
        std::string bytes;
    };
    // The length is passed because the text starts with a zero byte, where a plain C string would
    // end. The four bytes 00 01 00 01 are 65537, one more than the limit of 64 KiB.
    std::string oversizedLength("\x00\x01\x00\x01", 4);
    const Row rows[] = {
        {"a length over 64 KiB before the hello", false, oversizedLength},
        {"a length over 64 KiB after joining", true, oversizedLength + std::string(70000, 'x')},
        {"no JSON", true, Framed("{not json")},
        {"a task with a field too many",
         true,
         Framed(R"({"type":0,"sender":"x","addressee":"b","version":[0,0,0,0,""],"function":"Echo",)"
                R"("argTypes":[],"argValues":[],"extra":1})")},
        {"a value list longer than the type list",
         true,
         Framed(R"({"type":0,"sender":"x","addressee":"b","version":[0,0,0,0,""],"function":"Echo",)"
                R"("argTypes":[],"argValues":["v"]})")},
        {"an unknown type name",
         true,
         Framed(R"({"type":0,"sender":"x","addressee":"b","version":[0,0,0,0,""],"function":"Echo",)"
                R"("argTypes":["int"],"argValues":["1"]})")},
        {"a function name with a blank",
         true,
         Framed(R"({"type":0,"sender":"x","addressee":"b","version":[0,0,0,0,""],"function":"Ec ho",)"
                R"("argTypes":[],"argValues":[]})")},
        {"a task before the hello",
         false,
         Framed(R"({"type":0,"sender":"x","addressee":"b","version":[0,0,0,0,""],"function":"Echo",)"
                R"("argTypes":[],"argValues":[]})")},
        {"no hello at all", false, ""},
    };
    // Numbers the rows that join as raw0, raw1 and so on, so none can be refused because the
    // router still knows the id of an earlier row.
    int joined = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // New for each row, so the count of 1 below belongs to this row alone.
        LogCapture log;
        RawConnection raw;
        ASSERT_TRUE(raw.Connected());
        if (row.joinFirst) {
            ASSERT_TRUE(raw.Join("raw" + std::to_string(joined++)));
        }
        raw.Write(row.bytes);
        // For the row with no bytes nothing is sent at all; the close then comes from the hello
        // limit of one second, well inside the ten seconds allowed here.
        EXPECT_TRUE(raw.ClosedByRouter());
        EXPECT_TRUE(StillRoutes(a, b, row.what));
        EXPECT_EQ(log.count(google::GLOG_WARNING, "Router: closed the connection"), 1) << log.dump();
        EXPECT_FALSE(log.contains("70000")) << "no value reaches the log";
    }

    LogCapture log;
    // A refused peer uses up its whole wait, so the wait is kept short.
    TestPeer duplicate("b", TestPeer::DefaultFunctions(), Zarvel::Test::PeerOptionsWithWait(300ms));
    EXPECT_FALSE(duplicate.Peer().IsConnected()) << "a joined id is refused";
    EXPECT_TRUE(log.contains(google::GLOG_WARNING, "refused b: already joined")) << log.dump();
    EXPECT_TRUE(StillRoutes(a, b, "after the duplicate"));
    // The raw ids have gone with their connections, and the refused duplicate has not pushed out
    // the b that joined first.
    EXPECT_EQ(router.Router().Members(), (std::vector<std::string>{"a", "b"}));
}

TEST(RouterTest, PeersOfAnotherUserAreRefusedOnBothSides) {
    {
        RouterOptions options;
        // A check that refuses each connection gives the result of a foreign user without needing
        // a second account.
        options.peerCheck = [](qintptr) { return false; };
        InProcessRouter router(options);
        ASSERT_TRUE(router.Listening());
        LogCapture log;
        TestPeer a("a", TestPeer::DefaultFunctions(), Zarvel::Test::PeerOptionsWithWait(500ms));
        EXPECT_FALSE(a.Peer().IsConnected());
        EXPECT_TRUE(log.contains(google::GLOG_WARNING, "refused a peer of another user")) << log.dump();
        EXPECT_TRUE(router.Router().Members().empty());
    }
    // This router has its default check, so the refusal below can only come from the peer's own
    // side.
    InProcessRouter router;
    ASSERT_TRUE(router.Listening());
    LogCapture log;
    PeerOptions options = Zarvel::Test::PeerOptionsWithWait(500ms);
    options.routerCheck = [](qintptr) { return false; };
    TestPeer a("a", TestPeer::DefaultFunctions(), options);
    EXPECT_FALSE(a.Peer().IsConnected());
    // The peer may try again several times within its wait, yet the reason is logged once.
    EXPECT_EQ(log.count(google::GLOG_WARNING, "is of another user"), 1) << "retries stay quiet\n" << log.dump();
    EXPECT_TRUE(router.Router().Members().empty()) << "the peer never said hello";
    // A capture of its own, so the lines from the failed join do not mix with those of the send.
    LogCapture sendLog;
    a.Call("b", "Echo", {"secret-value"});
    EXPECT_EQ(sendLog.count(google::GLOG_WARNING, "not joined"), 1);
    EXPECT_FALSE(sendLog.contains("secret-value"));
}

TEST(RouterTest, TheRouterKeepsNoMorePeersThanItsLimit) {
    RouterOptions options;
    // a and b fill both places, so c is refused although its id is free.
    options.maxPeers = 2;
    InProcessRouter router(options);
    ASSERT_TRUE(router.Listening());
    TestPeer a("a");
    TestPeer b("b");
    ASSERT_TRUE(b.Peer().IsConnected());
    LogCapture log;
    TestPeer c("c", TestPeer::DefaultFunctions(), Zarvel::Test::PeerOptionsWithWait(300ms));
    EXPECT_FALSE(c.Peer().IsConnected());
    EXPECT_TRUE(log.contains(google::GLOG_WARNING, "2 peers already")) << log.dump();
    EXPECT_TRUE(StillRoutes(a, b, "at the limit"));
}

// Connections that have not joined have slots of their own, apart from the joined peers'.
TEST(RouterTest, ConnectionsThatHaveNotJoinedTakeNoSlotOfAPeer) {
    RouterOptions options;
    options.maxPeers = 2;
    options.helloLimit = 60s;  // the silent connection stays for the whole case
    InProcessRouter router(options);
    ASSERT_TRUE(router.Listening());
    // Connected before the peers: if it took one of the two places, b would find none left.
    RawConnection silent;
    ASSERT_TRUE(silent.Connected());
    TestPeer a("a");
    TestPeer b("b");
    EXPECT_TRUE(a.Peer().IsConnected());
    EXPECT_TRUE(b.Peer().IsConnected()) << "the silent connection holds no peer's slot";
    EXPECT_TRUE(StillRoutes(a, b, "beside a silent connection"));
}

// One client writing tasks as fast as it can to a peer that is not there: the others are
// still served, and the log says so in a few lines per second rather than one per task.
TEST(RouterTest, AFloodingClientNeitherStarvesTheOthersNorFillsTheLog) {
    InProcessRouter router;
    ASSERT_TRUE(router.Listening());
    TestPeer linkora("linkora");
    ASSERT_TRUE(linkora.Peer().IsConnected());
    RawConnection flood;
    // Joined first, because a connection that sends tasks before its hello is closed and there
    // would be no flood.
    ASSERT_TRUE(flood.Join("flood"));

    Task task(TaskDetails::Type::Call, "flood", "nobody", Constants::kTaskApiVersion);
    task.SetFunction("Echo", {Constants::kStdStringType}, {"x"});
    std::string burst;
    // Many whole frames in one string, built once, so the writer loop does nothing but send.
    while (burst.size() < 256 * 1024) {
        burst += Wire::TaskFrame(task);
    }
    LogCapture log;
    std::atomic<bool> flooding{true};
    // Until this thread is joined only EXPECT may be used: an ASSERT that returned early would
    // destroy a running std::thread, which ends the process.
    std::thread writer([&] {
        while (flooding) {
            flood.Write(burst);
        }
    });
    const auto start = std::chrono::steady_clock::now();
    // Asked while the flood runs, so the answer itself shows that the router still gets to the
    // other connection.
    EXPECT_TRUE(SeesMember(linkora, "flood")) << "the check of the target is answered";
    int answered = 0;
    for (int round = 0; round < 4; ++round) {
        // Through the router and back; a generous bound, as a starved peer waited for seconds.
        const std::string mark = "round " + std::to_string(round);
        linkora.Call("linkora", "Echo", {mark});
        // A wait that ran out gives an empty function name and adds 0, so a slow round lowers the
        // sum and the test goes on to stop the writer.
        answered += linkora.WaitFor([&](const Received& r) { return !r.values.empty() && r.values[0] == mark; }, 3s)
                        .function.empty()
                        ? 0
                        : 1;
        // Four rests make the flood last at least 1.2 seconds, longer than the one second after
        // which a summary of held-back lines is due.
        std::this_thread::sleep_for(300ms);
    }
    flooding = false;
    writer.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(answered, 4);
    const int lines = log.count(google::GLOG_INFO, "Zarvel::UniqueIPC::Router: ");
    // The bound grows with the measured time, with two seconds to spare: a run of 1.5 s may log
    // (1.5 + 2) * 8 = 28 lines.
    EXPECT_LE(lines, static_cast<int>((seconds + 2) * (kRouterLinesPerSecond))) << log.dump().substr(0, 4000);
    EXPECT_TRUE(log.contains(google::GLOG_INFO, "were not logged")) << "the held-back lines are counted";
}

TEST(RouterTest, APeerRejoinsAfterTheRouterCameBack) {
    auto router = std::make_unique<InProcessRouter>();
    ASSERT_TRUE(router->Listening());
    TestPeer a("a");
    ASSERT_TRUE(a.Peer().IsConnected());
    // Without this the assignment would build the new router while the old one still listens,
    // since the old one is destroyed last.
    router.reset();
    router = std::make_unique<InProcessRouter>();
    ASSERT_TRUE(router->Listening());
    TestPeer b("b");
    ASSERT_TRUE(b.Peer().IsConnected());
    // b has only ever joined the new router, so what it learns about a cannot stem from the old
    // one.
    EXPECT_TRUE(SeesMember(b, "a")) << "a joins the new router by itself";
}

TEST(PeerTest, CreateRefusesBadIdsAndUnsafeFolders) {
    // The wait of 0 ms lets Create return without a router, so the only question here is whether
    // it throws.
    const auto create = [](const std::string& id) {
        return Peer::Create(id, Constants::kRouterTable, {Constants::kOfferedApiVersion},
                            std::make_shared<InvokerStorage>(), Zarvel::Time::Boost::Factory().CreateDurationTimer(),
                            Zarvel::Test::PeerOptionsWithWait(0ms));
    };
    // 129 characters are one over the limit of kMaxName; the 128 below are the longest id that
    // passes.
    for (const std::string& id : std::vector<std::string>{"", "a b", "a/b", std::string(129, 'x')}) {
        EXPECT_THROW(create(id), std::runtime_error) << id;
    }
    EXPECT_NO_THROW(create(std::string(128, 'x')));

    const std::string folder = SocketFolder();
    // The id used from here on is a good one, so a refusal has to come from the folder. Mode 0755
    // lets other users list and enter it.
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    EXPECT_THROW(create("a"), std::runtime_error) << "open to others";
    std::filesystem::remove_all(folder);
    const std::string elsewhere = folder + ".elsewhere";
    // The target has the strict mode 0700, which leaves the link itself as the only reason to
    // refuse.
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
    ASSERT_EQ(::symlink(elsewhere.c_str(), folder.c_str()), 0);
    EXPECT_THROW(create("a"), std::runtime_error) << "a symbolic link";
    ::unlink(folder.c_str());
    // Removing the link above left nothing at the path, and Create then has to make the folder
    // rather than throw.
    EXPECT_NO_THROW(create("a")) << "a missing folder is made";
}

TEST(PeerTest, TasksOutsideTheLimitsAreDroppedBeforeTheyLeave) {
    InProcessRouter router;
    ASSERT_TRUE(router.Listening());
    TestPeer a("a");
    TestPeer b("b");
    ASSERT_TRUE(b.Peer().IsConnected());
    const std::string s = Constants::kStdStringType;
    struct Row {
        const char* what;
        std::string addressee;
        std::string function;
        std::vector<std::string> types;
        std::vector<std::string> values;
    };
    // Each row breaks one rule and keeps the others. The last one passes CheckTask, which looks at
    // sizes and not at encoding; it is the JSON dump in Wire::Framed that refuses it, so its frame
    // comes back empty.
    const Row rows[] = {
        {"17 arguments", "b", "Echo", std::vector<std::string>(17, s), std::vector<std::string>(17, "v")},
        {"a value over 16 KiB", "b", "Echo", {s}, {std::string(16 * 1024 + 1, 'v')}},
        {"an unknown type name", "b", "Echo", {"int"}, {"1"}},
        {"lists of two lengths", "b", "Echo", {s, s}, {"v"}},
        {"a function name with a blank", "b", "Ec ho", {}, {}},
        {"no addressee", "", "Echo", {}, {}},
        {"a value that is no UTF-8", "b", "Echo", {s}, {"secret\xff"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        LogCapture log;
        Task task(TaskDetails::Type::Call, "a", row.addressee, Constants::kTaskApiVersion);
        task.SetFunction(row.function, row.types, row.values);
        a.Peer().Send(task);
        // A capture for each row, so exactly one warning has to belong to exactly one dropped
        // task.
        EXPECT_EQ(log.count(google::GLOG_WARNING, "dropped"), 1) << log.dump();
        EXPECT_FALSE(log.contains("secret"));
    }
    // Exactly 16384 bytes, the longest value that may travel, against the 16385 of the second row.
    a.Call("b", "Echo", {std::string(16 * 1024, 'v')});
    EXPECT_EQ(b.WaitFor("Echo").values, std::vector<std::string>{std::string(16 * 1024, 'v')})
        << "only the first call that keeps the limits arrived";
}

TEST(PeerTest, CreateWaitsForTheJoinOnlyWhenAsked) {
    // Made before there is a router: Create has to succeed even so and leave the joining to the
    // peer.
    TestPeer quick("quick", TestPeer::DefaultFunctions(), Zarvel::Test::PeerOptionsWithWait(0ms));
    EXPECT_FALSE(quick.Peer().IsConnected()) << "no router yet, and no wait";

    InProcessRouter router;
    ASSERT_TRUE(router.Listening());
    TestPeer waited("waited");
    EXPECT_TRUE(waited.Peer().IsConnected()) << "Create returns once joined";
    // The answer holds whether quick joins before waited asks or only afterwards, as SeesMember
    // takes the list or a later announcement.
    EXPECT_TRUE(SeesMember(waited, "quick")) << "the peer made without the wait joins in the background";
}

TEST(DecodingTest, APeerGoesOnServingAfterAValueItCannotRead) {
    InProcessRouter router;
    ASSERT_TRUE(router.Listening());
    auto storage = std::make_shared<InvokerStorage>();
    std::mutex mutex;
    std::condition_variable called;
    std::vector<bool> flags;
    // The handler runs on the peer's thread while the test waits on its own, so flags is touched
    // only under the mutex. The inner block frees the mutex before the notify, so the woken test
    // can take it at once.
    storage->RegisterFunction<QString, bool, std::string>(Constants::kTaskApiVersion, Constants::kOnQueryResult,
                                                          [&](QString, bool flag, std::string) {
                                                              {
                                                                  std::lock_guard<std::mutex> lock(mutex);
                                                                  flags.push_back(flag);
                                                              }
                                                              called.notify_all();
                                                              return true;
                                                          });
    // Declared after the mutex, the condition and the flags that the handler refers to, so the
    // peer is destroyed before them. Keep this order.
    const auto b = Peer::Create("b", Constants::kRouterTable, {Constants::kOfferedApiVersion}, storage,
                                Zarvel::Time::Boost::Factory().CreateDurationTimer(), Zarvel::Test::PeerOptionsWithWait());
    TestPeer a("a");
    ASSERT_TRUE(b->IsConnected());
    LogCapture log;
    a.Call("b", Constants::kOnQueryResult, {"x", "abc", "y"});
    a.Call("b", Constants::kOnQueryResult, {"x", "99999999999", "y"});
    // The readable call goes last: once its flag is there, the two bad calls have been dealt with
    // and their warnings can be checked without another wait.
    a.Call("b", Constants::kOnQueryResult, {"x", "1", "y"});
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate is tested before sleeping, so a call that arrived before this line is not
    // missed.
    ASSERT_TRUE(called.wait_for(lock, 10s, [&] { return !flags.empty(); }));
    EXPECT_EQ(flags, std::vector<bool>{true}) << "only the readable call reached the handler";
    EXPECT_TRUE(log.contains(google::GLOG_WARNING, "invalid stoi argument"));
    EXPECT_TRUE(log.contains(google::GLOG_WARNING, "stoi argument out of range"));
    EXPECT_TRUE(b->IsConnected());
}

}  // namespace
