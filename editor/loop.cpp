// loop.cpp -- placeholder entry until the editor lands.
#include "editor.h"

int ScoreMakerMain() { return 0; }
