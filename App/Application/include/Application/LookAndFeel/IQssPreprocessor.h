#pragma once

class QString;

namespace Zarvel::App {

// Rewrites the united style sheet in place after it has been composed.
class IQssPreprocessor {
public:
    virtual ~IQssPreprocessor() = default;
    virtual void Process(QString& styleSheet) = 0;
};

}  // namespace Zarvel::App
