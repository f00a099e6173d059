/* Binary-check probe built the old way: with the MinGW C runtime and the
   compiler's default code generation, as the shipped programs once were. */
#include <stdio.h>

int main(int argc, char** argv)
{
    puts(argv[argc - 1]);
    return 0;
}
