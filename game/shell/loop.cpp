// loop.cpp -- placeholder entry until the shell lands.
#include "shell/shell.h"

std::int32_t SceneCode = 0;
int KestruneMain() { return 0; }
