#pragma once

#include <QString>

// Text from outside (a value, a path, a settings entry) as a message quotes it: on one line,
// control characters written as \xNN, cut after `longest` characters with "...", so a hostile
// value can neither redraw a terminal nor flood a journal.
QString quotedText(const QString& text, int longest = 80);

// A broker URL with the password of its user part hidden: mqtt://bob:***@host:1883.
QString withoutPassword(const QString& url);
