// The least that a program which answers with one line costs: start, one
// write, exit. It uses nothing of the C++ runtime, so a static link leaves
// that runtime out.

#include <unistd.h>

int main()
{
    return write(1, "s 0\n", 4) == 4 ? 0 : 1;
}
