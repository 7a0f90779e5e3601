/*
 * Checks how the text values of a task become the arguments of a handler. Call builds a task,
 * InvokerStorage::Invoke finds the handler by version and function name, reads each value as the
 * parameter's type and gives back the handler's result, or nothing when no handler ran. Handlers
 * writes down each call as one string, so a table row can state in one text what has to arrive.
 * Log captures check that a refusal leaves a warning without the value in it.
 */
#include <Ipc/ArgToString.h>
#include <Ipc/InvokerStorage.h>
#include <Ipc/IpcConstants.h>
#include <TestSupport/LogCapture.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace Zarvel::UniqueIPC;
using Zarvel::Test::LogCapture;

// The handlers of a peer object, recording what reached them.
struct Handlers {
    std::vector<std::string> calls;
    bool result = true;

    bool OnQueryResult(QString text, bool flag, const std::string& more) {
        // The flag is spelled out, so "x", "1", "y" is recorded as x|true|y and an empty argument
        // still shows as a gap between the bars.
        calls.push_back(text.toStdString() + "|" + (flag ? "true" : "false") + "|" + more);
        return result;
    }
    bool OnMembersReceived(const std::string& members) {
        calls.push_back("members:" + members);
        return result;
    }
};

TEST(ArgToStringTest, WritesValuesAsInvokersReadThem) {
    // One character, two bytes: the text is written as UTF-8.
    EXPECT_EQ(details::ArgToString(QStringLiteral("\u00e9")), "\xc3\xa9");
    EXPECT_EQ(details::ArgToString(std::string("x y")), "x y");
    EXPECT_EQ(details::ArgToString("literal"), "literal");
    // A number and not "true", because a bool is read back as a number, which "true" is not.
    EXPECT_EQ(details::ArgToString(true), "1");
    EXPECT_EQ(details::ArgToString(false), "0");
}

Task Call(const std::string& function, std::vector<std::string> values) {
    Task task(TaskDetails::Type::Call, "sender", "addressee", Constants::kTaskApiVersion);
    // Sized before values is moved away below. A flag is declared as a string here too, so the
    // rows show that reading goes by the handler's parameter and not by the declared type.
    std::vector<std::string> types(values.size(), Constants::kStdStringType);
    task.SetFunction(function, std::move(types), std::move(values));
    return task;
}

TEST(DecodingTest, InvokerCallsReadTheirValuesByTheReadingRules) {
    struct Row {
        const char* what;
        std::string function;
        std::vector<std::string> values;
        bool handlerResult;
        // false means that the handler ran and returned false; nullopt means that it was not
        // called.
        std::optional<bool> invokerResult;
        std::string reached;  // empty: the handler was not called
        std::string warning;
    };
    // A flag is read as stoi reads it: " 7x" skips the blank, takes 7 and ignores the rest, and
    // any number but zero is true. 99999999999 lies beyond a 32-bit int. A list shorter than the
    // parameters is not read in part: "x", "1" for three parameters gives three defaults, recorded
    // as "|false|".
    const Row rows[] = {
        {"three values", "OnQueryResult", {"x", "1", "y"}, true, true, "x|true|y", ""},
        {"the handler's result", "OnQueryResult", {"x", "1", "y"}, false, false, "x|true|y", ""},
        {"zero is false", "OnQueryResult", {"x", "0", "y"}, true, true, "x|false|y", ""},
        {"blank, number, rest", "OnQueryResult", {"x", " 7x", "y"}, true, true, "x|true|y", ""},
        {"letters", "OnQueryResult", {"x", "abc", "y"}, true, std::nullopt, "", "invalid stoi argument"},
        {"beyond int", "OnQueryResult", {"x", "99999999999", "y"}, true, std::nullopt, "",
         "stoi argument out of range"},
        {"two values", "OnQueryResult", {"x", "1"}, true, true, "|false|", ""},
        {"no member value", "OnMembersReceived", {}, true, true, "members:", ""},
        {"member text", "OnMembersReceived", {"a,b"}, true, true, "members:a,b", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Handlers handlers;
        handlers.result = row.handlerResult;
        // New for each row, as the handlers it refers to live only for that row.
        InvokerStorage storage;
        storage.RegisterInvoker(Constants::kTaskApiVersion, Constants::kOnQueryResult, &handlers,
                                &Handlers::OnQueryResult);
        storage.RegisterInvoker(Constants::kTaskApiVersion, Constants::kOnMembersReceived, &handlers,
                                &Handlers::OnMembersReceived);
        LogCapture log;
        EXPECT_EQ(storage.Invoke(Call(row.function, row.values)), row.invokerResult);
        EXPECT_EQ(handlers.calls, row.reached.empty() ? std::vector<std::string>{}
                                                      : std::vector<std::string>{row.reached});
        if (row.warning.empty()) {
            EXPECT_EQ(log.count(google::GLOG_WARNING), 0) << log.dump();
        } else {
            ASSERT_EQ(log.count(google::GLOG_WARNING), 1) << log.dump();
            const std::string line = log.entries(google::GLOG_WARNING).front().text;
            EXPECT_NE(line.find(row.warning), std::string::npos) << line;
            EXPECT_NE(line.find(row.function), std::string::npos) << "the warning names the function";
            // The rows with a warning have their unreadable value in second place, so values[1]
            // exists here and is the text to look for.
            EXPECT_EQ(line.find(row.values[1]), std::string::npos) << "no value reaches the log";
        }
    }
}

TEST(DecodingTest, HandlersMaySeeTheTaskAndAreFoundByVersionAndName) {
    InvokerStorage storage;
    std::string sender;
    // The task parameter takes no value from the list: the single value of the call goes to text.
    const std::string first = storage.RegisterFunction<const Task&, QString>(
        Constants::kTaskApiVersion, Constants::kMagicLinkAction, [&](const Task& task, QString text) {
            sender = task.GetSender() + ":" + text.toStdString();
            return true;
        });
    EXPECT_NE(first, storage.RegisterFunction<std::string>(Constants::kOfferedApiVersion, "Other",
                                                           [](std::string) { return true; }));
    EXPECT_EQ(first.size(), 36u);

    EXPECT_EQ(storage.Invoke(Call(Constants::kMagicLinkAction, {"magiclink/?code=1"})), true);
    EXPECT_EQ(sender, "sender:magiclink/?code=1");

    LogCapture log;
    // "Other" is registered, but under kOfferedApiVersion, while Call builds its tasks with
    // kTaskApiVersion; the name alone is not enough.
    EXPECT_EQ(storage.Invoke(Call("Other", {"v"})), std::nullopt) << "registered under another version";
    EXPECT_EQ(storage.Invoke(Call("Missing", {})), std::nullopt);
    EXPECT_EQ(log.count(google::GLOG_WARNING), 2);
}

}  // namespace
