// Placeholder entry until the start-up sequence is written.
int KelmarMain(int, char**) { return 0; }
