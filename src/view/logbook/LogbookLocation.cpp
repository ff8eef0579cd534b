// SPDX-License-Identifier: GPL-3.0-or-later

#include "LogbookLocation.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>
#include <libpq-fe.h>
#include <memory>
#include <utility>
#include <vector>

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

// libpq's keywords that carry a secret.
bool isPasswordKey(const QString &key)
{
    return key.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0
        || key.compare(QLatin1String("sslpassword"), Qt::CaseInsensitive) == 0;
}

// Text that holds a password as libpq's key=value syntax writes one,
// whatever the case or the spaces: "x password=…" inside another option's
// value is still a password typed into the URL.
bool holdsPassword(const QString &decoded)
{
    static const QRegularExpression written(QStringLiteral("password\\s*="), QRegularExpression::CaseInsensitiveOption);
    return decoded.contains(written);
}

// A value as libpq's key=value syntax quotes it: nothing inside can end it
// and begin another keyword.
QString libpqQuoted(const QString &value)
{
    QString quoted = value;
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    quoted.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// One option of a query, as typed, masked where it holds a password.
QString shownItem(const QString &item)
{
    const auto equals = item.indexOf(QLatin1Char('='));
    const QString key = equals < 0 ? item : item.left(equals);
    const QString decodedKey = QUrl::fromPercentEncoding(key.toUtf8());
    if (isPasswordKey(decodedKey.trimmed()))
        return key + QStringLiteral("=***");
    if (holdsPassword(decodedKey))
        return QStringLiteral("***");
    if (equals >= 0 && holdsPassword(QUrl::fromPercentEncoding(item.mid(equals + 1).toUtf8())))
        return key + QStringLiteral("=***");
    return item;
}

struct LibpqOptions
{
    void operator()(PQconninfoOption *options) const { PQconninfoFree(options); }
};

} // namespace

QString LogbookLocation::passwordAdvice()
{
    return tr("a password does not go in the URL, where the shell's history and the settings would keep it: put "
              "it in ~/.pgpass, or name a service= from ~/.pg_service.conf");
}

QString LogbookLocation::shown(const QString &text)
{
    const auto scheme = text.indexOf(QLatin1String("://"));
    if (scheme < 0)
        return text;
    // Each part masked on its own, so that the rest stays readable: the
    // user's, the host's, the database's, each option, the fragment.
    const auto masked = [](const QString &part) {
        return holdsPassword(QUrl::fromPercentEncoding(part.toUtf8())) ? QStringLiteral("***") : part;
    };
    static const QRegularExpression end(QStringLiteral("[/?#]"));
    const QString afterScheme = text.mid(scheme + 3);
    const auto authorityEnd = afterScheme.indexOf(end);
    const QString authority = authorityEnd < 0 ? afterScheme : afterScheme.left(authorityEnd);
    QString rest = authorityEnd < 0 ? QString() : afterScheme.mid(authorityEnd);
    QString shownText = text.left(scheme + 3);
    if (const auto at = authority.lastIndexOf(QLatin1Char('@')); at >= 0) {
        const QString userInfo = authority.left(at);
        const auto colon = userInfo.indexOf(QLatin1Char(':'));
        shownText += (colon < 0 ? masked(userInfo) : userInfo.left(colon) + QStringLiteral(":***")) + QLatin1Char('@')
            + masked(authority.mid(at + 1));
    } else {
        shownText += masked(authority);
    }
    const auto fragment = rest.indexOf(QLatin1Char('#'));
    const QString tail = fragment < 0 ? QString() : rest.mid(fragment + 1);
    if (fragment >= 0)
        rest.truncate(fragment);
    const auto question = rest.indexOf(QLatin1Char('?'));
    shownText += masked(question < 0 ? rest : rest.left(question));
    if (question >= 0) {
        QStringList items = rest.mid(question + 1).split(QLatin1Char('&'));
        for (QString &item : items)
            item = shownItem(item);
        shownText += QLatin1Char('?') + items.join(QLatin1Char('&'));
    }
    if (fragment >= 0)
        shownText += QLatin1Char('#') + masked(tail);
    return shownText;
}

bool LogbookLocation::parse(const QString &text, LogbookLocation &location, QString &reason)
{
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
    // Nor where a password is written anywhere in it, encoded or not: Qt's
    // words for a URL it cannot take would repeat that too.
    if (holdsPassword(QUrl::fromPercentEncoding(text.toUtf8()))) {
        reason = passwordAdvice();
        return false;
    }
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) {
        // Only Qt's first clause: the rest repeats the URL as typed.
        reason = tr("not a valid URL (%1)").arg(url.errorString().section(QLatin1Char(';'), 0, 0));
        return false;
    }
    // The URL as libpq's key=value pairs, each value quoted, each key as
    // typed: libpq's own parser then says what it would take, a password
    // under any spelling among it.
    std::vector<std::pair<QString, QString>> pairs;
    if (!url.host(QUrl::FullyDecoded).isEmpty())
        pairs.emplace_back(QStringLiteral("host"), url.host(QUrl::FullyDecoded));
    if (url.port(-1) >= 0)
        pairs.emplace_back(QStringLiteral("port"), QString::number(url.port(-1)));
    if (const QString dbname = url.path(QUrl::FullyDecoded).mid(1); !dbname.isEmpty())
        pairs.emplace_back(QStringLiteral("dbname"), dbname);
    if (!url.userName(QUrl::FullyDecoded).isEmpty())
        pairs.emplace_back(QStringLiteral("user"), url.userName(QUrl::FullyDecoded));
    for (const auto &[key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
        pairs.emplace_back(key, value);
    QStringList conninfo;
    for (const auto &[key, value] : pairs) {
        if (isPasswordKey(key.trimmed()) || holdsPassword(key) || holdsPassword(value)) {
            reason = passwordAdvice();
            return false;
        }
        // Qt's driver joins its options with semicolons, and turns every
        // one into a space, inside a quoted value too.
        if (value.contains(QLatin1Char(';')) || key.contains(QLatin1Char(';'))) {
            reason = tr("the option %1 holds a semicolon, which cannot be passed on").arg(key);
            return false;
        }
        conninfo << key + QLatin1Char('=') + libpqQuoted(value);
    }
    char *error = nullptr;
    const std::unique_ptr<PQconninfoOption, LibpqOptions> parsed(
        PQconninfoParse(conninfo.join(QLatin1Char(' ')).toUtf8().constData(), &error));
    if (!parsed) {
        // libpq's words name the keyword it does not know, never a value.
        reason = error ? QString::fromUtf8(error).simplified() : tr("libpq cannot read the options");
        PQfreemem(error);
        return false;
    }
    location.m_engine = Engine::Postgres;
    QStringList passed; // to Qt's driver, quoted as libpq reads them
    for (const PQconninfoOption *option = parsed.get(); option->keyword; ++option) {
        if (!option->val)
            continue;
        const QString key = QString::fromUtf8(option->keyword);
        const QString value = QString::fromUtf8(option->val);
        if (isPasswordKey(key)) {
            reason = passwordAdvice();
            return false;
        }
        if (key == QLatin1String("host"))
            location.m_host = value;
        else if (key == QLatin1String("port")) {
            bool ok = false;
            location.m_port = value.toInt(&ok);
            if (!ok || location.m_port <= 0 || location.m_port > 65535) {
                reason = tr("invalid port '%1'").arg(value);
                return false;
            }
        } else if (key == QLatin1String("dbname"))
            location.m_database = value;
        else if (key == QLatin1String("user"))
            location.m_user = value;
        else {
            location.m_keys << key;
            passed << key + QLatin1Char('=') + libpqQuoted(value);
        }
    }
    location.m_options = passed.join(QLatin1Char(';'));
    if (location.m_database.isEmpty() && !location.m_keys.contains(QLatin1String("service"))) {
        reason = tr("name the database: postgresql://host/database");
        return false;
    }
    return true;
}

void LogbookLocation::addDefault(const QString &key, const QString &value)
{
    if (m_engine != Engine::Postgres || m_keys.contains(key))
        return;
    m_keys << key;
    m_options += (m_options.isEmpty() ? QString() : QStringLiteral(";")) + key + QLatin1Char('=') + libpqQuoted(value);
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
