// Qt's own texts in Russian, when installed: a box's buttons, the file
// dialog, a file's errors, what a screen reader is told of the controls.
// Loaded when the first of them can be seen or heard (before a box or the
// file dialog, once a screen reader is active) rather than at start, where
// the window shows none of them; once for the application object.
#pragma once

class TQtTexts {
public:
    // Loads and installs them the first time; true when they are in place.
    static bool Load();
};
