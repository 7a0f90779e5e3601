/*
 * Records, in order, each link of one scheme that QDesktopServices opens, until the destructor
 * gives the scheme back.
 */
#include <TestSupport/UrlRecorder.h>

#include <QDesktopServices>

namespace Zarvel::Test {

UrlRecorder::UrlRecorder(const QString& scheme) : scheme_(scheme) {
    QDesktopServices::setUrlHandler(scheme_, this, "open");
}

UrlRecorder::~UrlRecorder() {
    QDesktopServices::unsetUrlHandler(scheme_);
}

void UrlRecorder::open(const QUrl& url) {
    urls_ << url;
}

}  // namespace Zarvel::Test
