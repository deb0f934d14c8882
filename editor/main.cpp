// main.cpp -- the chart editor's program entry.
#include "editor.h"

int main() { return ScoreMakerMain(); }
