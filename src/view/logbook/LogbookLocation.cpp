// SPDX-License-Identifier: GPL-3.0-or-later

#include "LogbookLocation.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

namespace {

// The user and password before the host, as typed: a password given empty
// ("user:@host") is still one typed where it must not be.
QString userInfoOf(const QString &afterScheme)
{
    // The host part ends at the first /, ? or #, so an @ in a path or a query is not taken for the
    // end of a user name.
    static const QRegularExpression end(QStringLiteral("[/?#]"));
    const QString authority = afterScheme.section(end, 0, 0);
    // The last @ counts, so a password typed with an @ of its own is still found whole:
    // "ann:p@w@host" gives "ann:p@w".
    const auto at = authority.lastIndexOf(QLatin1Char('@'));
    return at < 0 ? QString() : authority.left(at);
}

} // namespace

QString LogbookLocation::passwordAdvice()
{
    return tr("a password does not go in the URL, where the shell's history and the settings would keep it: put "
              "it in ~/.pgpass, or name a service= from ~/.pg_service.conf");
}

QString LogbookLocation::shown(const QString &text)
{
    const auto scheme = text.indexOf(QLatin1String("://"));
    // A plain path has nothing to hide. Schemes are not told apart here, so a URL that parse()
    // refuses for its kind is masked too.
    if (scheme < 0)
        return text;
    const QString userInfo = userInfoOf(text.mid(scheme + 3));
    const auto colon = userInfo.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return text;
    return text.left(scheme + 3 + colon + 1) + QStringLiteral("***") + text.mid(scheme + 3 + userInfo.size());
}

bool LogbookLocation::parse(const QString &text, LogbookLocation &location, QString &reason)
{
    // What an earlier parse left is cleared first. After a false return the location may be half
    // filled, so it is to be used only on true.
    location = LogbookLocation();
    location.m_text = text;
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*)://"));
    const QRegularExpressionMatch match = scheme.match(text);
    if (!match.hasMatch()) {
        location.m_path = text;
        return true;
    }
    if (match.captured(1) != QLatin1String("postgresql") && match.captured(1) != QLatin1String("postgres")) {
        reason = tr("a URL that names no logbook: give a file, or postgresql://host/database");
        return false;
    }
    // Before anything else reads it: Qt's words for a URL it cannot take
    // repeat the URL, password and all.
    if (userInfoOf(text.mid(match.capturedEnd())).contains(QLatin1Char(':'))) {
        reason = passwordAdvice();
        return false;
    }
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) {
        reason = tr("not a valid URL (%1)").arg(url.errorString());
        return false;
    }
    location.m_engine = Engine::Postgres;
    location.m_host = url.host(QUrl::FullyDecoded);
    location.m_port = url.port(-1);
    location.m_user = url.userName(QUrl::FullyDecoded);
    // The path comes with its slash, "/flights", and loses it here; a URL without a path leaves
    // the name empty for the check below.
    location.m_database = url.path(QUrl::FullyDecoded).mid(1);
    QStringList passed; // to libpq as they are
    const QUrlQuery query(url);
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (key == QLatin1String("password")) {
            reason = passwordAdvice();
            return false;
        }
        // Qt's driver joins its options with semicolons.
        if (value.contains(QLatin1Char(';')) || key.contains(QLatin1Char(';'))) {
            reason = tr("the option %1 holds a semicolon, which cannot be passed on").arg(key);
            return false;
        }
        if (key == QLatin1String("host"))
            location.m_host = value;
        else if (key == QLatin1String("port")) {
            bool ok = false;
            location.m_port = value.toInt(&ok);
            // Text that is no number fails through ok. The -1 that stands for the default port
            // cannot be typed here, as only 1 to 65535 pass.
            if (!ok || location.m_port <= 0 || location.m_port > 65535) {
                reason = tr("invalid port '%1'").arg(value);
                return false;
            }
        } else if (key == QLatin1String("dbname"))
            location.m_database = value;
        else if (key == QLatin1String("user"))
            location.m_user = value;
        else
            passed << key + QLatin1Char('=') + value;
    }
    location.m_options = passed.join(QLatin1Char(';'));
    // An entry in libpq's service file can name the database itself, so with service= the name may
    // stay empty.
    if (location.m_database.isEmpty() && !location.m_options.contains(QLatin1String("service="))) {
        reason = tr("name the database: postgresql://host/database");
        return false;
    }
    return true;
}

// To be called before the connection is opened, as Qt reads these settings in open(). No password
// is set, which leaves it to libpq to find one.
void LogbookLocation::applyTo(QSqlDatabase &db) const
{
    db.setHostName(m_host);
    db.setPort(m_port);
    db.setDatabaseName(m_database);
    db.setUserName(m_user);
    db.setConnectOptions(m_options);
}
