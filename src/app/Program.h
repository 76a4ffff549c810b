#pragma once
#include "app/CommandLine.h"

// What program start does between the application object and the first window: names the
// application, settles the data directory and chooses driver 0 (the command line's camera, else
// the one setup.ini remembers, else the first device). Returns false when the data directory
// can't be created (the program still starts; its file errors then name the path).
bool prepareProgram(const CommandLine& line);

class TForm1;

// What the command line chose over what setup.ini remembered, once the window is made: steady
// detection, the matching window, the distance between the blocks, notifications and the
// program run after each row.
void applyOverSetup(const CommandLine& line, TForm1& form);

// The program's two forms as program start makes them: the main window (it sets Form1 before its
// creation handler runs) and the settings dialog, hidden until "filter" shows it. They go in the
// reverse order, Form2 cleared with them.
class ProgramForms {
public:
    ProgramForms();
    ~ProgramForms();
    ProgramForms(const ProgramForms&) = delete;
    ProgramForms& operator=(const ProgramForms&) = delete;

    TForm1& main() const { return *main_; }

private:
    TForm1* main_;
};
