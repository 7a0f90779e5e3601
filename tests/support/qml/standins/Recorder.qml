import QtQml 2.12

// Base of the stand-ins: every call is recorded as [name, arguments…].
QtObject {
    property var calls: []
    function record(name, args) {
        var call = [name];
        for (var i = 0; i < args.length; ++i)
            call.push(args[i]);
        calls.push(call);
    }
}
