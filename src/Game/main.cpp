// Process entry: hands the arguments to the program's own entry.
int KelmarMain(int argc, char** argv);

int main(int argc, char** argv) { return KelmarMain(argc, argv); }
