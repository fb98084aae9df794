/*
 * Joins the build-time name, version and build number with the home page and support lines into
 * the about-box text.
 */
#include "app/about_text.h"

#include "app/app_constants.h"

using namespace Qt::StringLiterals;

QString aboutText() {
    return QString::fromLatin1(AppName) + u' ' + QString::fromLatin1(AppVersion) + u" Build "_s +
           QString::number(AppBuild) + u"\r\n\n"_s + u"Сайт: "_s + QString::fromLatin1(HomePageURL) +
           u"  Почта: support@marvolin.example.com"_s + u"\n\n"_s + u"© Команда Marvolin, 2024–2026"_s;
}
