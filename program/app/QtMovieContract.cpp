/*
 * Builds the movie contract as one nested QVariantMap and sets it as the `contract` property of a
 * player's QML root context. It holds one inner map each for commands, frames, pages and
 * variables, each keyed by name. Names and texts are read as Latin-1, and frames map to their
 * numbers.
 */
#include "program/app/QtMovieContract.h"

#include <QQmlContext>
#include <QVariantMap>

#include "program/shell/MovieContract.h"

namespace vantrell::shell {

namespace {

// Each table becomes its own map, so a movie reads contract.frame.<name> as that frame's number
// and contract.command.<name> as the command's text.
QVariantMap Contract() {
    QVariantMap commands;
    for (const movie::NamedCommand& c : movie::kCommands)
        commands.insert(QLatin1String(c.name), QString::fromLatin1(c.text));
    QVariantMap frames;
    for (const movie::NamedFrame& f : movie::kFrames) frames.insert(QLatin1String(f.name), f.number);
    QVariantMap pages;
    for (const movie::NamedCommand& p : movie::kPages) pages.insert(QLatin1String(p.name), QString::fromLatin1(p.text));
    QVariantMap variables;
    for (const movie::NamedCommand& v : movie::kVariables)
        variables.insert(QLatin1String(v.name), QString::fromLatin1(v.text));
    return {{QStringLiteral("command"), commands},
            {QStringLiteral("frame"), frames},
            {QStringLiteral("page"), pages},
            {QStringLiteral("variable"), variables}};
}

}  // namespace

void ShowMovieContract(player::QuickPlayer& player) {
    // Every popup is handed it: made once.
    static const QVariantMap contract = Contract();
    // Set on the root context, so any item of the movie can read it under the name `contract`.
    player.Widget()->rootContext()->setContextProperty(QStringLiteral("contract"), contract);
}

}  // namespace vantrell::shell
