// The least a C++ program that answers with one line costs to start, run
// and exit.

#include <iostream>

int main()
{
    std::cout << "s 0" << std::endl;
}
