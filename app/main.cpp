#include <cstdio>
int main() { std::puts("Site Crew"); return 0; }
