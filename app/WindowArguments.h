// The window program's command line: what detector-setup is asked to do
// before any window exists (its help, its version), and what its windows
// take from it (the series window, the named ports, the rules file, the
// administrator switch).
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

struct TWindowArguments {
    bool Help = false;    // -h, --help, /? (as Windows programs are asked)
    bool Version = false; // --version
    bool Series = false;  // --series: the series window instead
    // Any argument that holds the administrator word, in any letter case:
    // the window's switch as it always was (the command-line tool, unlike
    // the window, takes the word only as an argument of its own).
    bool Admin = false;
    std::vector<std::string> Ports;       // every --port NAME or --port=NAME, in order
    std::optional<std::string> RulesFile; // --rules FILE or --rules=FILE
    // What is wrong with the line, when --port or --rules has no value.
    QString Error;
};

// Reads `Arguments`, the program's path first. An argument it does not know
// is left alone: Qt's own (-platform NAME), and any that merely holds the
// administrator word.
TWindowArguments ReadWindowArguments(const QStringList& Arguments);

// "detector-setup 1.0.0", with its line end.
QString WindowVersionText();
// The window's help: its options, where its rules come from, and the
// command-line tool for work without a window.
QString WindowHelpText();
