#include <Ipc/Router.h>

int main() { return Zarvel::UniqueIPC::RouterApplicationMain(); }
