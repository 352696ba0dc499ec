#include "startup/program.h"

int main() { return texlista::startup::RunProgram(); }
