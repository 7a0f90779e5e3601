#include "LinkoraMain.h"

int main(int argc, char** argv) { return Zarvel::LinkoraMain(argc, argv); }
