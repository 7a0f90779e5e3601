// The user account in the composed program, on a private bus with its own keyring and a
// loopback sign-on server.
#include "ProgramHarness.h"

#include "WebTestKit.h"

#include <Foundation/AppLocations.h>
#include <SecureStorage/SecureStorageWrapper.h>
#include <TestSupport/Sandbox.h>
#include <TestSupport/TempDir.h>
#include <VaultmereInt/Vaultmere.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Zarvel;
using namespace Zarvel::PDF;
using namespace Zarvel::Test::Web;
using Zarvel::PDF::Testing::ProgramTest;
using Zarvel::Test::LogCapture;
using Zarvel::Test::LoopbackHttpsServer;
using Zarvel::Test::Sandbox;

namespace {

// A socket listening on a free loopback port, made before any Qt object can be: the port goes
// into the customization file, which the program reads before it makes its application object.
int ListenOnLoopback(quint16& port) {
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (descriptor < 0 || ::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(descriptor, 16) != 0 || ::getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return -1;
    }
    port = ntohs(address.sin_port);
    return descriptor;
}

QByteArray TokenReply(const std::string& token, const std::string& refresh) {
    return QByteArray::fromStdString(R"({"success":true,"data":{"token":")" + token + R"(","refresh_token":")" +
                                     refresh + R"("}})");
}

// The program runs from a folder of the test's own, whose customization file names the
// loopback server as the sign-on host; the server answers from the application object on.
class AccountKeyringTest : public ProgramTest {
protected:
    AccountKeyringTest() {
        quint16 port = 0;
        listening = ListenOnLoopback(port);
        folder.writeFile("DoxentaCustom.ini", "[Links]\nSSO_HOST_URL=https://127.0.0.1:" + QByteArray::number(port) + "\n");
        Testing::UseProgramFolder(folder.path(), {"resources", QString::fromStdString(Vaultmere::FileName())});
    }
    ~AccountKeyringTest() override {
        program.reset();
        Zarvel::Core::AppLocations::GetLocations().SetProgramFolder({});
    }
    void BeforeCompose() override {
        trust = std::make_unique<Zarvel::Test::TrustInThisProcess>();
        server = std::make_unique<LoopbackHttpsServer>();
        ASSERT_TRUE(server->setSocketDescriptor(listening));
        server->OnJson("POST", "/v2/jwt/refresh", 200, TokenReply(fresh, "rt-fresh-2"));
    }
    int Refreshes() const {
        return static_cast<int>(std::count_if(server->Requests().begin(), server->Requests().end(),
                                              [](const auto& request) { return request.path() == "/v2/jwt/refresh"; }));
    }

    Zarvel::Test::TempDir folder;
    int listening = -1;
    const std::string fresh = TokenExpiringIn(3600);
    std::unique_ptr<Zarvel::Test::TrustInThisProcess> trust;
    std::unique_ptr<LoopbackHttpsServer> server;
};

TEST_F(AccountKeyringTest, AStoredExpiredTokenIsRefreshedDuringStartUp) {
    ASSERT_GE(listening, 0);
    const std::string expired = TokenExpiringIn(-60);
    {
        App::SecureStorageWrapper keyring(App::CreateSecureStorage(""));
        ASSERT_TRUE(keyring.Set("sso_tkn", expired));
        ASSERT_TRUE(keyring.Set("sso_tkn_rfrsh", "rt-stored-1"));
        ASSERT_TRUE(keyring.Set("login_id", "s@example.test"));
    }
    // The program's log goes to a file in the sandbox too, as the program's own would.
    FLAGS_logtostderr = false;
    google::SetLogDestination(google::GLOG_INFO, (Sandbox::Root() + "/data/Doxenta.log.").c_str());
    LogCapture log;
    Zarvel::Test::ScopedVerbosity verbose(4000);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(P().account);
    ASSERT_TRUE(RunUntil([&] { return P().account->GetToken() == fresh; })) << log.dump();
    EXPECT_TRUE(P().account->IsLoggedIn());
    EXPECT_EQ(P().account->GetEmail(), "s@example.test");
    ASSERT_EQ(Refreshes(), 1);
    EXPECT_EQ(Zarvel::Core::JsonSerializer::Deserialize(server->Requests().front().body.toStdString()),
              Zarvel::Core::JsonSerializer::Deserialize(R"({"refresh_token":"rt-stored-1"})"));

    program.reset();
    google::FlushLogFiles(google::GLOG_INFO);
    EXPECT_EQ(Refreshes(), 1);
    App::SecureStorageWrapper keyring(App::CreateSecureStorage(""));
    EXPECT_EQ(keyring.Get("sso_tkn"), fresh);
    EXPECT_EQ(keyring.Get("sso_tkn_rfrsh"), "rt-fresh-2");
    EXPECT_TRUE(Sandbox::AnyFileHolds("/v2/jwt/refresh")) << "the program's log is among the files";
    const std::vector<std::string> secrets{fresh, expired, "rt-fresh-2", "rt-stored-1", "s@example.test"};
    for (const std::string& secret : secrets) {
        EXPECT_FALSE(Sandbox::AnyFileHolds(secret)) << "in clear on disk: " << secret;
    }
    ExpectNoSecretIn(log, secrets);
    FLAGS_logtostderr = true;
}

}  // namespace
