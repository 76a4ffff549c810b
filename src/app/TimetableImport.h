#pragma once
// file -> import timetable... and --import-gtfs: a timetable from a GTFS feed.
class QString;
class TForm1;
struct CommandLine;

// Puts "import timetable…" into the file menu, before "exit"; it opens the import dialog, which
// writes the data directory's tijden.txt.
void addTimetableImport(TForm1& form);

// The import the command line asks for, without a window: progress on the standard error, the
// result on the standard output. Returns the exit status: 0 written, 2 for bad input.
int runTimetableImport(const CommandLine& line);
