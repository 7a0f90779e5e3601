/*
 * Places the real web services controller and the real cloud manager between a recording account
 * and a fake protocol, and notes the controller's signals by name. Make builds manager, controller
 * and log in that order; a token set before it is seen by the constructor, one set after is not. A
 * test then plays account callbacks through Send, answers cloud requests on the protocol and reads
 * the outcome with the log's take. Account and protocol stay the same across several calls of
 * Make, so the calls they recorded add up.
 */
#pragma once

#include "RecordingAccount.h"

#include <Foliandra/WebServicesController/ZarvelWebServicesController.h>

#include <ZarvelCloud/ZarvelCloudManager.h>
#include <ZarvelCloudTestSupport/FakeCloudProtocol.h>
#include <ZarvelCloudTestSupport/FixedCloudSettings.h>

#include <CloudProtocol/ZarvelCloudProtocol.h>
#include <Diskwell/FSOnIOTypes.h>
#include <Docfila/Md5HashCalculator.h>

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Zarvel::PDF::Testing {

using Names = std::vector<std::string>;
using Controller = ZarvelWebServicesController;

// The lambda accepts arguments of any number and type, so one macro fits signals of different
// signatures.
#define FOLVANE_RECORD(signal) \
    QObject::connect(controller, &Controller::signal, [this](auto&&...) { names.push_back(#signal); })

// Every signal of the controller, by name, in the order emitted.
class SignalLog {
public:
    explicit SignalLog(Controller* controller) {
        FOLVANE_RECORD(RegistrationFailed);
        FOLVANE_RECORD(RegistrationCompleted);
        FOLVANE_RECORD(PasswordResetEmailFailed);
        FOLVANE_RECORD(PasswordResetEmailCompleted);
        FOLVANE_RECORD(AuthorizationRequired);
        FOLVANE_RECORD(AuthorizationCompleted);
        FOLVANE_RECORD(AuthorizationFailed);
        FOLVANE_RECORD(LoggedOut);
        FOLVANE_RECORD(AccountLoggedOut);
        FOLVANE_RECORD(RetrievingFilesListFinished);
        FOLVANE_RECORD(RetrievingUserQuotaStarted);
        FOLVANE_RECORD(RetrievingUserQuotaFinished);
        FOLVANE_RECORD(RetrievingUserQuotaCanceled);
        FOLVANE_RECORD(InternetConnectionError);
    }
    // Leaves the list empty, so the next call returns only what came after this one.
    Names take() { return std::exchange(names, {}); }

private:
    Names names;
};

#undef FOLVANE_RECORD

class WebServicesTest : public ::testing::Test {
protected:
    void Make() {
        // The old controller is let go before its log is replaced, since its connections write
        // into that log.
        controller.reset();
        manager = std::make_shared<Cloud::ZarvelCloudManager>(protocol, std::make_shared<Md5HashCalculator>(),
                                                              std::make_shared<FSOnIOTypes>(), settings);
        controller = std::make_shared<Controller>(account, manager);
        // Attached after construction, so signals emitted by the constructor are not in it.
        log = std::make_unique<SignalLog>(controller.get());
    }
    // Delivers what the account sent.
    void Send(std::function<void(Web::IAccountObserver&)> callback) {
        account->Send(std::move(callback));
        QCoreApplication::processEvents();
    }
    // The index counts auth calls since the fixture was made, not since the last Make.
    QString TokenOfAuth(size_t index) const {
        return protocol->callsOf("auth").at(index).fields.value(Social::ZarvelCloudProtocol::SSO_TOKEN);
    }

    std::shared_ptr<Cloud::Testing::FakeCloudProtocol> protocol = std::make_shared<Cloud::Testing::FakeCloudProtocol>();
    std::shared_ptr<Cloud::Testing::FixedCloudSettings> settings = std::make_shared<Cloud::Testing::FixedCloudSettings>();
    std::shared_ptr<RecordingAccount> account = std::make_shared<RecordingAccount>();
    std::shared_ptr<Cloud::ZarvelCloudManager> manager;
    std::shared_ptr<Controller> controller;
    std::unique_ptr<SignalLog> log;
};

}  // namespace Zarvel::PDF::Testing
