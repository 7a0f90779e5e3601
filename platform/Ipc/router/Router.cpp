#include <Ipc/Router.h>

namespace Zarvel::UniqueIPC {

struct Router::Impl {
    RouterOptions options;
};

Router::Router(RouterOptions options) : impl_(std::make_unique<Impl>()) { impl_->options = std::move(options); }

Router::~Router() = default;

Router::ListenResult Router::Listen() { return ListenResult::Failed; }

void Router::Run() {}

void Router::Stop() {}

std::vector<std::string> Router::Members() const { return {}; }

int RouterApplicationMain() { return 1; }

}  // namespace Zarvel::UniqueIPC
