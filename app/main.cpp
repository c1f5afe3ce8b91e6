// The process entry.
#include "app/process_entry.h"

int main(int argc, char** argv) { return lumivarreMain(argc, argv); }
