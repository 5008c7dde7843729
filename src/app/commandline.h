#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The program's command line. --help and --version are answered before the application object
// exists, so they work where there is no display (a terminal over SSH, a package's install
// check); --hidden (the autostart entry's) starts with the window hidden. Every other argument
// is left to Qt.

// The text that answers these arguments (the program's path first), or none when the program
// should start as usual.
[[nodiscard]] std::optional<QString> commandLineAnswer(const QStringList &arguments);

// --hidden is there (before a "--").
[[nodiscard]] bool startHiddenRequested(const QStringList &arguments);

// Prints the answer to the process's arguments on standard output. True when it answered and
// the process should end with success; false when the program should start.
[[nodiscard]] bool answerCommandLine(int argc, char *argv[]);
