/*
 * Hands the movie contract to the QML player as one context property, "contract", holding two
 * maps: each command's name to its text and each frame's name to its number. The movie then uses
 * the same values the C++ side compares against.
 */
#include "program/shell/qt/QtMovieContract.h"

#include <QQmlContext>
#include <QVariantMap>

#include "program/shell/MovieContract.h"

namespace vantrell::shell {

void ShowMovieContract(player::QuickPlayer& player) {
    QVariantMap commands;
    for (const movie::NamedCommand& c : movie::kCommands)
        commands.insert(QLatin1String(c.name), QString::fromLatin1(c.text));
    QVariantMap frames;
    for (const movie::NamedFrame& f : movie::kFrames) frames.insert(QLatin1String(f.name), f.number);
    player.Widget()->rootContext()->setContextProperty(
        QStringLiteral("contract"), QVariantMap{{QStringLiteral("command"), commands}, {QStringLiteral("frame"), frames}});
}

}  // namespace vantrell::shell
