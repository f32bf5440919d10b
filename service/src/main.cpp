// Entry of the local backend service.
#include <cstdio>

int main() {
    std::fprintf(stderr, "vexa-backend: not built yet\n");
    return 1;
}
