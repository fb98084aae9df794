#pragma once

#include <QString>

// The freedesktop autostart entry that starts the program with the desktop session: "marvolin.desktop" in the
// user's autostart folder ($XDG_CONFIG_HOME/autostart, by default ~/.config/autostart).
class AutostartEntry {
public:
    // `program` is the absolute path of the program to start; `icon` may be empty.
    AutostartEntry(QString program, QString icon);

    QString path() const;
    // Writes the entry, or removes it; false when the file could not be written or removed.
    bool apply(bool enabled) const;
    // The entry's text.
    QString contents() const;

private:
    QString m_program;
    QString m_icon;
};

// One argument of an Exec line: quoted where the desktop entry rules require it.
QString desktopExecArgument(QString argument);
