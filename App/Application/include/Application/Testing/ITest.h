#pragma once

#include <QCommandLineOption>
#include <QList>

class QCommandLineParser;

namespace Zarvel::App {

// A check that a tester switches on from the command line. The parser handed in has parsed
// the program's arguments against the options of every test registered so far.
class ITest {
public:
    virtual ~ITest() = default;
    // Once, when the test is registered.
    virtual void ApplyOptions(QCommandLineParser& parser) = 0;
    // Once, when the application starts.
    virtual void OnStart(QCommandLineParser& parser) = 0;
    // The options it understands, in a fixed order.
    virtual QList<QCommandLineOption> Options() const = 0;
};

}  // namespace Zarvel::App
