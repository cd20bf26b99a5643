// The assembler's code is shared with the test fixtures; it lives beside the
// other fixture writers and is compiled into this tool from there.
#include "../../tests/support/ScenarioAssembler.cpp"
#include "../../tests/support/ScenarioWriter.cpp"
