// main.cpp -- kestrune-song's entry
#include "song.h"

int main(int argc, char** argv) { return songtool::SongToolMain(argc, argv); }
