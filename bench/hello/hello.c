/* The reference of the tool's start: a static program that writes one line. */
#include <unistd.h>

int main(void) {
    static const char line[] = "hello\n";
    return write(1, line, sizeof line - 1) == (ssize_t)(sizeof line - 1) ? 0 : 1;
}
