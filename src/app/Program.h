#pragma once
#include "app/CommandLine.h"

// What program start does between the application object and the first window: names the
// application, settles the data directory and chooses driver 0 (the command line's camera, else
// the one setup.ini remembers, else the first device). Returns false when the data directory
// can't be created (the program still starts; its file errors then name the path).
bool prepareProgram(const CommandLine& line);
