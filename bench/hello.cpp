/* The least that a program which answers with one line costs: start, one
   write, exit. */

#include <unistd.h>

int main(void)
{
    return write(1, "s 0\n", 4) == 4 ? 0 : 1;
}
