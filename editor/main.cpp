// main.cpp -- the chart editor's program entry: its command line, then the editor.
#include "editor.h"

int main(int argc, char** argv) { return ScoreMakerCommand(argc, argv, KESTRUNE_INSTALLED_DATA); }
