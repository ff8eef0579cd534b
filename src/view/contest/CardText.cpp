// SPDX-License-Identifier: GPL-3.0-or-later

#include "CardText.h"

#include "FlightRules.h"
#include "LogModel.h"
#include "ShownName.h"

#include <QFile>
#include <QFileInfo>

// Turns a log's path and its flight rules into the words and the altlog arguments that cards
// print. altlogArguments joins altlogSettings and commandLog, and altlogCommand quotes the result
// as one line. In the rules a zero means not set, and altlogSettings and rulesInWords leave out
// the same parts for it, so a rule added to one belongs in the other too.
QString cardLogName(const QString &path)
{
    if (path == QLatin1String("-"))
        return QStringLiteral("standard input");
    // A port by its device: pts/0, as its tab is titled, never "0".
    if (path.startsWith(QLatin1String("/dev/")))
        return path.mid(5);
    return QFileInfo(path).fileName();
}

QString tenthsText(int tenths)
{
    // QString::number ignores the user's locale, so the decimal mark is a point on the command
    // line as in the text: 25 gives "2.5" and 50 gives "5.0".
    return QString::number(tenths / 10.0, 'f', 1);
}

QByteArrayList altlogSettings(const FlightRules &rules)
{
    QByteArrayList arguments {"altlog", "-F", "--above=" + tenthsText(rules.aboveTenths).toLatin1(),
        "--spike=" + tenthsText(rules.spikeTenths).toLatin1()};
    if (rules.roundMaxSeconds != 0)
        arguments << "--max=" + QByteArray::number(rules.roundMaxSeconds);
    if (rules.launchSeconds != 0)
        arguments << "--launch=" + QByteArray::number(rules.launchSeconds);
    // The window's length switches the whole group: without it neither the raise height nor the
    // wanted count is passed. A window of 30 s, raises of 20 tenths and no wanted count give
    // --raise=2.0 and --signature-window=30 alone.
    if (rules.signatureSeconds != 0) {
        arguments << "--raise=" + tenthsText(rules.raiseTenths).toLatin1()
                  << "--signature-window=" + QByteArray::number(rules.signatureSeconds);
        if (rules.signatureWanted != 0)
            arguments << "--signature=" + QByteArray::number(rules.signatureWanted);
    }
    if (rules.phases)
        arguments << "--phases";
    return arguments;
}

QString rulesInWords(const FlightRules &rules)
{
    QString words = QStringLiteral("in the air from %1 m above the ground; a spike is a lone jump of more than %2 m")
                        .arg(tenthsText(rules.aboveTenths), tenthsText(rules.spikeTenths));
    if (rules.roundMaxSeconds != 0)
        words += QStringLiteral("; the round's maximum is %1 s").arg(rules.roundMaxSeconds);
    if (rules.launchSeconds != 0)
        words += QStringLiteral("; the launch window is %1 s").arg(rules.launchSeconds);
    if (rules.signatureSeconds != 0) {
        // A wanted count makes the raises a condition to meet; without one they are only counted,
        // and the sentence must not promise more.
        words += rules.signatureWanted != 0
            ? QStringLiteral("; the signature is %1 raises of at least %2 m in the %3 s before the start")
                  .arg(rules.signatureWanted)
                  .arg(tenthsText(rules.raiseTenths))
                  .arg(rules.signatureSeconds)
            : QStringLiteral("; raises of at least %1 m are counted in the %2 s before the start")
                  .arg(tenthsText(rules.raiseTenths))
                  .arg(rules.signatureSeconds);
    }
    if (rules.phases)
        words += QStringLiteral("; each flight cut into its climb, glide, lift and dethermaliser");
    return words;
}

QByteArray commandLog(const QString &path, bool stream)
{
    // encodeName gives the name in the file system's own bytes, which altlogCommand turns back
    // with decodeName. "-" has to be caught before absoluteFilePath, which would make it a file in
    // the current folder.
    return stream || path == QLatin1String("-") ? QByteArray("-")
                                                : QFile::encodeName(QFileInfo(path).absoluteFilePath());
}

QByteArrayList altlogArguments(const QString &path, bool stream, const LogModel &model)
{
    // "--": a name that begins with "-" is a log, not an option.
    return altlogSettings(model.rules()) + QByteArrayList {"--", commandLog(path, stream)};
}

QString altlogCommand(const QString &path, bool stream, const LogModel &model)
{
    return QFile::decodeName(shellLine(altlogArguments(path, stream, model)));
}

QString streamOrigin(const QString &path, bool stream)
{
    // "-" is tested first, so it counts as standard input even when stream is false.
    if (path == QLatin1String("-"))
        return QStringLiteral("read from standard input");
    if (!stream)
        return {};
    return QStringLiteral("read from %1, whose bytes are gone once read").arg(QFileInfo(path).absoluteFilePath());
}
