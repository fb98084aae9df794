#include "station/artist_credit.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

QString foldedName(const QString& name) {
    QString folded = name.simplified().toLower();
    folded.replace(u'ё', u'е');
    return folded;
}

QStringList creditedArtists(const QString& credit) {
    // Word separators need blanks round them, so "Xzibit" or "Иванов" stay whole; a comma splits alone.
    static const QRegularExpression separator(u"\\s*,\\s*|\\s+(?:feat\\.?|ft\\.?|&|и|x)\\s+"_s,
                                              QRegularExpression::CaseInsensitiveOption);
    QStringList artists;
    for (const QString& part : foldedName(credit).split(separator, Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        if (!name.isEmpty() && !artists.contains(name))
            artists << name;
    }
    return artists;
}
