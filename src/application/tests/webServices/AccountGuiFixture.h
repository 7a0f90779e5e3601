#pragma once

#include "WebServicesFixture.h"

#include <Foliandra/WebServicesController/AccountGuiController.h>

#include <Customization/ILinksManager.h>

#include <memory>

namespace Zarvel::PDF::Testing {

// Gives every link key the URL "test://link/<key>", which a UrlRecorder of "test" receives.
class NumberedLinks : public App::ILinksManager {
public:
    QString GetUrl(URLKeys key) const override { return QStringLiteral("test://link/%1").arg(int(key)); }
    void OpenUrl(const QString&) const override {}
};

// The account GUI controller over the real web services controller, signed in as "me@b.co".
class AccountGuiFixture : public WebServicesTest {
protected:
    AccountGuiFixture() {
        account->token = "T";
        account->email = "me@b.co";
        Make();
        gui = std::make_unique<AccountGuiController>(controller, settings, std::make_shared<NumberedLinks>());
    }
    ~AccountGuiFixture() override { gui.reset(); }

    void Quota(qint64 used, qint64 limit) { emit controller->RetrievingUserQuotaFinished(used, limit); }

    std::unique_ptr<AccountGuiController> gui;
};

}  // namespace Zarvel::PDF::Testing
