#pragma once

#include "QuietInformer.h"

#include <QEventLoop>

// An informer a benchmark waits on for the page images it asked for: Expect the count asked
// for, call Arrived from OnPageImageRendered, and Wait runs the event loop until all came.
class ImageWaiter : public QuietInformer {
public:
    void Expect(int images) { outstanding += images; }
    void Wait() {
        if (outstanding > 0)
            loop.exec();
    }

protected:
    void Arrived() {
        if (--outstanding == 0)
            loop.quit();
    }

private:
    int outstanding = 0;
    QEventLoop loop;
};
