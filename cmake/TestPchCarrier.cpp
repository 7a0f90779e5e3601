// The target that compiles cmake/TestPch.h once; every test program reuses its result.
int main() { return 0; }
