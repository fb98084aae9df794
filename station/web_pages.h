#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

#include "station/remote_station.h"

// A page and the Content-Security-Policy it needs: no outside sources at all, its own inline script and style by
// their hashes, no framing.
struct WebPageText {
    QByteArray html;
    QByteArray contentSecurityPolicy;
};

// Text safe inside HTML, in elements and in quoted attributes.
QString htmlEscaped(const QString& text);

// The listener page: one self-contained page that fills itself from "/status.json" and plays the stream.
WebPageText listenerPage();

// The remote control's login form, with a message above it (none when empty).
WebPageText loginPage(const QString& message);
// The remote control itself: the air, the on-air list around the entry on air, the listeners, the search and its
// results. Every form carries the session's form token.
struct ControlPageParts {
    RemoteStation::View view;
    QByteArray formToken;
    QString query;
    std::vector<RemoteStation::Found> found;
    QString message;
};
WebPageText controlPage(const ControlPageParts& parts);
// The control is off: no password or the option not set.
WebPageText controlOffPage();
