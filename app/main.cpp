// Process entry (placeholder until the show's entry lands).
#include <cstdio>
int main() { std::puts("lumivarre: not built yet"); return 1; }
